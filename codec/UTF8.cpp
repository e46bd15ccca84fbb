#include "codec/UTF8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "codec/FastPath.h"
#include "codec/TextBuffer.h"
#include "codec/VectorTarget.h"
#include "platform/CodePage.h"
#include "platform/Windows1251.h"

namespace vorn {

namespace {
constexpr char16_t kReplacement = u'?';

bool IsContinuation(std::uint8_t c) {
    return (c & 0xC0) == 0x80;
}
} // namespace

std::optional<TUTF8Char> DecodeUTF8Char(std::string_view bytes) {
    if (bytes.empty())
        return std::nullopt;
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    std::uint32_t value = lead;
    for (std::size_t k = 1; k <= UTF8Forms.size(); ++k) {
        const TUTF8Form& form = UTF8Forms[k - 1];
        if ((lead & form.LeadMask) == form.LeadValue) {
            value &= form.ValueMask;
            if (value < form.LeastValue)
                return std::nullopt;
            const char16_t c = value > 0xFFFF ? kReplacement : static_cast<char16_t>(value);
            return TUTF8Char{c, k};
        }
        // No form is left for FE, FF or a stray continuation byte.
        if (k == UTF8Forms.size())
            return std::nullopt;
        if (bytes.size() <= k) // cut off
            return std::nullopt;
        const auto next = static_cast<std::uint8_t>(bytes[k]);
        if (!IsContinuation(next))
            return std::nullopt;
        value = (value << 6) | (next & 0x3Fu);
    }
    return std::nullopt;
}

TUTF8Count CountUTF8(std::string_view text) {
    TUTF8Count count;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Only a byte from C0 up can lead a sequence of two bytes or more.
        const auto decoded = lead >= 0xC0 ? DecodeUTF8Char(text.substr(i)) : std::nullopt;
        if (!decoded) {
            ++count.Stray;
            ++i;
            continue;
        }
        ++count.Sequences;
        const char16_t c = decoded->Char;
        if ((c >= u'\u0410' && c <= u'\u044F') || c == u'\u0401' || c == u'\u0451')
            ++count.Russian;
        i += decoded->Length;
    }
    return count;
}

bool ReadsAsUTF8(std::string_view text) {
    const TUTF8Count count = CountUTF8(text);
    return count.Sequences > count.Stray;
}

namespace {

// The decoding as stated: one sequence at a time into a buffer of 16-bit characters as long as the
// text, then one code-page conversion. The Scalar path, and the reference for the fast one.
std::string DecodeWhole(std::string_view text) {
    // Every character takes at least one byte, so the buffer never grows.
    std::u16string wide(text.size(), u'\0');
    std::size_t count = 0;
    while (!text.empty()) {
        if (const auto decoded = DecodeUTF8Char(text)) {
            wide[count++] = decoded->Char;
            text.remove_prefix(decoded->Length);
        } else {
            wide[count++] = kReplacement;
            text.remove_prefix(1);
        }
    }
    wide.resize(count);
    return platform::WideToWindows1251(wide);
}

// Characters decoded per piece: small enough to stay in the first-level cache between decoding
// and conversion.
constexpr std::size_t kPieceChars = 4096;

constexpr std::uint64_t kHighBits = 0x8080808080808080u;

#if VORN_HAVE_X86_PATHS

// The shuffles that move the kept 16-bit lanes of eight to the front.
using vector::kCompactPairs;

// Eight positions of a block as 16-bit characters, packed to the front of out: a lead's position
// holds its two-byte character, an ASCII byte's itself, and a continuation's is dropped.
VORN_TARGET_INLINE("ssse3")
int PackEight(__m128i bytes, __m128i next, __m128i lead, int keep, char16_t* out) {
    const __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(bytes, _mm_set1_epi16(0x1F)), 6),
                                     _mm_and_si128(next, _mm_set1_epi16(0x3F)));
    const __m128i chars = _mm_or_si128(_mm_and_si128(lead, two), _mm_andnot_si128(lead, bytes));
    const __m128i control =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCompactPairs.Control[keep]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(chars, control));
    return kCompactPairs.Kept[keep];
}

