#include "mime/rfc1522Headers.h"

#include "mime/ParseUtils.h"

#include "codec/FastPath.h"
#include "codec/TextBuffer.h"
#include "codec/VectorTarget.h"

#include <array>
#include <cstring>
#include <exception>
#include <limits>

namespace vorn {

namespace {

// A byte's value is its index here minus 1: "=" is -1, "A" 0, "/" 63; -2 for any other byte.
constexpr std::string_view kBase64Alphabet =
    "=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    const std::size_t at = kBase64Alphabet.find(c);
    return at == std::string_view::npos ? -2 : static_cast<int>(at) - 1;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsQPBlank(char c) {
    return (c >= 9 && c <= 13) || c == ' ';
}

// For the fast decoders: each byte's Base64 value 0 to 63, or kNoDigit for "=" and for a byte
// outside the alphabet; each byte's hex digit value, or kNoDigit.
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

constexpr std::array<std::uint8_t, 256> MakeHexDigits() {
    std::array<std::uint8_t, 256> digits{};
    for (std::size_t c = 0; c < digits.size(); ++c)
        digits[c] = c >= '0' && c <= '9'   ? static_cast<std::uint8_t>(c - '0')
                    : c >= 'A' && c <= 'F' ? static_cast<std::uint8_t>(c - 'A' + 10)
                    : c >= 'a' && c <= 'f' ? static_cast<std::uint8_t>(c - 'a' + 10)
                                           : kNoDigit;
    return digits;
}
constexpr std::array<std::uint8_t, 256> kHexDigits = MakeHexDigits();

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

// Where each byte of x lies in first..last (as unsigned bytes).
VORN_TARGET_INLINE("ssse3") __m128i InRange(__m128i x, char first, char last) {
    const __m128i offset = _mm_sub_epi8(x, _mm_set1_epi8(first));
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(last - first))),
                          offset);
}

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

// Each byte's hex digit value where isHex is set.
VORN_TARGET_INLINE("ssse3") __m128i HexValues(__m128i x, __m128i& isHex) {
    const __m128i digit = InRange(x, '0', '9');
    const __m128i letter = InRange(_mm_or_si128(x, _mm_set1_epi8(0x20)), 'a', 'f');
    isHex = _mm_or_si128(digit, letter);
    const __m128i digitValue = _mm_sub_epi8(x, _mm_set1_epi8('0'));
    const __m128i letterValue =
        _mm_sub_epi8(_mm_or_si128(x, _mm_set1_epi8(0x20)), _mm_set1_epi8('a' - 10));
    return _mm_or_si128(_mm_and_si128(digit, digitValue), _mm_and_si128(letter, letterValue));
}

// For each set of kept byte lanes of eight, the shuffle that moves them to the front, and how
// many it keeps.
struct TByteShuffles {
    std::uint8_t Control[256][16];
    std::uint8_t Kept[256];
};

constexpr TByteShuffles MakeByteShuffles() {
    TByteShuffles shuffles{};
    for (int keep = 0; keep < 256; ++keep) {
        int to = 0;
        for (int lane = 0; lane < 8; ++lane)
            if ((keep >> lane & 1) != 0)
                shuffles.Control[keep][to++] = static_cast<std::uint8_t>(lane);
        shuffles.Kept[keep] = static_cast<std::uint8_t>(to);
        for (; to < 16; ++to)
            shuffles.Control[keep][to] = 0x80;
    }
    return shuffles;
}
constexpr TByteShuffles kByteShuffles = MakeByteShuffles();

