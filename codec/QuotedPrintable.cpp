#include "codec/QuotedPrintable.h"

#include "codec/FastPath.h"
#include "codec/TextBuffer.h"
#include "codec/VectorTarget.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace vorn {

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsQPBlank(char c) {
    return (c >= 9 && c <= 13) || c == ' ';
}
// For the fast decoder: each byte's hex digit value, or kNoDigit.
constexpr std::uint8_t kNoDigit = 0xFF;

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

#if VORN_HAVE_X86_PATHS

using vector::InRange;
using vector::kCompactBytes;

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

// Sixteen bytes of quoted-printable text whose every "=" begins an escape of two hex digits or a
// soft break "=" CR LF, or with Body (the mail rules) also "=" LF (any may reach two bytes past the
// sixteen), decoded at out. in has 18 bytes readable, out room for 16. Returns the bytes used (16
// to 18) and sets written, or returns 0 when an "=" begins anything else, or with Body a blank
// stands before a CR or LF or at the end before another blank (whose run only the bytes after it
// tell to end a line or not), which the byte rules must then take.
template <bool Body>
VORN_TARGET("ssse3")
std::size_t DecodeQPBlock(const unsigned char* in, char* out, std::size_t& written) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i equals = _mm_cmpeq_epi8(x, _mm_set1_epi8('='));
    const int escapes = _mm_movemask_epi8(equals);
    const __m128i firstBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 1));
    if constexpr (Body) {
        const __m128i blanks = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')),
                                            _mm_cmpeq_epi8(x, _mm_set1_epi8('\t')));
        const __m128i lineEndNext = _mm_or_si128(_mm_cmpeq_epi8(firstBytes, _mm_set1_epi8('\r')),
                                                 _mm_cmpeq_epi8(firstBytes, _mm_set1_epi8('\n')));
        if (_mm_movemask_epi8(_mm_and_si128(blanks, lineEndNext)) != 0 ||
            ((in[15] == ' ' || in[15] == '\t') && (in[16] == ' ' || in[16] == '\t')))
            return 0;
    }
    if (escapes == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
        written = 16;
        return 16;
    }
    const __m128i secondBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2));
    __m128i firstIsHex;
    __m128i secondIsHex;
    const __m128i first = HexValues(firstBytes, firstIsHex);
    const __m128i second = HexValues(secondBytes, secondIsHex);
    // "=" CR LF, a soft line break that vanishes whole, and with Body "=" LF.
    const __m128i softBreak =
        _mm_and_si128(equals, _mm_and_si128(_mm_cmpeq_epi8(firstBytes, _mm_set1_epi8('\r')),
                                            _mm_cmpeq_epi8(secondBytes, _mm_set1_epi8('\n'))));
    const __m128i softLF =
        Body ? _mm_and_si128(equals, _mm_cmpeq_epi8(firstBytes, _mm_set1_epi8('\n')))
             : _mm_setzero_si128();
    // An "=" among the digits of another is no hex digit, so overlapping escapes fail here too.
    const __m128i understood =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(firstIsHex, secondIsHex), softBreak), softLF);
    if (_mm_movemask_epi8(_mm_andnot_si128(understood, equals)) != 0)
        return 0;
    // The high digit shifted within each byte: masked first, so that no lane spills into the next.
    const __m128i high = _mm_slli_epi16(_mm_and_si128(first, _mm_set1_epi8(0x0F)), 4);
    const __m128i decoded = _mm_or_si128(high, _mm_and_si128(second, _mm_set1_epi8(0x0F)));
    const __m128i bytes = _mm_or_si128(_mm_and_si128(equals, decoded), _mm_andnot_si128(equals, x));
    // The two bytes after every "=" go (the one after "=" LF), and so does the "=" of a soft break.
    const int twos = _mm_movemask_epi8(softLF);
    const int threes = escapes & ~twos;
    const int digits = escapes << 1 | threes << 2;
    const int keep = ~digits & ~_mm_movemask_epi8(softBreak) & ~twos & 0xFFFF;
    const __m128i lowControl =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCompactBytes.Control[keep & 0xFF]));
    const __m128i highControl = _mm_add_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCompactBytes.Control[keep >> 8])),
        _mm_set1_epi8(8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, lowControl));
    const std::size_t low = kCompactBytes.Kept[keep & 0xFF];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + low), _mm_shuffle_epi8(bytes, highControl));
    written = low + kCompactBytes.Kept[keep >> 8];
    // Bytes beyond the sixteenth belong to this block's last escape.
    // (counted by hand: without the popcnt instruction a count is a library call, and the next
    // block waits for it).
    return 16 + static_cast<std::size_t>((digits >> 16 & 1) + (digits >> 17 & 1));
}

#define VORN_AVX512 "avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt"