// Sixteen bytes of ASCII and well-formed two-byte sequences (leads C2 to DF) decoded at once into
// out, which has room for 16 characters. Returns the bytes used (16, or 15 when the last byte is
// a lead, whose sequence the next block takes) and sets stored; returns 0 when the block holds
// anything else, which the caller then decodes one sequence at a time.
VORN_TARGET("ssse3")
std::size_t DecodeTwoByteBlock(const unsigned char* in, char16_t* out, std::size_t& stored) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    // Bytes 80 to FF become 00 to 7F, so that signed compares order them.
    const __m128i high = _mm_xor_si128(x, _mm_set1_epi8(static_cast<char>(0x80)));
    const __m128i beyondTwo = _mm_cmpgt_epi8(high, _mm_set1_epi8(0x5F)); // E0 and up
    const __m128i overlong =
        _mm_cmpeq_epi8(_mm_and_si128(x, _mm_set1_epi8(static_cast<char>(0xFE))),
                       _mm_set1_epi8(static_cast<char>(0xC0))); // C0, C1
    if (_mm_movemask_epi8(_mm_or_si128(beyondTwo, overlong)) != 0)
        return 0;
    const __m128i lead = _mm_cmpgt_epi8(high, _mm_set1_epi8(0x3F)); // C2 to DF now
    const __m128i continuation =
        _mm_cmpeq_epi8(_mm_and_si128(x, _mm_set1_epi8(static_cast<char>(0xC0))),
                       _mm_set1_epi8(static_cast<char>(0x80)));
    const int leads = _mm_movemask_epi8(lead);
    const int continuations = _mm_movemask_epi8(continuation);
    // Every continuation right after a lead and every lead but the last byte before one.
    if (((leads << 1) & 0xFFFF) != continuations)
        return 0;
    const bool lastIsLead = (leads & 0x8000) != 0;
    const int keep = ~continuations & (lastIsLead ? 0x7FFF : 0xFFFF);

    const __m128i zero = _mm_setzero_si128();
    const __m128i next = _mm_srli_si128(x, 1);
    const int low = PackEight(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(next, zero),
                              _mm_unpacklo_epi8(lead, lead), keep & 0xFF, out);
    const int upper = PackEight(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(next, zero),
                                _mm_unpackhi_epi8(lead, lead), keep >> 8, out + low);
    stored = static_cast<std::size_t>(low + upper);
    return lastIsLead ? 15 : 16;
}

#endif

// Decodes from text[at] into wide, which has room for kPieceChars characters, until it holds at
// least kPieceChars - 16, has passed stopAt or the text ends; never stops after the first half of a
// surrogate pair unless the text ends there, since the conversion must see both halves together.
// Returns the characters stored; moves at past the bytes used.
std::size_t DecodePiece(std::string_view text, std::size_t& at, char16_t* wide,
                        std::size_t stopAt = std::string_view::npos) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = at;
    std::size_t count = 0;
    std::size_t lastStart = i;
#if VORN_HAVE_X86_PATHS
    const bool vectors = ActiveFastPath() != TFastPath::Scalar;
#endif
    while (i < n && i < stopAt && count < kPieceChars - 16) {
#if VORN_HAVE_X86_PATHS
        if (vectors && i + 16 <= n) {
            std::size_t stored = 0;
            if (const std::size_t used = DecodeTwoByteBlock(bytes + i, wide + count, stored)) {
                i += used;
                count += stored;
                continue;
            }
        }
#endif
        // Eight ASCII bytes are eight characters.
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, sizeof word);
            if ((word & kHighBits) == 0) {
                for (std::size_t k = 0; k < 8; ++k)
                    wide[count + k] = bytes[i + k];
                count += 8;
                i += 8;
                continue;
            }
        }
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            wide[count++] = lead;
            ++i;
        } else if (lead >= 0xC2 && lead <= 0xDF && i + 1 < n && (bytes[i + 1] & 0xC0) == 0x80) {
            // Two bytes, never overlong from C2 up: Cyrillic and most of Windows-1251.
            wide[count++] = static_cast<char16_t>((lead & 0x1Fu) << 6 | (bytes[i + 1] & 0x3Fu));
            i += 2;
        } else {
            lastStart = i;
            if (const auto decoded = DecodeUTF8Char(text.substr(i))) {
                wide[count++] = decoded->Char;
                i += decoded->Length;
            } else {
                wide[count++] = kReplacement;
                ++i;
            }
        }
    }
    // Only a three-byte sequence, decoded just above, gives a surrogate: leave it to the next
    // piece, which begins with it and is longer than one character.
    if (i < n && count > 1 && wide[count - 1] >= 0xD800 && wide[count - 1] <= 0xDBFF) {
        --count;
        i = lastStart;
    }
    at = i;
    return count;
}