// Sixteen bytes of quoted-printable text whose every "=" begins an escape of two hex digits or a
// soft break "=" CR LF (either may reach two bytes past the sixteen), decoded at out. in has 18
// bytes readable, out room for
// 16. Returns the bytes used (16 to 18) and sets written, or returns 0 when an "=" begins
// anything else, which the state machine must then take.
VORN_TARGET("ssse3")
std::size_t DecodeQPBlock(const unsigned char* in, char* out, std::size_t& written) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i equals = _mm_cmpeq_epi8(x, _mm_set1_epi8('='));
    const int escapes = _mm_movemask_epi8(equals);
    if (escapes == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
        written = 16;
        return 16;
    }
    const __m128i firstBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 1));
    const __m128i secondBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2));
    __m128i firstIsHex;
    __m128i secondIsHex;
    const __m128i first = HexValues(firstBytes, firstIsHex);
    const __m128i second = HexValues(secondBytes, secondIsHex);
    // "=" CR LF, a soft line break that vanishes whole.
    const __m128i softBreak =
        _mm_and_si128(equals, _mm_and_si128(_mm_cmpeq_epi8(firstBytes, _mm_set1_epi8('\r')),
                                            _mm_cmpeq_epi8(secondBytes, _mm_set1_epi8('\n'))));
    // An "=" among the digits of another is no hex digit, so overlapping escapes fail here too.
    const __m128i understood = _mm_or_si128(_mm_and_si128(firstIsHex, secondIsHex), softBreak);
    if (_mm_movemask_epi8(_mm_andnot_si128(understood, equals)) != 0)
        return 0;
    // The high digit shifted within each byte: masked first, so that no lane spills into the next.
    const __m128i high = _mm_slli_epi16(_mm_and_si128(first, _mm_set1_epi8(0x0F)), 4);
    const __m128i decoded = _mm_or_si128(high, _mm_and_si128(second, _mm_set1_epi8(0x0F)));
    const __m128i bytes = _mm_or_si128(_mm_and_si128(equals, decoded), _mm_andnot_si128(equals, x));
    // The two bytes after every "=" go, and so does the "=" of a soft break.
    const int digits = escapes << 1 | escapes << 2;
    const int keep = ~digits & ~_mm_movemask_epi8(softBreak) & 0xFFFF;
    const __m128i lowControl =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kByteShuffles.Control[keep & 0xFF]));
    const __m128i highControl = _mm_add_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kByteShuffles.Control[keep >> 8])),
        _mm_set1_epi8(8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, lowControl));
    const std::size_t low = kByteShuffles.Kept[keep & 0xFF];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + low), _mm_shuffle_epi8(bytes, highControl));
    written = low + kByteShuffles.Kept[keep >> 8];
    // Bytes beyond the sixteenth belong to this block's last escape.
    // (counted by hand: without the popcnt instruction a count is a library call, and the next
    // block waits for it).
    return 16 + static_cast<std::size_t>((digits >> 16 & 1) + (digits >> 17 & 1));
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

// The quoted-printable decoder's state machine, one byte at a time.
class TQPMachine {
public:
    bool InPlainState() const { return state_ == TState::Plain; }

    // Feeds one byte; what it decodes is written at out, which is moved past it.
    void Step(char c, char*& out) {
        switch (state_) {
        case TState::Plain:
            if (c == '=')
                state_ = TState::AfterEquals;
            else
                *out++ = c;
            break;
        case TState::AfterEquals:
            if (IsHexDigit(c))
                state_ = TState::FirstDigit;
            else if (IsQPBlank(c))
                state_ = TState::SoftBreak;
            else
                state_ = TState::Plain;
            break;
        case TState::FirstDigit:
            if (IsHexDigit(c))
                *out++ = static_cast<char>(16 * HexDigitValue(previous_) + HexDigitValue(c));
            state_ = TState::Plain;
            break;
        case TState::SoftBreak:
            // Only CR LF ends a soft break; the first byte that is no blank is dropped.
            if ((c == '\n' && previous_ == '\r') || !IsQPBlank(c))
                state_ = TState::Plain;
            break;
        }
        previous_ = c;
    }

private:
    enum class TState { Plain, AfterEquals, FirstDigit, SoftBreak };
    TState state_ = TState::Plain;
    char previous_ = '\0';
};

constexpr std::uint64_t kEveryByte = 0x0101010101010101u;

// Whether any of eight bytes is "=" (the classic test for a zero byte, after XOR with "=").
bool HasEquals(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    word ^= kEveryByte * '=';
    return ((word - kEveryByte) & ~word & (kEveryByte << 7)) != 0;
}

// One step of the machine's walk from in[i] in the plain state, with its two common walks taken
// whole: eight plain bytes, or an "=" with two hex digits. Anything else from an "=" goes through
// the machine byte by byte until it is back in the plain state. Returns the new position.
std::size_t DecodeQPStep(const unsigned char* in, std::size_t n, std::size_t i, char*& out) {
    if (i + 8 <= n && !HasEquals(in + i)) {
        std::memcpy(out, in + i, 8);
        out += 8;
        return i + 8;
    }
    if (in[i] != '=') {
        *out++ = static_cast<char>(in[i]);
        return i + 1;
    }
    if (i + 2 < n) {
        const std::uint8_t high = kHexDigits[in[i + 1]];
        const std::uint8_t low = kHexDigits[in[i + 2]];
        if ((high | low) < 16) {
            *out++ = static_cast<char>(high << 4 | low);
            return i + 3;
        }
    }
    TQPMachine machine;
    do
        machine.Step(static_cast<char>(in[i++]), out);
    while (i < n && !machine.InPlainState());
    return i;
}