// For the 64-byte loops: by the low six bits of a byte (which tell the hex digits of both cases
// apart), the digit it would be, that digit times 16, and the one byte with those bits that is
// that digit (0xFF, or 0 at 63, where none is: a byte with other low bits).
struct alignas(64) THexLanes {
    std::uint8_t Canon[64];
    std::uint8_t High[64];
    std::uint8_t Low[64];
};

constexpr THexLanes MakeHexLanes() {
    THexLanes t{};
    for (std::size_t k = 0; k < 64; ++k)
        t.Canon[k] = k == 63 ? 0x00 : 0xFF;
    for (const char c : std::string_view("0123456789ABCDEFabcdef")) {
        const auto k = static_cast<std::size_t>(c & 63);
        t.Canon[k] = static_cast<std::uint8_t>(c);
        t.Low[k] = kHexDigits[static_cast<unsigned char>(c)];
        t.High[k] = static_cast<std::uint8_t>(t.Low[k] << 4);
    }
    return t;
}
constexpr THexLanes kHexLanes = MakeHexLanes();

// table[index & 63] in each byte (maskz: GCC 12 takes the unmasked form's undefined source for an
// uninitialised value).
VORN_TARGET_INLINE(VORN_AVX512) __m512i Lookup(__m512i table, __m512i index) {
    return _mm512_maskz_permutexvar_epi8(~std::uint64_t{0}, index, table);
}

VORN_TARGET_INLINE(VORN_AVX512) std::uint64_t Is(__m512i x, char c) {
    return _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(c));
}

VORN_TARGET_INLINE(VORN_AVX512) std::uint64_t IsAt(std::uint64_t where, __m512i x, char c) {
    return _mm512_mask_cmpeq_epi8_mask(where, x, _mm512_set1_epi8(c));
}

// A mask's bits in a general register, moved there once: the compiler would otherwise move
// them again for each use, and those moves are what the loops below wait for. (In 32-bit code
// the 64 bits take two registers, and the compiler is left to it.)
VORN_TARGET_INLINE(VORN_AVX512) std::uint64_t Bits(__mmask64 mask) {
    std::uint64_t bits = _cvtmask64_u64(mask);
#if defined(__x86_64__)
    asm("" : "+r"(bits));
#endif
    return bits;
}

// A 64-byte block of a body at in (x, and f from in + 1) that DecodeQPBlocks512 found odd: rest,
// its "=" that begin neither an escape nor "=" CR LF, may be "=" LF soft breaks; odd says a blank
// may stand before a line end or at the block's end before another. Returns false where the
// block is for the byte rules (a blank before a line end, any other "=", blanks only); else sets
// what the block keeps, carries and steps, with blanks at its end that run on past it left to
// the next block, which then begins with them (the one step not of 64).
VORN_TARGET_INLINE(VORN_AVX512)
bool DecodeQPBodyOdd(__m512i x, __m512i f, const unsigned char* in, std::uint64_t rest,
                     std::uint64_t odd, std::uint64_t& keep, std::uint64_t& next,
                     std::size_t& step) {
    const std::uint64_t blanks = Is(x, ' ') | Is(x, '\t');
    if (odd != 0) {
        const std::uint64_t lineEndNext = Is(f, '\r') | Is(f, '\n');
        if ((blanks & lineEndNext) != 0)
            return false;
    }
    const std::uint64_t softLF = IsAt(rest, f, '\n');
    if ((rest & ~softLF) != 0)
        return false;
    // An "=" LF is two bytes, not three (the byte after it may be the "=" of "=" CR, which goes).
    keep = (keep | (softLF << 2 & ~IsAt(Is(x, '='), f, '\r'))) & ~softLF;
    next &= ~(softLF >> 62);
    if (blanks >> 63 != 0 && (in[64] == ' ' || in[64] == '\t')) {
        if (~blanks == 0)
            return false;
        const auto run = static_cast<std::size_t>(__builtin_clzll(~blanks));
        keep &= ~(~std::uint64_t{0} << (64 - run));
        step = 64 - run;
    }
    return true;
}