#if VORN_HAVE_X86_PATHS

constexpr std::uint8_t ByteOrNone(char16_t c) {
    const int byte = platform::Windows1251Byte(c);
    return byte < 0x80 ? 0 : static_cast<std::uint8_t>(byte);
}

// For the 64-byte kernel: every character of Windows-1251's upper half, found from the last byte
// of its sequence and the byte before it (the lead of two bytes, or the middle of three after
// E2). Each such byte p has an offset; the last byte plus the offset of p indexes a table of the
// characters' bytes and a table of the p each slot belongs to, which tells a sequence Windows-1251
// holds from any other. Two-byte sequences share 128 slots, three-byte ones 64.
struct alignas(64) TSequenceTables {
    std::uint8_t Offset[128]; // by the low seven bits of p (leads are C0 up, middles below C0)
    std::uint8_t Two[128];
    std::uint8_t TwoLead[128]; // 0 in a slot no character uses: never a lead
    std::uint8_t Three[64];
    std::uint8_t ThreeMiddle[64];
    bool Packed; // every character found a slot of its own
};

constexpr TSequenceTables MakeSequenceTables() {
    TSequenceTables t{};
    t.Packed = true;
    // The last bytes' low six bits that each p takes, as a set; the widest sets placed first.
    std::array<std::uint64_t, 256> lows{};
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
        const char16_t c = platform::kWindows1251UpperHalf[byte - 0x80];
        if (c == platform::kWindows1251Unassigned)
            continue;
        if (c < 0x800)
            lows[0xC0 | c >> 6] |= std::uint64_t{1} << (c & 0x3F);
        else if ((c >> 12) == 0x2)
            lows[0x80 | (c >> 6 & 0x3F)] |= std::uint64_t{1} << (c & 0x3F);
        else
            t.Packed = false; // a three-byte lead other than E2
    }
    for (const bool two : {true, false}) {
        const unsigned slots = two ? 128 : 64;
        std::array<bool, 128> used{};
        for (int wanted = 64; wanted > 0; --wanted) {
            for (unsigned p = two ? 0xC0 : 0x80; p < (two ? 0x100u : 0xC0u); ++p) {
                if (std::popcount(lows[p]) != wanted)
                    continue;
                const auto slot = [&](unsigned offset, unsigned low) {
                    return (low + offset) % slots;
                };
                unsigned offset = 0;
                const auto fits = [&] {
                    for (unsigned low = 0; low < 64; ++low)
                        if ((lows[p] >> low & 1) != 0 && used[slot(offset, low)])
                            return false;
                    return true;
                };
                while (offset < slots && !fits())
                    ++offset;
                if (offset == slots) {
                    t.Packed = false;
                    continue;
                }
                t.Offset[p & 0x7F] = static_cast<std::uint8_t>(offset);
                for (unsigned low = 0; low < 64; ++low) {
                    if ((lows[p] >> low & 1) == 0)
                        continue;
                    const unsigned at = slot(offset, low);
                    used[at] = true;
                    const char16_t c = static_cast<char16_t>(two ? (p & 0x1F) << 6 | low
                                                                 : 0x2000 | (p & 0x3F) << 6 | low);
                    if (two) {
                        t.Two[at] = ByteOrNone(c);
                        t.TwoLead[at] = static_cast<std::uint8_t>(p);
                    } else {
                        t.Three[at] = ByteOrNone(c);
                        t.ThreeMiddle[at] = static_cast<std::uint8_t>(p);
                    }
                }
            }
        }
    }
    return t;
}
constexpr TSequenceTables kSequenceTables = MakeSequenceTables();
static_assert(kSequenceTables.Packed, "every character of Windows-1251 has a slot");

#define VORN_AVX512_UTF8 "avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt"