// The machine's result, sixteen bytes at once where the processor has the vectors.
std::size_t DecodeQuotedPrintableInto(std::string_view text, char* out) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    char* const start = out;
    std::size_t i = 0;
#if VORN_HAVE_X86_PATHS
    // A block reads two bytes past its sixteen and writes at most sixteen, never ahead of what it
    // has read.
    while (i + 18 <= n) {
        std::size_t written = 0;
        if (const std::size_t used = DecodeQPBlock(in + i, out, written)) {
            i += used;
            out += written;
            continue;
        }
        for (const std::size_t end = i + 16; i < end && i < n;)
            i = DecodeQPStep(in, n, i, out);
    }
#endif
    while (i < n)
        i = DecodeQPStep(in, n, i, out);
    return static_cast<std::size_t>(out - start);
}

} // namespace

bool ParseEncodedWord(std::string_view line, T1522EncodedWord& word) {
    const std::size_t p0 = PosFrom("=?", line, 1);
    const std::size_t p1 = PosFrom("?", line, p0 + 2);
    const std::size_t p2 = PosFrom("?", line, p1 + 1);
    const std::size_t p3 = PosFrom("?=", line, p2 + 1);
    if (p0 == 0 || p1 <= p0 + 2 || p2 != p1 + 2 || p3 <= p2 + 1)
        return false;
    // Position and Length are 32-bit; a word ending beyond that is not taken.
    if (p3 + 1 > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return false;

    // Positions are 1-based: the byte at position p is line[p - 1].
    word.Charset = CharsetCode(line.substr(p0 + 1, p1 - p0 - 2));
    switch (line[p1]) {
    case 'q':
    case 'Q':
        word.Encoding = T1522Encoding::Q;
        break;
    case 'b':
    case 'B':
        word.Encoding = T1522Encoding::B;
        break;
    default:
        word.Encoding = T1522Encoding::Other;
        break;
    }
    word.EncodedText = std::string(line.substr(p2, p3 - p2 - 1));
    word.Position = static_cast<std::int32_t>(p0);
    word.Length = static_cast<std::int32_t>(p3 + 2 - p0);
    return true;
}

bool DecodeEncodedWord(std::string_view line, T1522DecodedHeader& header) noexcept {
    try {
        T1522EncodedWord word;
        if (!ParseEncodedWord(line, word))
            return false;
        if (word.Charset == TMimeCharset::Other || word.Encoding == T1522Encoding::Other)
            return false;
        header.Charset = word.Charset;
        header.Position = word.Position;
        header.Length = word.Length;
        header.Text = word.Encoding == T1522Encoding::Q ? DecodeQText(word.EncodedText)
                                                        : DecodeBase64(word.EncodedText);
        return true;
    } catch (...) {
        return false;
    }
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    throw EConvertError("Not a hex char");
}

char DecodeQPTriplet(std::string_view triplet) {
    if (triplet.size() != 3)
        throw std::runtime_error("Invalid QP string");
    return static_cast<char>(16 * HexDigitValue(triplet[1]) + HexDigitValue(triplet[2]));
}

std::string DecodeQText(std::string_view encodedText) {
    std::string out;
    out.reserve(encodedText.size());
    std::size_t i = 0;
    while (i < encodedText.size()) {
        const char c = encodedText[i];
        if (c == '=') {
            out.push_back(DecodeQPTriplet(encodedText.substr(i, 3)));
            i += 3;
            continue;
        }
        out.push_back(c == '_' ? ' ' : c);
        ++i;
    }
    return out;
}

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

std::string DecodeQuotedPrintable(std::string_view text) {
    std::string out;
    DecodeQuotedPrintable(text, out);
    return out;
}

void DecodeQuotedPrintable(std::string_view text, std::string& out) {
    // Nothing decodes into more bytes than it has.
    FillText(out, text.size(), [&](char* data, std::size_t) {
        if (ActiveFastPath() != TFastPath::Scalar)
            return DecodeQuotedPrintableInto(text, data);
        char* end = data;
        TQPMachine machine;
        for (const char c : text)
            machine.Step(c, end);
        return static_cast<std::size_t>(end - data);
    });
}

} // namespace vorn