// Blocks of 64 bytes from in[i], a fixed step, while every "=" begins an escape of two hex digits
// (either case) or the soft break "=" CR LF, or with Body (the mail rules) also "=" LF, and no
// blank or tab of Body stands before a line end. The bytes of an escape or break that runs past
// a block are carried to the next as mask bits. Each block reads two bytes past its end. Returns
// where it stopped (after the bytes carried into the block it could not take); moves out on.
// What to write is found as if every "=" began an escape or "=" CR LF, as it nearly always does,
// and whether it does only decides a branch, so that the writing waits for no check.
template <bool Body>
VORN_TARGET(VORN_AVX512)
std::size_t DecodeQPBlocks512(const unsigned char* in, std::size_t n, std::size_t i, char*& out) {
    const __m512i canon = _mm512_load_si512(kHexLanes.Canon);
    const __m512i high = _mm512_load_si512(kHexLanes.High);
    const __m512i low = _mm512_load_si512(kHexLanes.Low);
    std::uint64_t carry = 0; // bytes 0 and 1 that an escape or break before the block holds
    char* o = out;
    std::size_t step = 64;
    for (; i + 66 <= n; i += step) {
        const __m512i x = _mm512_loadu_si512(in + i);
        const __m512i f = _mm512_loadu_si512(in + i + 1);
        const __mmask64 equalsMask = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('='));
        const std::uint64_t equals = Bits(equalsMask);
        // Body: a byte that may be a blank or tab (no bit outside 0x29: also NUL, 01, 08, "!",
        // "(", ")") before one from 00 to CR may be a blank before a line end, and blanks as the
        // last two bytes may be a run whose end, past the block, tells whether they end a line.
        // Both are looked at exactly when there.
        std::uint64_t odd = 0;
        if constexpr (Body) {
            const unsigned last = in[i + 63];
            const unsigned after = in[i + 64];
            odd =
                Bits(_mm512_mask_testn_epi8_mask(_mm512_cmple_epu8_mask(f, _mm512_set1_epi8('\r')),
                                                 x, _mm512_set1_epi8(static_cast<char>(~0x29)))) |
                (((last == ' ') | (last == '\t')) & ((after == ' ') | (after == '\t')));
        }
        if (__builtin_expect((equals | carry | odd) == 0, 0)) {
            _mm512_storeu_si512(o, x);
            o += 64;
            step = 64;
            continue;
        }
        const __m512i g = _mm512_loadu_si512(in + i + 2);
        // (each compare masked by the one before, so that the masks meet without a move)
        const __mmask64 hex = _mm512_mask_cmpeq_epi8_mask(
            _mm512_mask_cmpeq_epi8_mask(equalsMask, Lookup(canon, f), f), Lookup(canon, g), g);
        const __mmask64 softCRMask =
            _mm512_mask_cmpeq_epi8_mask(equalsMask, f, _mm512_set1_epi8('\r'));
        const __mmask64 softCRLF =
            _mm512_mask_cmpeq_epi8_mask(softCRMask, g, _mm512_set1_epi8('\n'));
        const std::uint64_t softCR = Bits(softCRMask);
        // (the "=" of a soft break gets a byte too, which goes with the "=")
        const __m512i bytes =
            _mm512_mask_mov_epi8(x, equalsMask, _mm512_or_si512(Lookup(high, f), Lookup(low, g)));
        std::uint64_t keep = ~(softCR | equals << 1 | equals << 2 | carry);
        std::uint64_t next = equals >> 63 | equals >> 62;
        step = 64;
        const __mmask64 restMask = _kandn_mask64(_kor_mask64(hex, softCRLF), equalsMask);
        const bool restAny = !_kortestz_mask64_u8(restMask, restMask);
        if (__builtin_expect(restAny || odd != 0, 0)) {
            const std::uint64_t rest = _cvtmask64_u64(restMask);
            if (Body && !DecodeQPBodyOdd(x, f, in + i, rest, odd, keep, next, step))
                break;
            if (!Body && rest != 0)
                break;
        }
        _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(_cvtu64_mask64(keep), bytes));
        o += __builtin_popcountll(keep);
        carry = next;
    }
    out = o;
    return i + static_cast<std::size_t>((carry & 1) + (carry >> 1 & 1));
}

#endif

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

// A step that a part of the text left unfinished: its bytes are held for the next part.
constexpr std::size_t kUnfinished = static_cast<std::size_t>(-1);

// One step of the machine's walk from in[i] in the plain state, with its two common walks taken
// whole: eight plain bytes, or an "=" with two hex digits. Anything else from an "=" goes through
// the machine byte by byte until it is back in the plain state. Returns the new position, or
// kUnfinished when the text is a part (whole false) that ends before the machine is back.
std::size_t DecodeQPStep(const unsigned char* in, std::size_t n, std::size_t i, char*& out,
                         bool whole) {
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
    char* const before = out;
    TQPMachine machine;
    do
        machine.Step(static_cast<char>(in[i++]), out);
    while (i < n && !machine.InPlainState());
    if (!whole && !machine.InPlainState()) {
        out = before;
        return kUnfinished;
    }
    return i;
}

// The machine's result, sixteen bytes at once where the processor has the vectors. With whole
// false the text is a part of a longer one: the decoding stops before a last escape or soft line
// break it leaves unfinished, and taken says how many bytes were decoded.
std::size_t DecodeQuotedPrintableInto(std::string_view text, char* out, bool whole,
                                      std::size_t& taken) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    char* const start = out;
    std::size_t i = 0;
    bool unfinished = false;
    const auto step = [&] {
        const std::size_t next = DecodeQPStep(in, n, i, out, whole);
        unfinished = next == kUnfinished;
        if (!unfinished)
            i = next;
    };
