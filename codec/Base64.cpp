#include "codec/Base64.h"

#include "codec/FastPath.h"
#include "codec/TextBuffer.h"
#include "codec/VectorTarget.h"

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

// For the 64-byte blocks: where each of the 48 output bytes comes from in the 16 groups' 32-bit
// values (three bytes each, most significant first).
constexpr std::array<std::uint8_t, 64> MakeGroupOrder() {
    std::array<std::uint8_t, 64> order{};
    for (std::size_t j = 0; j < 48; ++j)
        order[j] = static_cast<std::uint8_t>(4 * (j / 3) + 2 - j % 3);
    return order;
}
constexpr std::array<std::uint8_t, 64> kGroupOrder = MakeGroupOrder();

char* DecodeGroupAt(std::string_view text, std::size_t at, char* out);

// Sixty-four bytes at a time from text[0]: one vpermi2b looks every byte up in the first half of
// the digit table (a byte from 80 up, or one the table marks, leaves its top bit set), then the
// same multiplies as above and one vpermb pack the 48 bytes. A block that is not all plain
// digits goes group by group. Returns the bytes used, a multiple of 64; moves out on.
VORN_TARGET("avx512f,avx512bw,avx512vbmi")
std::size_t DecodeBase64Blocks512(std::string_view text, char*& out) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const __m512i low = _mm512_loadu_si512(kBase64Digits.data());
    const __m512i high = _mm512_loadu_si512(kBase64Digits.data() + 64);
    const __m512i order = _mm512_loadu_si512(kGroupOrder.data());
    const __mmask64 outputBytes = _cvtu64_mask64((std::uint64_t{1} << 48) - 1);
    std::size_t i = 0;
    for (; i + 64 <= text.size(); i += 64) {
        const __m512i x = _mm512_loadu_si512(in + i);
        const __m512i values = _mm512_permutex2var_epi8(low, x, high);
        if (_mm512_movepi8_mask(_mm512_or_si512(values, x)) != 0) {
            for (std::size_t g = 0; g < 64; g += 4)
                out = DecodeGroupAt(text, i + g, out);
            continue;
        }
        const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi32(0x01400140));
        const __m512i groups = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
        _mm512_mask_storeu_epi8(out, outputBytes,
                                _mm512_maskz_permutexvar_epi8(outputBytes, order, groups));
        out += 48;
    }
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
    if (ActiveFastPath() == TFastPath::AVX512)
        i = DecodeBase64Blocks512(text, out);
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

// The bytes of a body's line layout, skipped without counting.
bool IsBodyLayout(unsigned char c) {
    return c == '\r' || c == '\n' || c == ' ' || c == '\t';
}

// The bytes of a group that padding ended after two or three digits (bits holds them).
void PutPaddedGroup(std::string& out, unsigned bits, unsigned digits) {
    if (digits == 2) {
        out.push_back(static_cast<char>(bits >> 4));
    } else {
        out.push_back(static_cast<char>(bits >> 10));
        out.push_back(static_cast<char>(bits >> 2));
    }
}

constexpr std::string_view kBase64Digits64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

void TBase64BodyDecoder::Feed(std::string_view piece, std::string& out) {
    for (const char ch : piece) {
        const auto c = static_cast<unsigned char>(ch);
        const std::uint8_t value = kBase64Digits[c];
        if (value != kNoDigit) {
            bits_ = bits_ << 6 | value;
            padding_ = 0;
            if (++digits_ == 4) {
                char three[3];
                PutThree(three, bits_);
                out.append(three, 3);
                bits_ = 0;
                digits_ = 0;
            }
            continue;
        }
        if (IsBodyLayout(c))
            continue;
        if (c == '=') {
            if (digits_ >= 2) {
                PutPaddedGroup(out, bits_, digits_);
                padding_ = static_cast<unsigned char>(3 - digits_);
                bits_ = 0;
                digits_ = 0;
                continue;
            }
            if (padding_ > 0) {
                --padding_;
                continue;
            }
        }
        ++skipped_;
    }
}

std::size_t TBase64BodyDecoder::Finish(std::string& out) {
    if (digits_ >= 2)
        PutPaddedGroup(out, bits_, digits_);
    else if (digits_ == 1)
        ++skipped_;
    const std::size_t skipped = skipped_;
    *this = TBase64BodyDecoder();
    return skipped;
}

std::size_t DecodeBase64Body(std::string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size() / 4 * 3 + 2);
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

} // namespace

void TBase64BodyEncoder::Feed(std::string_view data, std::string& out) {
    const std::string_view lineEnd = LineEndBytes(lineEnd_);
    for (const char ch : data) {
        if (heldCount_ < 2) {
            held_[heldCount_++] = static_cast<unsigned char>(ch);
            continue;
        }
        PutEncodedGroup(
            out,
            unsigned{held_[0]} << 16 | unsigned{held_[1]} << 8 | static_cast<unsigned char>(ch), 3);
        heldCount_ = 0;
        column_ = static_cast<unsigned char>(column_ + 4);
        if (column_ == kBase64BodyLineLength) {
            out.append(lineEnd);
            column_ = 0;
        }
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