// v, which the compiler is not to build again inside a loop (it would rather broadcast a
// constant byte anew each time, two instructions, than keep it in one of the 32 registers).
VORN_TARGET_INLINE(VORN_AVX512_UTF8) __m512i Kept(__m512i v) {
    asm("" : "+v"(v));
    return v;
}

// x's bytes moved up by one lane, lane 0 filled from the end of last.
VORN_TARGET_INLINE(VORN_AVX512_UTF8) __m512i Previous(__m512i last, __m512i x) {
    alignas(64) static constexpr auto kIndex = [] {
        std::array<std::uint8_t, 64> index{};
        for (std::size_t k = 0; k < 64; ++k)
            index[k] = static_cast<std::uint8_t>(k == 0 ? 63 : 64 + k - 1);
        return index;
    }();
    return _mm512_permutex2var_epi8(last, _mm512_load_si512(kIndex.data()), x);
}

// Blocks of 64 bytes from in[i] straight into Windows-1251 bytes at out, while every sequence is
// one whose character Windows-1251 holds: ASCII, two bytes, or three after E2. A sequence cut by a
// block's end is carried to the next as mask bits. Returns where it stopped: at a block (or the
// text's end) that it cannot take whole, backed up to the start of the sequence it was in; out is
// moved past what it wrote, which has at most as many bytes.
VORN_TARGET(VORN_AVX512_UTF8)
std::size_t DecodeBlocks512(const unsigned char* in, std::size_t n, std::size_t i, char*& out) {
    const TSequenceTables& t = kSequenceTables;
    const __m512i offsetLow = _mm512_load_si512(t.Offset);
    const __m512i offsetHigh = _mm512_load_si512(t.Offset + 64);
    const __m512i twoLow = _mm512_load_si512(t.Two);
    const __m512i twoHigh = _mm512_load_si512(t.Two + 64);
    const __m512i leadLow = _mm512_load_si512(t.TwoLead);
    const __m512i leadHigh = _mm512_load_si512(t.TwoLead + 64);
    const __m512i three = _mm512_load_si512(t.Three);
    const __m512i middle = _mm512_load_si512(t.ThreeMiddle);
    const __m512i kC0 = Kept(_mm512_set1_epi8(static_cast<char>(0xC0)));
    const __m512i kE2 = Kept(_mm512_set1_epi8(static_cast<char>(0xE2)));
    __m512i last = _mm512_setzero_si512();
    // Bits of this block that continue (cont), are the middle of (mid) or end three bytes (end3)
    // of a sequence begun before it.
    std::uint64_t cont = 0;
    std::uint64_t mid = 0;
    std::uint64_t end3 = 0;
    char* o = out;
    for (; i + 64 <= n; i += 64) {
        const __m512i x = _mm512_loadu_si512(in + i);
        const __mmask64 highMask = _mm512_movepi8_mask(x);
        const std::uint64_t high = highMask;
        if ((high | cont) == 0) {
            _mm512_storeu_si512(o, x);
            o += 64;
            last = x;
            continue;
        }
        // 80 to BF are continuations: below C0 as signed bytes.
        const std::uint64_t continuation = _mm512_cmplt_epi8_mask(x, kC0);
        const std::uint64_t lead3 = _mm512_cmpeq_epi8_mask(x, kE2);
        const std::uint64_t leads = high & ~continuation;
        // The continuations are exactly the bytes the leads want; which lead a sequence has, and
        // what it holds, the tables tell.
        if ((leads << 1 | lead3 << 2 | cont) != continuation)
            break;
        const std::uint64_t middles = lead3 << 1 | mid;
        const std::uint64_t ends3 = lead3 << 2 | end3;
        const __m512i p1 = Previous(last, x);
        const __m512i index =
            _mm512_add_epi8(x, _mm512_permutex2var_epi8(offsetLow, p1, offsetHigh));
        __m512i bytes = _mm512_permutex2var_epi8(twoLow, index, twoHigh);
        __m512i owner = _mm512_permutex2var_epi8(leadLow, index, leadHigh);
        if (ends3 != 0) {
            bytes = _mm512_mask_permutexvar_epi8(bytes, ends3, index, three);
            owner = _mm512_mask_permutexvar_epi8(owner, ends3, index, middle);
        }
        if ((_mm512_cmpneq_epi8_mask(owner, p1) & continuation & ~middles) != 0)
            break;
        const std::uint64_t keep = ~(leads | middles);
        _mm512_storeu_si512(
            o, _mm512_maskz_compress_epi8(keep, _mm512_mask_mov_epi8(x, highMask, bytes)));
        o += __builtin_popcountll(keep);
        // What the leads at the block's end want of the next.
        cont = leads >> 63 | lead3 >> 62;
        mid = lead3 >> 63;
        end3 = lead3 >> 62;
        last = x;
    }
    out = o;
    // Back to the lead of a sequence begun in the block before (E2 two bytes back when only the
    // end is left).
    return i - (end3 == 1 ? 2 : cont != 0 ? 1 : 0);
}