#if VORN_HAVE_X86_PATHS
    // Blocks of Width bytes, each reading two bytes past its end and writing at most Width, never
    // ahead of what it has read; a block the kernel leaves goes through the steps.
    const auto blocks = [&](std::size_t width, auto kernel) {
        while (i + width + 2 <= n && !unfinished) {
            std::size_t written = 0;
            if (const std::size_t used = kernel(in + i, out, written)) {
                i += used;
                out += written;
                continue;
            }
            // (the step moves i and sets unfinished)
            const std::size_t end = i + width;
            while (i < end && i < n && !unfinished)
                step();
        }
    };
    if (ActiveFastPath() == TFastPath::AVX512) {
        while (!unfinished) {
            i = DecodeQPBlocks512<false>(in, n, i, out);
            if (i + 66 > n)
                break;
            // A block the loop left, through the steps.
            const std::size_t end = i + 64;
            while (i < end && i < n && !unfinished)
                step();
        }
    }
    blocks(16, DecodeQPBlock<false>);
#endif
    while (i < n && !unfinished)
        step();
    taken = i;
    return static_cast<std::size_t>(out - start);
}

// The decoding of a part of a longer text, up to its last point in the plain state (taken).
std::size_t DecodeQuotedPrintablePart(std::string_view text, char* out, std::size_t& taken) {
    if (ActiveFastPath() != TFastPath::Scalar)
        return DecodeQuotedPrintableInto(text, out, false, taken);
    TQPMachine machine;
    char* end = out;
    char* plainEnd = out;
    taken = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        machine.Step(text[i], end);
        if (machine.InPlainState()) {
            taken = i + 1;
            plainEnd = end;
        }
    }
    return static_cast<std::size_t>(plainEnd - out);
}

} // namespace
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

std::string DecodeQuotedPrintable(std::string_view text) {
    std::string out;
    DecodeQuotedPrintable(text, out);
    return out;
}

void DecodeQuotedPrintable(std::string_view text, std::string& out) {
    // Nothing decodes into more bytes than it has.
    FillText(out, text.size(), [&](char* data, std::size_t) {
        if (ActiveFastPath() != TFastPath::Scalar) {
            std::size_t taken = 0;
            return DecodeQuotedPrintableInto(text, data, true, taken);
        }
        char* end = data;
        TQPMachine machine;
        for (const char c : text)
            machine.Step(c, end);
        return static_cast<std::size_t>(end - data);
    });
}

void TQuotedPrintableStream::Write(std::string_view text, std::string& out) {
    FHeld.append(text);
    const std::size_t start = out.size();
    out.resize(start + FHeld.size());
    std::size_t taken = 0;
    const std::size_t written = DecodeQuotedPrintablePart(FHeld, out.data() + start, taken);
    out.resize(start + written);
    FHeld.erase(0, taken);
    // What is held is an escape or soft line break not yet complete: "=", "=" and a digit, or
    // "=" and blanks, of which only the last tells what the next byte does.
    if (FHeld.size() > 3)
        FHeld = std::string("= ") + FHeld.back();
}

void TQuotedPrintableStream::Finish(std::string& out) {
    out += DecodeQuotedPrintable(FHeld);
    FHeld.clear();
}

} // namespace vorn

