#include "codec/Base64.h"

#include "codec/FastPath.h"
#include "codec/TextBuffer.h"
#include "codec/VectorTarget.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace vorn {

namespace {

// A byte's value is its index here minus 1: "=" is -1, "A" 0, "/" 63; -2 for any other byte.
constexpr std::string_view kBase64Alphabet =
    "=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    const std::size_t at = kBase64Alphabet.find(c);
    return at == std::string_view::npos ? -2 : static_cast<int>(at) - 1;
}

// For the fast decoder: each byte's Base64 value 0 to 63, or kNoDigit for "=" and for a byte
// outside the alphabet.
constexpr std::uint8_t kNoDigit = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeBase64Digits() {
    std::array<std::uint8_t, 256> digits{};
    for (auto& d : digits)
        d = kNoDigit;
    for (std::size_t i = 1; i < kBase64Alphabet.size(); ++i)
        digits[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<std::uint8_t>(i - 1);
    return digits;
}
constexpr std::array<std::uint8_t, 256> kBase64Digits = MakeBase64Digits();
// The 24 bits of a group of four Base64 digits, or a value with bit 31 set when any of the four
// is "=" or outside the alphabet.
std::uint32_t GroupBits(const unsigned char* group) {
    const std::uint32_t a = kBase64Digits[group[0]];
    const std::uint32_t b = kBase64Digits[group[1]];
    const std::uint32_t c = kBase64Digits[group[2]];
    const std::uint32_t d = kBase64Digits[group[3]];
    return (a | b | c | d) << 24 | a << 18 | b << 12 | c << 6 | d;
}
constexpr std::uint32_t kNotPlainGroup = 0x80000000u;

void PutThree(char* out, std::uint32_t bits) {
    out[0] = static_cast<char>(bits >> 16);
    out[1] = static_cast<char>(bits >> 8);
    out[2] = static_cast<char>(bits);
}

#if VORN_HAVE_X86_PATHS

using vector::InRange;

// Four groups of plain Base64 digits (no "=", nothing outside the alphabet) into twelve bytes at
// out, which has room for sixteen. Returns false, writing nothing, when any of the sixteen bytes is
// not a plain digit.
VORN_TARGET("ssse3") bool DecodeBase64Block(const unsigned char* in, char* out) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i upper = InRange(x, 'A', 'Z');
    const __m128i lower = InRange(x, 'a', 'z');
    const __m128i digit = InRange(x, '0', '9');
    const __m128i plus = _mm_cmpeq_epi8(x, _mm_set1_epi8('+'));
    const __m128i slash = _mm_cmpeq_epi8(x, _mm_set1_epi8('/'));
    const __m128i valid =
        _mm_or_si128(_mm_or_si128(upper, lower), _mm_or_si128(digit, _mm_or_si128(plus, slash)));
    if (_mm_movemask_epi8(valid) != 0xFFFF)
        return false;
    // What each kind of byte adds to become its value: A is 0, a 26, 0 52, + 62, / 63.
    const __m128i shift =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(upper, _mm_set1_epi8(-'A')),
                                  _mm_and_si128(lower, _mm_set1_epi8(26 - 'a'))),
                     _mm_or_si128(_mm_and_si128(digit, _mm_set1_epi8(52 - '0')),
                                  _mm_or_si128(_mm_and_si128(plus, _mm_set1_epi8(62 - '+')),
                                               _mm_and_si128(slash, _mm_set1_epi8(63 - '/')))));
    const __m128i values = _mm_add_epi8(x, shift);
    // Per group: a * 64 + b and c * 64 + d in 16 bits, then the 24 bits in 32.
    const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    // Each group's three bytes, most significant first.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(groups, order));
    return true;
}

// Where each byte of x lies in first..last (as unsigned bytes).
VORN_TARGET_INLINE("avx2") __m256i InRange256(__m256i x, char first, char last) {
    const __m256i offset = _mm256_sub_epi8(x, _mm256_set1_epi8(first));
    return _mm256_cmpeq_epi8(
        _mm256_min_epu8(offset, _mm256_set1_epi8(static_cast<char>(last - first))), offset);
}