// For the SSSE3 and AVX2 kernels (UTF8Blocks.h): the characters of Windows-1251's upper half
// other than the letters U+0410 to U+044F (which the kernels compute), found from the last byte of
// the sequence and the byte p before it (the lead of two bytes, or the middle of three after E2).
// The last byte plus an offset (one added by p's low four bits, one by its high four) indexes 64
// slots of bytes and of the p each slot belongs to, which tells a sequence Windows-1251 holds from
// any other: one set of slots for two-byte sequences, one for three. The offsets are chosen so
// that no two characters share a slot.
constexpr std::uint8_t kRareOffsetByLow[16] = {0, 0, 0x10, 0, 1};
constexpr std::uint8_t kRareOffsetByHigh[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 0};

constexpr bool IsComputedLetter(char16_t c) {
    return c >= 0x410 && c <= 0x44F;
}

// The slots' bytes and owners (0: no character's), and whether every character found a slot of
// its own.
struct TRareSlots {
    std::uint8_t Bytes[2][64]; // two bytes, three bytes
    std::uint8_t Owners[2][64];
    bool Distinct;
};

constexpr TRareSlots MakeRareSlots() {
    TRareSlots slots{};
    slots.Distinct = true;
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
        const char16_t c = platform::kWindows1251UpperHalf[byte - 0x80];
        if (c == platform::kWindows1251Unassigned || IsComputedLetter(c))
            continue;
        // A three-byte lead other than E2 has no slot.
        const bool two = c < 0x800;
        if (!two && (c >> 12) != 0x2) {
            slots.Distinct = false;
            continue;
        }
        const unsigned p = two ? 0xC0 | c >> 6 : 0x80 | (c >> 6 & 0x3F);
        const unsigned at =
            ((c & 0x3F) + kRareOffsetByLow[p & 0xF] + kRareOffsetByHigh[p >> 4]) & 0x3F;
        const int set = two ? 0 : 1;
        if (slots.Owners[set][at] != 0)
            slots.Distinct = false;
        slots.Bytes[set][at] = static_cast<std::uint8_t>(byte);
        slots.Owners[set][at] = static_cast<std::uint8_t>(p);
    }
    return slots;
}

// The slots as four rows of 16, each the exclusive or of the row before, for a lookup by four
// byte shuffles (Lookup64).
struct TRareSequences {
    alignas(16) std::uint8_t OffsetByLow[16];
    alignas(16) std::uint8_t OffsetByHigh[16];
    alignas(16) std::uint8_t TwoBytes[4][16];
    alignas(16) std::uint8_t TwoOwners[4][16];
    alignas(16) std::uint8_t ThreeBytes[4][16];
    alignas(16) std::uint8_t ThreeOwners[4][16];
};

constexpr void MakeRows(const std::uint8_t (&slots)[64], std::uint8_t (&rows)[4][16]) {
    for (unsigned row = 0; row < 4; ++row)
        for (unsigned k = 0; k < 16; ++k)
            rows[row][k] = static_cast<std::uint8_t>(slots[16 * row + k] ^
                                                     (row == 0 ? 0 : slots[16 * (row - 1) + k]));
}