namespace vorn {

namespace {

bool IsBodyBlank(char c) {
    return c == ' ' || c == '\t';
}

// Where the run of blanks from at ends in t.
std::size_t BlanksEnd(std::string_view t, std::size_t at) {
    while (at < t.size() && IsBodyBlank(t[at]))
        ++at;
    return at;
}

// Decodes t from at into out, up to stopAt (what begins before it is taken whole); with final
// false it stops before the first escape, soft break or run of blanks whose meaning the bytes
// after t decide. Returns where it stopped; moves out on.
std::size_t DecodeQPBodyScalar(std::string_view t, std::size_t at, std::size_t stopAt, char*& out,
                               bool final, std::size_t& malformed) {
    const std::size_t n = t.size();
    const auto hex = [&](std::size_t k) { return kHexDigits[static_cast<unsigned char>(t[k])]; };
    char* o = out;
    std::size_t i = at;
    while (i < n && i < stopAt) {
        const char c = t[i];
        if (c == '=') {
            if (i + 2 < n && (hex(i + 1) | hex(i + 2)) < 16) {
                *o++ = static_cast<char>(hex(i + 1) << 4 | hex(i + 2));
                i += 3;
                continue;
            }
            const std::size_t j = BlanksEnd(t, i + 1);
            if (j == n) {
                if (!final)
                    break;
                i = n; // a soft break at the end of the body
                break;
            }
            if (t[j] == '\n') {
                i = j + 1;
                continue;
            }
            if (t[j] == '\r') {
                if (j + 1 == n && !final)
                    break;
                if (j + 1 < n && t[j + 1] == '\n') {
                    i = j + 2;
                    continue;
                }
            }
            // "=" and one digit, which a second may still complete.
            if (j == i + 1 && i + 2 == n && !final && hex(i + 1) < 16)
                break;
            *o++ = '=';
            ++malformed;
            ++i;
            continue;
        }
        if (IsBodyBlank(c)) {
            const std::size_t j = BlanksEnd(t, i + 1);
            if (j == n) {
                if (!final)
                    break;
                i = n; // blanks at the end of the last line
                break;
            }
            if (t[j] == '\n' || (t[j] == '\r' && j + 1 < n && t[j + 1] == '\n')) {
                i = j;
                continue;
            }
            if (t[j] == '\r' && j + 1 == n && !final)
                break;
            std::memcpy(o, t.data() + i, j - i);
            o += j - i;
            i = j;
            continue;
        }
        *o++ = c;
        ++i;
    }
    out = o;
    return i;
}

// The whole of t from its start, or up to what the bytes after it decide (final false): 64-byte
// blocks where the processor has them, else 16-byte ones, a block they leave through the rules
// byte by byte.
std::size_t DecodeQPBody(std::string_view t, char*& out, bool final, std::size_t& malformed) {
    const std::size_t n = t.size();
    std::size_t i = 0;
#if VORN_HAVE_X86_PATHS
    if (ActiveFastPath() == TFastPath::AVX512) {
        const auto* in = reinterpret_cast<const unsigned char*>(t.data());
        while (true) {
            i = DecodeQPBlocks512<true>(in, n, i, out);
            if (i + 66 > n)
                break;
            const std::size_t end = i + 64;
            i = DecodeQPBodyScalar(t, i, end, out, final, malformed);
            if (i < end)
                return i; // what follows t decides
        }
    } else if (ActiveFastPath() != TFastPath::Scalar) {
        const auto* in = reinterpret_cast<const unsigned char*>(t.data());
        while (i + 18 <= n) {
            std::size_t written = 0;
            if (const std::size_t used = DecodeQPBlock<true>(in + i, out, written)) {
                i += used;
                out += written;
                continue;
            }
            const std::size_t end = i + 16;
            i = DecodeQPBodyScalar(t, i, end, out, final, malformed);
            if (i < end)
                return i;
        }
    }
#endif
    return DecodeQPBodyScalar(t, i, n, out, final, malformed);
}

// Decodes t into what out holds; returns the bytes of t used.
std::size_t AppendQPBody(std::string_view t, std::string& out, bool final, std::size_t& malformed) {
    std::size_t used = 0;
    AppendText(out, t.size(), [&](char* o) {
        used = DecodeQPBody(t, o, final, malformed);
        return o;
    });
    return used;
}

} // namespace

void TQuotedPrintableBodyDecoder::Feed(std::string_view piece, std::string& out) {
    // What was carried, completed from the piece a little at a time, so that the piece itself is
    // not copied.
    while (!held_.empty() && !piece.empty()) {
        const std::size_t take = std::min<std::size_t>(piece.size(), 64);
        held_.append(piece.substr(0, take));
        const std::size_t left = held_.size() - AppendQPBody(held_, out, false, malformed_);
        if (left <= take) {
            piece.remove_prefix(take - left);
            held_.clear();
        } else {
            held_.erase(0, held_.size() - left);
            piece.remove_prefix(take);
        }
    }
    if (piece.empty())
        return;
    held_.assign(piece.substr(AppendQPBody(piece, out, false, malformed_)));
}

std::size_t TQuotedPrintableBodyDecoder::Finish(std::string& out) {
    AppendQPBody(held_, out, true, malformed_);
    const std::size_t malformed = malformed_;
    *this = TQuotedPrintableBodyDecoder();
    return malformed;
}

std::size_t DecodeQuotedPrintableBody(std::string_view in, std::string& out) {
    out.clear();
    std::size_t malformed = 0;
    AppendQPBody(in, out, true, malformed);
    return malformed;
}

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

constexpr bool StandsForItself(unsigned char c) {
    return c >= 33 && c <= 126 && c != '=';
}

} // namespace

// A character (width 1) or an escape (width 3), after a soft break when the line has no room left
// for it and the "=" of a break.
void TQuotedPrintableBodyEncoder::Put(unsigned char c, bool escaped, std::string& out) {
    const std::size_t width = escaped ? 3 : 1;
    if (column_ + width > kQuotedPrintableLineLength - 1) {
        out.push_back('=');
        out.append(LineEndBytes(lineEnd_));
        column_ = 0;
    }
    if (escaped) {
        const char escape[3] = {'=', kUpperHex[c >> 4], kUpperHex[c & 15]};
        out.append(escape, 3);
    } else {
        out.push_back(static_cast<char>(c));
    }
    column_ += width;
}