// Thirty-two bytes at a time from in[i], as DecodeBase64Block takes sixteen, while every byte is
// a plain digit and twelve more bytes follow: a block writes 32 bytes for its 24, and the eight
// past them lie ahead in the result. The loop stays in registers and leaves only at a block it
// cannot take whole; returns where it stopped.
VORN_TARGET("avx2")
std::size_t DecodeBase64Blocks32(const unsigned char* in, std::size_t n, std::size_t i,
                                 char*& out) {
    // Each group's three bytes, most significant first, at the start of its 16-byte lane; then
    // the two lanes' twelve bytes side by side.
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                           2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    char* o = out;
    for (; i + 44 <= n; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i upper = InRange256(x, 'A', 'Z');
        const __m256i lower = InRange256(x, 'a', 'z');
        const __m256i digit = InRange256(x, '0', '9');
        const __m256i plus = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('+'));
        const __m256i slash = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('/'));
        const __m256i valid = _mm256_or_si256(_mm256_or_si256(upper, lower),
                                              _mm256_or_si256(digit, _mm256_or_si256(plus, slash)));
        if (_mm256_movemask_epi8(valid) != -1)
            break;
        // What each kind of byte adds to become its value, as in DecodeBase64Block.
        const __m256i shift = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(upper, _mm256_set1_epi8(-'A')),
                            _mm256_and_si256(lower, _mm256_set1_epi8(26 - 'a'))),
            _mm256_or_si256(_mm256_and_si256(digit, _mm256_set1_epi8(52 - '0')),
                            _mm256_or_si256(_mm256_and_si256(plus, _mm256_set1_epi8(62 - '+')),
                                            _mm256_and_si256(slash, _mm256_set1_epi8(63 - '/')))));
        const __m256i values = _mm256_add_epi8(x, shift);
        const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
        const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        const __m256i bytes =
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, order), lanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), bytes);
        o += 24;
    }
    out = o;
    return i;
}

// For the 64-byte blocks: where each of the 48 output bytes comes from in the 16 groups' 32-bit
// values (three bytes each, most significant first).
constexpr std::array<std::uint8_t, 64> MakeGroupOrder() {
    std::array<std::uint8_t, 64> order{};
    for (std::size_t j = 0; j < 48; ++j)
        order[j] = static_cast<std::uint8_t>(4 * (j / 3) + 2 - j % 3);
    return order;
}
constexpr std::array<std::uint8_t, 64> kGroupOrder = MakeGroupOrder();

#define VORN_AVX512_BASE64 "avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt"

// Sixty-four Base64 values (0 to 63 in each byte) to 48 bytes at out (a masked store: a full one
// would run past the result's end, and is no faster).
VORN_TARGET_INLINE(VORN_AVX512_BASE64) void PutValues512(__m512i values, __m512i order, char* out) {
    const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi32(0x01400140));
    const __m512i groups = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
    // (maskz: GCC 12 takes the unmasked form's undefined source for an uninitialised value)
    const __mmask64 bytes = _cvtu64_mask64((std::uint64_t{1} << 48) - 1);
    _mm512_mask_storeu_epi8(out, bytes, _mm512_maskz_permutexvar_epi8(bytes, order, groups));
}