constexpr TRareSequences MakeRareSequences() {
    constexpr TRareSlots slots = MakeRareSlots();
    static_assert(slots.Distinct, "every character of Windows-1251 has a slot of its own");
    TRareSequences t{};
    for (unsigned k = 0; k < 16; ++k) {
        t.OffsetByLow[k] = kRareOffsetByLow[k];
        t.OffsetByHigh[k] = kRareOffsetByHigh[k];
    }
    MakeRows(slots.Bytes[0], t.TwoBytes);
    MakeRows(slots.Owners[0], t.TwoOwners);
    MakeRows(slots.Bytes[1], t.ThreeBytes);
    MakeRows(slots.Owners[1], t.ThreeOwners);
    return t;
}
constexpr TRareSequences kRareSequences = MakeRareSequences();

VORN_BEGIN_TARGETS_SSSE3
namespace ssse3 {

// The byte shuffles that move the kept lanes of eight to the front.
using vector::kCompactBytes;

struct TBytes16 {
    using T = __m128i;
    static constexpr std::size_t kBytes = 16;
    // Ё, ё, « and » are left to the lookups: a 16-byte block has them half as often as a 32-byte
    // one, and pays less for the branch to the lookups than for computing them in every block.
    static constexpr bool kComputesYoAndQuotes = false;
    static T Load(const unsigned char* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static T Table(const std::uint8_t* p) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    }
    static void Store(char* o, T x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x); }
    static T Set1(unsigned char b) { return _mm_set1_epi8(static_cast<char>(b)); }
    // v, which the compiler is not to build again inside a loop (it would rather broadcast a
    // constant byte anew each time than keep it in a register).
    static T Kept(T v) {
        asm("" : "+x"(v));
        return v;
    }
    static std::uint32_t Mask(T x) { return static_cast<std::uint32_t>(_mm_movemask_epi8(x)); }
    static T Eq(T a, T b) { return _mm_cmpeq_epi8(a, b); }
    static T Greater(T a, T b) { return _mm_cmpgt_epi8(a, b); } // as signed bytes
    static T And(T a, T b) { return _mm_and_si128(a, b); }
    static T AndNot(T a, T b) { return _mm_andnot_si128(a, b); } // b without a
    static T Or(T a, T b) { return _mm_or_si128(a, b); }
    static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
    static T Add(T a, T b) { return _mm_add_epi8(a, b); }
    static T Sub(T a, T b) { return _mm_sub_epi8(a, b); }
    static T Select(T mask, T yes, T no) { return Or(And(mask, yes), AndNot(mask, no)); }
    static T Shuffle(T table, T index) { return _mm_shuffle_epi8(table, index); }
    static T ShiftWordsLeft6(T x) { return _mm_slli_epi16(x, 6); }
    static T ShiftWordsRight4(T x) { return _mm_srli_epi16(x, 4); }
    // x's bytes moved up by one lane, lane 0 filled from the end of last.
    static T Previous(T last, T x) { return _mm_alignr_epi8(x, last, 15); }
    // The lanes of bytes that keep has, in order at o, by halves of eight; 16 bytes may be
    // written. Returns the end of what was kept.
    static char* StoreKept(char* o, T bytes, std::uint32_t keep) {
        const unsigned low = keep & 0xFF;
        const unsigned high = keep >> 8 & 0xFF;
        const T lowControl =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCompactBytes.Control[low]));
        const T highControl =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCompactBytes.Control[high]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), Shuffle(bytes, lowControl));
        o += kCompactBytes.Kept[low];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o),
                         Shuffle(_mm_unpackhi_epi64(bytes, bytes), highControl));
        return o + kCompactBytes.Kept[high];
    }
};

#include "codec/UTF8Blocks.h"

VORN_TARGET("ssse3")
std::size_t DecodeBlocks16(const unsigned char* in, std::size_t n, std::size_t i, char*& out) {
    return DecodeBlocks<TBytes16>(in, n, i, out, kRareSequences);
}

} // namespace ssse3
VORN_END_TARGETS