// The blank held, escaped where it ends a line.
void TQuotedPrintableBodyEncoder::PutHeldBlank(bool endsLine, std::string& out) {
    if (heldBlank_ != 0)
        Put(static_cast<unsigned char>(heldBlank_), endsLine, out);
    heldBlank_ = 0;
}

namespace {

// What each byte is written as, one or three characters (Width 0: a blank, tab, CR or LF, whose
// form the bytes after it decide).
struct TQPToken {
    char Bytes[4];
    std::uint8_t Width;
};

constexpr std::array<TQPToken, 256> MakeQPTokens() {
    std::array<TQPToken, 256> tokens{};
    for (std::size_t c = 0; c < tokens.size(); ++c) {
        TQPToken& t = tokens[c];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            t.Width = 0;
        } else if (StandsForItself(static_cast<unsigned char>(c))) {
            t.Bytes[0] = static_cast<char>(c);
            t.Width = 1;
        } else {
            t.Bytes[0] = '=';
            t.Bytes[1] = kUpperHex[c >> 4];
            t.Bytes[2] = kUpperHex[c & 15];
            t.Width = 3;
        }
    }
    return tokens;
}
constexpr std::array<TQPToken, 256> kQPTokens = MakeQPTokens();

char* PutQPLineEnd(char* o, TLineEnd lineEnd) {
    if (lineEnd == TLineEnd::CRLF)
        *o++ = '\r';
    *o++ = '\n';
    return o;
}

// The encoder's rules on in[i] up to limit with nothing held, the two bytes after limit readable
// (a blank and a CR look ahead); writes four bytes for each token, so out needs 3 bytes of room
// more than it keeps. Moves i and column on; returns the end of what it wrote.
char* EncodeQPRun(const unsigned char* in, std::size_t& i, std::size_t limit, char* o,
                  std::size_t& column, TLineEnd lineEnd) {
    constexpr std::size_t kRoom = kQuotedPrintableLineLength - 1; // the "=" of a break needs one
    std::size_t at = i;
    std::size_t col = column;
    while (at < limit) {
        const unsigned char c = in[at];
        const TQPToken& token = kQPTokens[c];
        std::size_t width = token.Width;
        const char* bytes = token.Bytes;
        char escapedBlank[4] = {'=', '2', '0', 0};
        if (width == 0) {
            if (c == '\n' || (c == '\r' && in[at + 1] == '\n')) {
                o = PutQPLineEnd(o, lineEnd);
                col = 0;
                at += c == '\r' ? 2 : 1;
                continue;
            }
            if (c == '\r') {
                static constexpr char kCR[4] = {'=', '0', 'D', 0};
                bytes = kCR;
                width = 3;
            } else {
                const unsigned char next = in[at + 1];
                const bool endsLine = next == '\n' || (next == '\r' && in[at + 2] == '\n');
                if (endsLine) {
                    escapedBlank[1] = kUpperHex[c >> 4];
                    escapedBlank[2] = kUpperHex[c & 15];
                    bytes = escapedBlank;
                    width = 3;
                } else {
                    escapedBlank[0] = static_cast<char>(c);
                    bytes = escapedBlank;
                    width = 1;
                }
            }
        }
        if (col + width > kRoom) {
            *o++ = '=';
            o = PutQPLineEnd(o, lineEnd);
            col = 0;
        }
        std::memcpy(o, bytes, 4);
        o += width;
        col += width;
        ++at;
    }
    i = at;
    column = col;
    return o;
}

#if VORN_HAVE_X86_PATHS

// For the 64-byte encoder: output slot s of 63 holds a character of input byte s / 3, the first of
// its three (the byte itself, or "=") at s % 3 == 0, the hex digits at 1 and 2.
struct alignas(64) TQPSlots {
    std::uint8_t FirstAndHigh[64]; // from the first characters (0 on) or the high digits (64 on)
    std::uint8_t Low[64];
    std::uint8_t Byte[64]; // s / 3
    std::uint8_t Hex[64];  // the hex digit of the low four bits of the index
};

constexpr TQPSlots MakeQPSlots() {
    TQPSlots t{};
    for (std::size_t s = 0; s < 64; ++s) {
        const std::size_t j = std::min<std::size_t>(s / 3, 20);
        t.FirstAndHigh[s] = static_cast<std::uint8_t>(s % 3 == 0 ? j : 64 + j);
        t.Low[s] = static_cast<std::uint8_t>(j);
        t.Byte[s] = static_cast<std::uint8_t>(j);
        t.Hex[s] = static_cast<std::uint8_t>(kUpperHex[s & 15]);
    }
    return t;
}
constexpr TQPSlots kQPSlots = MakeQPSlots();