// Sixty-four bytes at a time from in[i] while every byte is a plain digit: one vpermi2b looks
// every byte up in the first half of the digit table (a byte from 80 up, or one the table marks,
// leaves its top bit set), then the multiplies above and one vpermb pack the 48 bytes. The loop
// stays in registers and leaves only at a block it cannot take whole; returns where it stopped.
VORN_TARGET(VORN_AVX512_BASE64)
std::size_t DecodeBase64Blocks512(const unsigned char* in, std::size_t n, std::size_t i,
                                  char*& out) {
    const __m512i low = _mm512_loadu_si512(kBase64Digits.data());
    const __m512i high = _mm512_loadu_si512(kBase64Digits.data() + 64);
    const __m512i order = _mm512_loadu_si512(kGroupOrder.data());
    char* o = out;
    // Four blocks a step, with one test for all.
    for (; i + 256 <= n; i += 256) {
        const __m512i a = _mm512_loadu_si512(in + i);
        const __m512i b = _mm512_loadu_si512(in + i + 64);
        const __m512i c = _mm512_loadu_si512(in + i + 128);
        const __m512i d = _mm512_loadu_si512(in + i + 192);
        const __m512i aValues = _mm512_permutex2var_epi8(low, a, high);
        const __m512i bValues = _mm512_permutex2var_epi8(low, b, high);
        const __m512i cValues = _mm512_permutex2var_epi8(low, c, high);
        const __m512i dValues = _mm512_permutex2var_epi8(low, d, high);
        const __m512i ab = _mm512_ternarylogic_epi32(_mm512_or_si512(aValues, a), bValues, b, 0xFE);
        const __m512i cd = _mm512_ternarylogic_epi32(_mm512_or_si512(cValues, c), dValues, d, 0xFE);
        if (_mm512_movepi8_mask(_mm512_or_si512(ab, cd)) != 0)
            break;
        PutValues512(aValues, order, o);
        PutValues512(bValues, order, o + 48);
        PutValues512(cValues, order, o + 96);
        PutValues512(dValues, order, o + 144);
        o += 192;
    }
    // Two blocks a step, with one test for both.
    for (; i + 128 <= n; i += 128) {
        const __m512i x = _mm512_loadu_si512(in + i);
        const __m512i y = _mm512_loadu_si512(in + i + 64);
        const __m512i xValues = _mm512_permutex2var_epi8(low, x, high);
        const __m512i yValues = _mm512_permutex2var_epi8(low, y, high);
        const __m512i any =
            _mm512_ternarylogic_epi32(_mm512_or_si512(xValues, x), yValues, y, 0xFE); // a | b | c
        if (_mm512_movepi8_mask(any) != 0)
            break;
        PutValues512(xValues, order, o);
        PutValues512(yValues, order, o + 48);
        o += 96;
    }
    for (; i + 64 <= n; i += 64) {
        const __m512i x = _mm512_loadu_si512(in + i);
        const __m512i values = _mm512_permutex2var_epi8(low, x, high);
        if (_mm512_movepi8_mask(_mm512_or_si512(values, x)) != 0)
            break;
        PutValues512(values, order, o);
        o += 48;
    }
    out = o;
    return i;
}
#endif

// The group of four at text[at] into out; returns the end of what it wrote. A group with "=" or a
// byte outside the alphabet goes through DecodeBase64Group, which pads or raises.
char* DecodeGroupAt(std::string_view text, std::size_t at, char* out) {
    const std::uint32_t bits = GroupBits(reinterpret_cast<const unsigned char*>(text.data()) + at);
    if ((bits & kNotPlainGroup) == 0) {
        PutThree(out, bits);
        return out + 3;
    }
    const std::string group = DecodeBase64Group(text.substr(at, 4));
    std::memcpy(out, group.data(), group.size());
    return out + group.size();
}

// Four groups at once where the processor has the vectors, else group by group.
std::size_t DecodeBase64Into(std::string_view text, char* out) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    char* const start = out;
    std::size_t i = 0;