VORN_BEGIN_TARGETS_AVX2
namespace avx2 {

struct TBytes32 {
    using T = __m256i;
    static constexpr std::size_t kBytes = 32;
    static constexpr bool kComputesYoAndQuotes = true;
    static T Load(const unsigned char* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    // A table of 16 in both halves, for the shuffles within each.
    static T Table(const std::uint8_t* p) {
        return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static void Store(char* o, T x) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), x); }
    static T Set1(unsigned char b) { return _mm256_set1_epi8(static_cast<char>(b)); }
    static T Kept(T v) {
        asm("" : "+x"(v));
        return v;
    }
    static std::uint32_t Mask(T x) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(x)); }
    static T Eq(T a, T b) { return _mm256_cmpeq_epi8(a, b); }
    static T Greater(T a, T b) { return _mm256_cmpgt_epi8(a, b); }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T AndNot(T a, T b) { return _mm256_andnot_si256(a, b); }
    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
    static T Add(T a, T b) { return _mm256_add_epi8(a, b); }
    static T Sub(T a, T b) { return _mm256_sub_epi8(a, b); }
    static T Select(T mask, T yes, T no) { return _mm256_blendv_epi8(no, yes, mask); }
    static T Shuffle(T table, T index) { return _mm256_shuffle_epi8(table, index); }
    static T ShiftWordsLeft6(T x) { return _mm256_slli_epi16(x, 6); }
    static T ShiftWordsRight4(T x) { return _mm256_srli_epi16(x, 4); }
    static T Previous(T last, T x) {
        return _mm256_alignr_epi8(x, _mm256_permute2x128_si256(last, x, 0x21), 15);
    }
    // By halves of 16, as the SSSE3 kernel stores a block; 32 bytes may be written.
    static char* StoreKept(char* o, T bytes, std::uint32_t keep) {
        o = ssse3::TBytes16::StoreKept(o, _mm256_castsi256_si128(bytes), keep & 0xFFFF);
        return ssse3::TBytes16::StoreKept(o, _mm256_extracti128_si256(bytes, 1), keep >> 16);
    }
};

#include "codec/UTF8Blocks.h"

VORN_TARGET("avx2")
std::size_t DecodeBlocks32(const unsigned char* in, std::size_t n, std::size_t i, char*& out) {
    return DecodeBlocks<TBytes32>(in, n, i, out, kRareSequences);
}

} // namespace avx2
VORN_END_TARGETS

#endif

// Piece by piece into the result, which no text outgrows: Windows-1251 has one byte per
// character. The blocks the vector kernels take (those of characters Windows-1251 holds) go
// straight to bytes, and only a block with another character (or a malformed sequence) is decoded
// through 16-bit characters and the code page.
void DecodeInPieces(std::string_view text, std::string& result) {
    FillText(result, text.size(), [&](char* out, std::size_t) {
        char16_t wide[kPieceChars];
        char* o = out;
        std::size_t at = 0;
#if VORN_HAVE_X86_PATHS
        const TFastPath path = ActiveFastPath();
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        // What the other way takes after a block the kernel left: a block's worth, twice as much
        // each time the kernel takes nothing in between (text it cannot take), up to a piece.
        std::size_t slow = 64;
#endif
        while (at < text.size()) {
            std::size_t stopAt = std::string_view::npos;
#if VORN_HAVE_X86_PATHS
            const std::size_t before = at;
            // (32-bit code has eight vector registers and 64-bit masks in halves: there the
            // 32-byte kernel is the faster, AVX-512 or not)
            if (path == TFastPath::AVX512 && sizeof(void*) == 8)
                at = DecodeBlocks512(bytes, text.size(), at, o);
            else if (path == TFastPath::SSSE3)
                at = ssse3::DecodeBlocks16(bytes, text.size(), at, o);
            else
                at = avx2::DecodeBlocks32(bytes, text.size(), at, o);
            if (at >= text.size())
                break;
            slow = at == before ? std::min<std::size_t>(2 * slow, kPieceChars) : 64;
            stopAt = at + slow;
#endif
            const std::size_t count = DecodePiece(text, at, wide, stopAt);
            o += platform::WideToWindows1251Into(std::u16string_view(wide, count), o);
        }
        return static_cast<std::size_t>(o - out);
    });
}

} // namespace

std::string DecodeUTF8(std::string_view text) {
    std::string out;
    DecodeUTF8(text, out);
    return out;
}

void DecodeUTF8(std::string_view text, std::string& out) {
    if (ActiveFastPath() == TFastPath::Scalar)
        out = DecodeWhole(text);
    else
        DecodeInPieces(text, out);
}

} // namespace vorn