constexpr std::uint64_t SlotsAt(std::size_t rest) {
    std::uint64_t bits = 0;
    for (std::size_t s = rest; s < 63; s += 3)
        bits |= std::uint64_t{1} << s;
    return bits;
}

// The slots of the first characters and those of the hex digits, of bytes 0 to 20.
constexpr std::uint64_t kFirstSlots = SlotsAt(0);
constexpr std::uint64_t kHighSlots = SlotsAt(1);
constexpr std::uint64_t kLowSlots = SlotsAt(2);

// The slots the first take bytes fill when those of escaped have three characters (in 32-bit
// code, which has no 64-bit pdep, the escaped lanes already spread to their slots by vpermb:
// escapedSlots).
VORN_TARGET_INLINE(VORN_AVX512 ",bmi2")
std::uint64_t FilledSlots(std::uint64_t escaped, std::size_t take, __m512i escapedSlots) {
#if defined(__x86_64__)
    static_cast<void>(escapedSlots);
    const std::uint64_t slots =
        kFirstSlots | _pdep_u64(escaped, kHighSlots) | _pdep_u64(escaped, kLowSlots);
#else
    static_cast<void>(escaped);
    const std::uint64_t slots =
        kFirstSlots | static_cast<std::uint64_t>(_mm512_movepi8_mask(escapedSlots));
#endif
    return take == 21 ? slots & ((std::uint64_t{1} << 63) - 1)
                      : slots & ((std::uint64_t{1} << (3 * take)) - 1);
}

// The first bytes of slots (the filled slots of a step) whose characters fit in room.
VORN_TARGET_INLINE(VORN_AVX512 ",bmi2")
std::size_t BytesThatFit(std::uint64_t slots, std::size_t room) {
#if defined(__x86_64__)
    // The slot of the character that would be the first past the room; its byte does not fit.
    return static_cast<std::size_t>(__builtin_ctzll(_pdep_u64(std::uint64_t{1} << room, slots))) /
           3;
#else
    std::size_t chars = 0;
    for (std::size_t s = 0; s < 63; ++s)
        if ((slots >> s & 1) != 0 && chars++ == room)
            return s / 3;
    return 21;
#endif
}

// Windows of 64 bytes, whose classes (escaped, blank, line end) are found once, taken in steps of
// up to 21 bytes: each byte's characters laid out in three slots (vpermb from the byte or "=" and
// its two hex digits), the slots a plain byte leaves empty dropped by vpcompressb. A step ends
// at a line end (CR LF or LF), whose line end it writes, and where the line is full, which gets a
// soft break; a blank before a line end is escaped. The step's length comes from the masks
// alone, so that the next step need not wait for the characters. Runs up to limit as
// EncodeQPRun does; out needs 64 bytes of room more than it keeps.
VORN_TARGET(VORN_AVX512 ",bmi2")
char* EncodeQPSteps512(const unsigned char* in, std::size_t& i, std::size_t limit, char* o,
                       std::size_t& column, TLineEnd lineEnd) {
    constexpr std::size_t kRoom = kQuotedPrintableLineLength - 1;
    constexpr std::uint64_t kStep = (std::uint64_t{1} << 21) - 1;
    const __m512i firstAndHigh = _mm512_load_si512(kQPSlots.FirstAndHigh);
    const __m512i lowSlots = _mm512_load_si512(kQPSlots.Low);
#if !defined(__x86_64__)
    const __m512i byteOfSlot = _mm512_load_si512(kQPSlots.Byte);
#endif
    const __m512i hex = _mm512_load_si512(kQPSlots.Hex);
    const __mmask64 digitSlots = _cvtu64_mask64(kLowSlots);
    std::size_t at = i;
    std::size_t col = column;
    while (at + 64 <= limit) {
        const __m512i x = _mm512_loadu_si512(in + at);
        const __m512i f = _mm512_loadu_si512(in + at + 1);
        const __m512i g = _mm512_loadu_si512(in + at + 2);
        // Line ends: LF, and CR before LF (a lone CR is a byte to escape). 33 to 126 but "="
        // stand for themselves, and so do blank and tab but before a line end.
        const std::uint64_t crlf = Is(x, '\r') & Is(f, '\n');
        const std::uint64_t lineEnds = Is(x, '\n') | crlf;
        const std::uint64_t lineEndsNext = Is(f, '\n') | (Is(f, '\r') & Is(g, '\n'));
        const std::uint64_t printable =
            _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8(33)), _mm512_set1_epi8(93)) &
            ~Is(x, '=');
        const std::uint64_t blanks = (Is(x, ' ') | Is(x, '\t')) & ~lineEndsNext;
        const std::uint64_t escapes = ~(printable | blanks | lineEnds);
        const __m512i first = _mm512_mask_mov_epi8(x, escapes, _mm512_set1_epi8('='));
        const __m512i high = Lookup(hex, _mm512_srli_epi16(x, 4));
        const __m512i low = Lookup(hex, x);