#if VORN_HAVE_X86_PATHS
    if (ActiveFastPath() == TFastPath::AVX512) {
        // Groups one by one up to the start of a cache line, where a group can begin there: a
        // load that straddles two lines costs two (at 1 MiB the loop is some 5 % faster on whole
        // lines).
        const auto offset = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(in) % 64);
        const std::size_t lead = offset % 4 == 0 ? std::min((64 - offset) % 64, text.size()) : 0;
        for (; i < lead; i += 4)
            out = DecodeGroupAt(text, i, out);
        while (true) {
            i = DecodeBase64Blocks512(in, text.size(), i, out);
            if (i + 64 > text.size())
                break;
            // A block with padding or a stray byte: its sixteen groups one by one.
            for (const std::size_t end = i + 64; i < end; i += 4)
                out = DecodeGroupAt(text, i, out);
        }
    }
    if (ActiveFastPath() == TFastPath::AVX2) {
        while (true) {
            i = DecodeBase64Blocks32(in, text.size(), i, out);
            if (i + 44 > text.size())
                break;
            // A block with padding or a stray byte: its eight groups one by one.
            for (const std::size_t end = i + 32; i < end; i += 4)
                out = DecodeGroupAt(text, i, out);
        }
    }
    // The block writes sixteen bytes for twelve: while eight more input bytes follow, their six
    // output bytes and more lie ahead in the result.
    while (i + 24 <= text.size()) {
        if (DecodeBase64Block(in + i, out)) {
            out += 12;
            i += 16;
            continue;
        }
        // A block with padding or a stray byte: its four groups one by one.
        for (const std::size_t end = i + 16; i < end; i += 4)
            out = DecodeGroupAt(text, i, out);
    }
#endif
    for (; i < text.size(); i += 4)
        out = DecodeGroupAt(text, i, out);
    return static_cast<std::size_t>(out - start);
}
} // namespace

std::string DecodeBase64Group(std::string_view group) {
    if (group.size() != 4)
        throw std::runtime_error("Invalid base64 four substring");
    const int a = Base64Value(group[0]);
    const int b = Base64Value(group[1]);
    const int c = Base64Value(group[2]);
    const int d = Base64Value(group[3]);
    // A value after a padding "=" would make its byte out of the padding, so such a group
    // fails and its word stays encoded.
    if (a < 0 || b < 0 || c == -2 || d == -2 || (c == -1 && d != -1))
        throw std::runtime_error("Invalid base64 char");
    std::string out;
    out.push_back(static_cast<char>(a * 4 + b / 16));
    if (c != -1)
        out.push_back(static_cast<char>((b % 16) * 16 + c / 4));
    if (d != -1)
        out.push_back(static_cast<char>((c % 4) * 64 + d));
    return out;
}

std::string DecodeBase64(std::string_view encodedText) {
    std::string out;
    DecodeBase64(encodedText, out);
    return out;
}

void DecodeBase64(std::string_view encodedText, std::string& out) {
    if (encodedText.size() % 4 != 0)
        throw std::runtime_error("Invalid base64 string length");
    if (ActiveFastPath() == TFastPath::Scalar) {
        out.clear();
        out.reserve(encodedText.size() / 4 * 3);
        for (std::size_t i = 0; i < encodedText.size(); i += 4)
            out += DecodeBase64Group(encodedText.substr(i, 4));
        return;
    }
    // A string's fill must not raise, so a bad group's error is carried out of it.
    std::exception_ptr failure;
    FillText(out, encodedText.size() / 4 * 3, [&](char* data, std::size_t) -> std::size_t {
        try {
            return DecodeBase64Into(encodedText, data);
        } catch (...) {
            failure = std::current_exception();
            return 0;
        }
    });
    if (failure)
        std::rethrow_exception(failure);
}
} // namespace vorn

namespace vorn {

namespace {

// For the body decoder: each byte's Base64 value 0 to 63, kLayout for CR, LF, blank and tab,
// kOther for "=" and every other byte.
constexpr std::uint8_t kLayout = 0x40;
constexpr std::uint8_t kOther = 0x80;

constexpr std::array<std::uint8_t, 256> MakeBodyValues() {
    std::array<std::uint8_t, 256> values{};
    for (std::size_t c = 0; c < values.size(); ++c)
        values[c] = kBase64Digits[c] != kNoDigit ? kBase64Digits[c] : kOther;
    for (const char c : {'\r', '\n', ' ', '\t'})
        values[static_cast<unsigned char>(c)] = kLayout;
    return values;
}
alignas(64) constexpr std::array<std::uint8_t, 256> kBodyValues = MakeBodyValues();

// What a body decoder carries from one piece to the next.
struct TBodyState {
    unsigned Bits;    // the digits of the group begun, six bits each
    unsigned Digits;  // how many (0 to 3)
    unsigned Padding; // the "=" still allowed after a group that padding ended
    std::size_t Skipped;
};

// The bytes of a group that padding ended after two or three digits (bits holds them).
char* PutPaddedGroup(char* out, unsigned bits, unsigned digits) {
    if (digits == 2) {
        *out++ = static_cast<char>(bits >> 4);
    } else {
        *out++ = static_cast<char>(bits >> 10);
        *out++ = static_cast<char>(bits >> 2);
    }
    return out;
}

// The rules byte by byte, with four plain digits at a group's start taken at once.
char* DecodeBodyScalar(const unsigned char* in, std::size_t n, char* out, TBodyState& s) {
    std::size_t i = 0;
    while (i < n) {
        if (s.Digits == 0 && i + 4 <= n) {
            const std::uint32_t bits = GroupBits(in + i);
            if ((bits & kNotPlainGroup) == 0) {
                PutThree(out, bits);
                out += 3;
                i += 4;
                s.Padding = 0;
                continue;
            }
        }
        const unsigned char c = in[i++];
        const std::uint8_t value = kBodyValues[c];
        if (value < 64) {
            s.Bits = s.Bits << 6 | value;
            s.Padding = 0;
            if (++s.Digits == 4) {
                PutThree(out, s.Bits);
                out += 3;
                s.Bits = 0;
                s.Digits = 0;
            }
        } else if (value == kLayout) {
            continue;
        } else if (c == '=' && s.Digits >= 2) {
            out = PutPaddedGroup(out, s.Bits, s.Digits);
            s.Padding = 3 - s.Digits;
            s.Bits = 0;
            s.Digits = 0;
        } else if (c == '=' && s.Padding > 0) {
            --s.Padding;
        } else {
            ++s.Skipped;
        }
    }
    return out;
}

#if VORN_HAVE_X86_PATHS

// Sixty-four bytes at a time from in[i] while they hold digits and line layout only: the values
// of a block without layout are decoded at once, those of one with layout are moved together
// (vpcompressb) and gathered in a register (vpexpandb puts them after those already there) until
// 64 are there to decode; what does not fit begins the next 64. The digits of a group begun
// before are gathered first, and what is gathered at the end goes back into the state. Returns
// where it stopped: a block with "=" or another byte, or fewer than 64 bytes left.
VORN_TARGET(VORN_AVX512_BASE64)
std::size_t DecodeBodyBlocks512(const unsigned char* in, std::size_t n, std::size_t i, char*& out,
                                TBodyState& s) {
    const __m512i low = _mm512_load_si512(kBodyValues.data());
    const __m512i high = _mm512_load_si512(kBodyValues.data() + 64);
    const __m512i order = _mm512_loadu_si512(kGroupOrder.data());
    const __m512i layoutBit = _mm512_set1_epi8(static_cast<char>(kLayout));
    alignas(64) static constexpr auto kSlide = [] {
        std::array<std::uint8_t, 128> index{};
        for (std::size_t k = 0; k < index.size(); ++k)
            index[k] = static_cast<std::uint8_t>(k);
        return index;
    }();
    // The values gathered and not yet decoded, fill of them, lie in the top lanes, so that one
    // two-source permute puts them before a block's packed values: lane k takes the gathered
    // lane 64 - fill + k below fill and the packed lane k - fill from there, the index 64 - fill
    // + k for both.
    alignas(64) std::uint8_t pending[64] = {};
    std::size_t fill = s.Digits;
    for (std::size_t k = 0; k < fill; ++k)
        pending[64 - fill + k] = static_cast<std::uint8_t>(s.Bits >> (6 * (fill - 1 - k)) & 63);
    __m512i gathered = _mm512_load_si512(pending);
    char* o = out;
    for (; i + 64 <= n; i += 64) {
        const __m512i x = _mm512_loadu_si512(in + i);
        const __m512i values = _mm512_permutex2var_epi8(low, x, high);
        if (_mm512_movepi8_mask(_mm512_or_si512(values, x)) != 0)
            break;
        const std::uint64_t layout = _mm512_test_epi8_mask(values, layoutBit);
        if ((layout | fill) == 0) {
            PutValues512(values, order, o);
            o += 48;
            continue;
        }
        const std::uint64_t keep = ~layout;
        const std::size_t kept = static_cast<std::size_t>(__builtin_popcountll(keep));
        const __m512i packed = _mm512_maskz_compress_epi8(keep, values);
        const __m512i merged = _mm512_permutex2var_epi8(
            gathered, _mm512_loadu_si512(kSlide.data() + 64 - fill), packed);
        if (fill + kept < 64) {
            // Fewer than 64: they go to the top lanes (lane k takes merged lane k + fill - 64).
            fill += kept;
            gathered = _mm512_maskz_permutexvar_epi8(
                ~std::uint64_t{0}, _mm512_loadu_si512(kSlide.data() + fill), merged);
            continue;
        }
        PutValues512(merged, order, o);
        o += 48;
        // The packed values that did not fit, its last ones, stay in the top lanes (lane k takes
        // packed lane k + kept - 64).
        gathered = _mm512_maskz_permutexvar_epi8(~std::uint64_t{0},
                                                 _mm512_loadu_si512(kSlide.data() + kept), packed);
        fill = fill + kept - 64;
    }
    _mm512_store_si512(pending, gathered);
    s.Bits = 0;
    s.Digits = 0;
    for (std::size_t k = 64 - fill; k < 64; ++k) {
        s.Bits = s.Bits << 6 | pending[k];
        if (++s.Digits == 4) {
            PutThree(o, s.Bits);
            o += 3;
            s.Bits = 0;
            s.Digits = 0;
        }
    }
    out = o;
    return i;
}

#endif

constexpr std::string_view kBase64Digits64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

void TBase64BodyDecoder::Feed(std::string_view piece, std::string& out) {
    TBodyState s{bits_, digits_, padding_, skipped_};
    const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
    const std::size_t n = piece.size();
    // Each output byte takes at least one digit of the piece or of the group begun.
    AppendText(out, (n + 4) / 4 * 3 + 3, [&](char* o) {
#if VORN_HAVE_X86_PATHS
        const TFastPath path = ActiveFastPath();
#endif
        std::size_t i = 0;
        while (i < n) {
#if VORN_HAVE_X86_PATHS
            if (path == TFastPath::AVX512) {
                if (s.Padding == 0 && n - i >= 64)
                    i = DecodeBodyBlocks512(in, n, i, o, s);
            } else if (path != TFastPath::Scalar && s.Digits == 0) {
                // Runs of plain digits from a group's start, 32 or 16 at a time, as the strict
                // decoder takes them; the 16-byte kernel writes four bytes past its twelve, which
                // lie ahead in the result while eight more bytes of the piece follow.
                const std::size_t before = i;
                if (path == TFastPath::AVX2)
                    i = DecodeBase64Blocks32(in, n, i, o);
                while (i + 24 <= n && DecodeBase64Block(in + i, o)) {
                    o += 12;
                    i += 16;
                }
                if (i != before)
                    s.Padding = 0;
                // What stopped them byte by byte: the digits before a line's end and the line
                // end (or one other byte), and then up to the next group's start, where they may
                // go on (a line of a multiple of four digits begins one).
                std::size_t end = i;
                while (end < n && kBodyValues[in[end]] < 64)
                    ++end;
                while (end < n && kBodyValues[in[end]] == kLayout)
                    ++end;
                end = std::max(end, i + 1);
                o = DecodeBodyScalar(in + i, end - i, o, s);
                for (i = end; i < n && s.Digits != 0; ++i)
                    o = DecodeBodyScalar(in + i, 1, o, s);
                continue;
            }
#endif
            // The block the vectors left (or the piece's last bytes) byte by byte.
            const std::size_t end = std::min(n, i + 64);
            o = DecodeBodyScalar(in + i, end - i, o, s);
            i = end;
        }
        return o;
    });
    bits_ = s.Bits;
    digits_ = static_cast<unsigned char>(s.Digits);
    padding_ = static_cast<unsigned char>(s.Padding);
    skipped_ = s.Skipped;
}

std::size_t TBase64BodyDecoder::Finish(std::string& out) {
    if (digits_ >= 2) {
        char bytes[2];
        out.append(bytes, static_cast<std::size_t>(PutPaddedGroup(bytes, bits_, digits_) - bytes));
    } else if (digits_ == 1) {
        ++skipped_;
    }
    const std::size_t skipped = skipped_;
    *this = TBase64BodyDecoder();
    return skipped;
}

std::size_t DecodeBase64Body(std::string_view in, std::string& out) {
    out.clear();
    TBase64BodyDecoder decoder;
    decoder.Feed(in, out);
    return decoder.Finish(out);
}

namespace {

void PutEncodedGroup(std::string& out, unsigned bits, std::size_t bytes) {
    char four[4] = {'=', '=', '=', '='};
    for (std::size_t k = 0; k <= bytes; ++k)
        four[k] = kBase64Digits64[bits >> (18 - 6 * k) & 63];
    out.append(four, 4);
}

// Bytes a full line of 76 characters encodes.
constexpr std::size_t kBytesPerLine = kBase64BodyLineLength / 4 * 3;

// Three bytes to four characters at out.
char* EncodeGroup(const unsigned char* in, char* out) {
    const unsigned bits = unsigned{in[0]} << 16 | unsigned{in[1]} << 8 | in[2];
    out[0] = kBase64Digits64[bits >> 18];
    out[1] = kBase64Digits64[bits >> 12 & 63];
    out[2] = kBase64Digits64[bits >> 6 & 63];
    out[3] = kBase64Digits64[bits & 63];
    return out + 4;
}

char* PutLineEnd(char* out, TLineEnd lineEnd) {
    if (lineEnd == TLineEnd::CRLF)
        *out++ = '\r';
    *out++ = '\n';
    return out;
}

#if VORN_HAVE_X86_PATHS

// The 48 bytes at in (64 readable) as 64 characters: vpermb puts each group's bytes in a 32-bit
// lane as b1 b0 b2 b1, vpmultishiftqb takes the four 6-bit fields out, and vpermb looks them up
// in the alphabet.
VORN_TARGET_INLINE(VORN_AVX512_BASE64)
__m512i EncodeBlock512(const unsigned char* in, __m512i spread, __m512i alphabet) {
    const __m512i bytes = _mm512_loadu_si512(in);
    const __m512i lanes = _mm512_maskz_permutexvar_epi8(~std::uint64_t{0}, spread, bytes);
    const __m512i fields = _mm512_maskz_multishift_epi64_epi8(
        ~std::uint64_t{0}, _mm512_set1_epi64(0x3036242a1016040a), lanes);
    return _mm512_maskz_permutexvar_epi8(~std::uint64_t{0}, fields, alphabet);
}

// Whole lines of 57 bytes from in[i] as 76 characters and a line end each, while 112 bytes
// can be read; returns where it stopped.
VORN_TARGET(VORN_AVX512_BASE64)
std::size_t EncodeLines512(const unsigned char* in, std::size_t n, std::size_t i, char*& out,
                           TLineEnd lineEnd) {
    const __m512i spread =
        _mm512_setr_epi32(0x01020001, 0x04050304, 0x07080607, 0x0a0b090a, 0x0d0e0c0d, 0x10110f10,
                          0x13141213, 0x16171516, 0x191a1819, 0x1c1d1b1c, 0x1f201e1f, 0x22232122,
                          0x25262425, 0x28292728, 0x2b2c2a2b, 0x2e2f2d2e);
    const __m512i alphabet = _mm512_loadu_si512(kBase64Digits64.data());
    // The last twelve characters of a line and its line end, in one masked store.
    const __m512i ends =
        lineEnd == TLineEnd::CRLF ? _mm512_set1_epi16(0x0A0D) : _mm512_set1_epi8('\n');
    const std::size_t endBytes = LineEndBytes(lineEnd).size();
    const __mmask64 tail = _cvtu64_mask64((std::uint64_t{1} << (12 + endBytes)) - 1);
    const __mmask64 tailChars = _cvtu64_mask64((std::uint64_t{1} << 12) - 1);
    char* o = out;
    for (; i + 112 <= n; i += kBytesPerLine) {
        _mm512_storeu_si512(o, EncodeBlock512(in + i, spread, alphabet));
        // The line end at 12 and 13 of the second block's lanes: 12 is even, so CR LF lines up
        // with the 16-bit pattern.
        const __m512i rest =
            _mm512_mask_mov_epi8(ends, tailChars, EncodeBlock512(in + i + 48, spread, alphabet));
        _mm512_mask_storeu_epi8(o + 64, tail, rest);
        o += kBase64BodyLineLength + endBytes;
    }
    out = o;
    return i;
}

#endif

} // namespace

void TBase64BodyEncoder::Feed(std::string_view data, std::string& out) {
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t n = data.size();
    std::size_t i = 0;
    // Bytes of a group or a line begun before, one at a time up to a line's start.
    while (i < n && (heldCount_ != 0 || column_ != 0)) {
        const std::size_t before = column_;
        FeedOne(in[i++], out);
        if (before != 0 && column_ == 0)
            break;
    }
    if (i == n)
        return;
    // Whole lines, then the groups of a last line begun.
    const std::size_t lines = (n - i) / kBytesPerLine;
    const std::size_t groups = (n - i - lines * kBytesPerLine) / 3;
    const std::size_t endBytes = LineEndBytes(lineEnd_).size();
    AppendText(out, lines * (kBase64BodyLineLength + endBytes) + groups * 4, [&](char* o) {
#if VORN_HAVE_X86_PATHS
        if (ActiveFastPath() == TFastPath::AVX512)
            i = EncodeLines512(in, n, i, o, lineEnd_);
#endif
        for (; i + kBytesPerLine <= n; i += kBytesPerLine) {
            for (std::size_t g = 0; g < kBytesPerLine; g += 3)
                o = EncodeGroup(in + i + g, o);
            o = PutLineEnd(o, lineEnd_);
        }
        for (; i + 3 <= n; i += 3)
            o = EncodeGroup(in + i, o);
        return o;
    });
    column_ = static_cast<unsigned char>(groups * 4);
    for (; i < n; ++i)
        FeedOne(in[i], out);
}

void TBase64BodyEncoder::FeedOne(unsigned char c, std::string& out) {
    if (heldCount_ < 2) {
        held_[heldCount_++] = c;
        return;
    }
    PutEncodedGroup(out, unsigned{held_[0]} << 16 | unsigned{held_[1]} << 8 | c, 3);
    heldCount_ = 0;
    column_ = static_cast<unsigned char>(column_ + 4);
    if (column_ == kBase64BodyLineLength) {
        out.append(LineEndBytes(lineEnd_));
        column_ = 0;
    }
}

void TBase64BodyEncoder::Finish(std::string& out) {
    if (heldCount_ > 0) {
        const unsigned second = heldCount_ == 2 ? held_[1] : 0u;
        PutEncodedGroup(out, unsigned{held_[0]} << 16 | second << 8, heldCount_);
        column_ = static_cast<unsigned char>(column_ + 4);
    }
    if (column_ > 0)
        out.append(LineEndBytes(lineEnd_));
    *this = TBase64BodyEncoder(lineEnd_);
}

void EncodeBase64Body(std::string_view data, std::string& out, TLineEnd lineEnd) {
    out.clear();
    const std::size_t groups = (data.size() + 2) / 3;
    const std::size_t lines = (groups * 4 + kBase64BodyLineLength - 1) / kBase64BodyLineLength;
    out.reserve(groups * 4 + lines * LineEndBytes(lineEnd).size());
    TBase64BodyEncoder encoder(lineEnd);
    encoder.Feed(data, out);
    encoder.Finish(out);
}

std::string EncodeBase64Body(std::string_view data, TLineEnd lineEnd) {
    std::string out;
    EncodeBase64Body(data, out, lineEnd);
    return out;
}

} // namespace vorn