#if !defined(__x86_64__)
        const __m512i escapedLanes = _mm512_movm_epi8(escapes);
#endif
        std::size_t r = 0;
        while (r + 21 <= 64) {
            const std::uint64_t stepEnds = lineEnds >> r & kStep;
            std::size_t take =
                stepEnds != 0 ? static_cast<std::size_t>(__builtin_ctzll(stepEnds)) : 21;
#if defined(__x86_64__)
            const __m512i escapedSlots = _mm512_setzero_si512();
#else
            const __m512i escapedSlots = Lookup(
                escapedLanes, _mm512_add_epi8(byteOfSlot, _mm512_set1_epi8(static_cast<char>(r))));
#endif
            std::uint64_t slots = FilledSlots(escapes >> r & kStep, take, escapedSlots);
            std::size_t width = static_cast<std::size_t>(__builtin_popcountll(slots));
            const bool full = col + width > kRoom;
            if (full) {
                take = BytesThatFit(slots, kRoom - col);
                slots &= (std::uint64_t{1} << (3 * take)) - 1;
                width = static_cast<std::size_t>(__builtin_popcountll(slots));
            }
            if (take > 0) {
                const __m512i shift = _mm512_set1_epi8(static_cast<char>(r));
                const __m512i chars = _mm512_mask_permutexvar_epi8(
                    _mm512_permutex2var_epi8(first, _mm512_add_epi8(firstAndHigh, shift), high),
                    digitSlots, _mm512_add_epi8(lowSlots, shift), low);
                _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(slots, chars));
                o += width;
                col += width;
                r += take;
            }
            if (full) {
                *o++ = '=';
                o = PutQPLineEnd(o, lineEnd);
                col = 0;
            } else if (take < 21) {
                o = PutQPLineEnd(o, lineEnd);
                col = 0;
                r += (crlf >> r & 1) != 0 ? 2 : 1;
            }
        }
        at += r;
    }
    i = at;
    column = col;
    return EncodeQPRun(in, i, limit, o, column, lineEnd);
}

#endif

} // namespace

void TQuotedPrintableBodyEncoder::Feed(std::string_view data, std::string& out) {
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t n = data.size();
    std::size_t i = 0;
    while (i < n && (heldBlank_ != 0 || heldCR_))
        FeedOne(in[i++], out);
    if (n - i > 2) {
        // Three characters a byte at most, a soft break for every 25, and the 64 bytes of room.
        const std::size_t most = 3 * (n - i) + 3 * ((n - i) / 25 + 1) + 64;
        AppendText(out, most, [&](char* o) {
#if VORN_HAVE_X86_PATHS
            if (ActiveFastPath() == TFastPath::AVX512)
                return EncodeQPSteps512(in, i, n - 2, o, column_, lineEnd_);
#endif
            return EncodeQPRun(in, i, n - 2, o, column_, lineEnd_);
        });
    }
    for (; i < n; ++i)
        FeedOne(in[i], out);
}

void TQuotedPrintableBodyEncoder::FeedOne(unsigned char c, std::string& out) {
    if (heldCR_) {
        heldCR_ = false;
        if (c == '\n') {
            PutHeldBlank(true, out);
            out.append(LineEndBytes(lineEnd_));
            column_ = 0;
            return;
        }
        PutHeldBlank(false, out);
        Put('\r', true, out);
    }
    if (c == '\r') {
        heldCR_ = true;
    } else if (c == '\n') {
        PutHeldBlank(true, out);
        out.append(LineEndBytes(lineEnd_));
        column_ = 0;
    } else if (IsBodyBlank(static_cast<char>(c))) {
        PutHeldBlank(false, out);
        heldBlank_ = static_cast<char>(c);
    } else {
        PutHeldBlank(false, out);
        Put(c, !StandsForItself(c), out);
    }
}

void TQuotedPrintableBodyEncoder::Finish(std::string& out) {
    // A CR at the end is no line end; a blank at the end ends the last line.
    if (heldCR_) {
        PutHeldBlank(false, out);
        Put('\r', true, out);
    } else {
        PutHeldBlank(true, out);
    }
    *this = TQuotedPrintableBodyEncoder(lineEnd_);
}

void EncodeQuotedPrintableBody(std::string_view data, std::string& out, TLineEnd lineEnd) {
    out.clear();
    out.reserve(data.size() + data.size() / 8);
    TQuotedPrintableBodyEncoder encoder(lineEnd);
    encoder.Feed(data, out);
    encoder.Finish(out);
}

std::string EncodeQuotedPrintableBody(std::string_view data, TLineEnd lineEnd) {
    std::string out;
    EncodeQuotedPrintableBody(data, out, lineEnd);
    return out;
}

} // namespace vorn
