#include "codec/UTF8.h"

#include <cstring>

#include "codec/FastPath.h"
#include "codec/TextBuffer.h"
#include "codec/VectorTarget.h"
#include "platform/CodePage.h"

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
// least kPieceChars - 16 or the text ends; never stops after the first half of a surrogate pair
// unless the text ends there, since the conversion must see both halves together. Returns the
// characters stored; moves at past the bytes used.
std::size_t DecodePiece(std::string_view text, std::size_t& at, char16_t* wide) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = at;
    std::size_t count = 0;
    std::size_t lastStart = i;
#if VORN_HAVE_X86_PATHS
    const bool vectors = ActiveFastPath() != TFastPath::Scalar;
#endif
    while (i < n && count < kPieceChars - 16) {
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

// Sixty-four bytes of ASCII and the Russian letters U+0410 to U+044F (D0 90 to D1 8F, which
// Windows-1251 holds in order from C0) straight into Windows-1251 bytes at out, which has room for
// 64: each letter's second byte plus 30 (after D0) or 70 (after D1), its lead dropped by
// vpcompressb. Returns the bytes used (64, or 63 when the last is a lead, whose letter the next
// block takes) and sets written; returns 0 when the block holds anything else.
VORN_TARGET("avx512f,avx512bw,avx512vbmi2,popcnt")
std::size_t DecodeRussianBlock512(const unsigned char* in, char* out, std::size_t& written) {
    const __m512i x = _mm512_loadu_si512(in);
    const std::uint64_t high = _mm512_movepi8_mask(x);
    if (high == 0) {
        _mm512_storeu_si512(out, x);
        written = 64;
        return 64;
    }
    const std::uint64_t d0 = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(static_cast<char>(0xD0)));
    const std::uint64_t d1 = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(static_cast<char>(0xD1)));
    // After D0 the letters' second bytes are 90 to BF, after D1 80 to 8F.
    const std::uint64_t upper =
        _mm512_cmpge_epu8_mask(x, _mm512_set1_epi8(static_cast<char>(0x90))) &
        _mm512_cmple_epu8_mask(x, _mm512_set1_epi8(static_cast<char>(0xBF)));
    const std::uint64_t lower =
        _mm512_cmpge_epu8_mask(x, _mm512_set1_epi8(static_cast<char>(0x80))) &
        _mm512_cmple_epu8_mask(x, _mm512_set1_epi8(static_cast<char>(0x8F)));
    const std::uint64_t leads = d0 | d1;
    const bool lastIsLead = (leads >> 63) != 0;
    const std::uint64_t afterD0 = d0 << 1;
    const std::uint64_t afterD1 = d1 << 1;
    // Every byte from 80 up is a lead or the right second byte after one, and every lead but a
    // last one has its second byte.
    if ((afterD0 & ~upper) != 0 || (afterD1 & ~lower) != 0 ||
        (high & ~(leads | afterD0 | afterD1)) != 0)
        return 0;
    const __m512i offset = _mm512_mask_mov_epi8(_mm512_set1_epi8(0x30), _cvtu64_mask64(afterD1),
                                                _mm512_set1_epi8(0x70));
    const __m512i bytes = _mm512_mask_add_epi8(x, _cvtu64_mask64(afterD0 | afterD1), x, offset);
    const std::uint64_t keep = ~leads;
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(_cvtu64_mask64(keep), bytes));
    written = static_cast<std::size_t>(__builtin_popcountll(keep));
    return lastIsLead ? 63 : 64;
}

#endif

// Piece by piece through a small buffer into the result, which no text outgrows: Windows-1251
// has one byte per character. With AVX-512 Russian text skips the 16-bit characters: runs of
// ASCII and Russian letters go straight to bytes, and a block with anything else is decoded as a
// piece.
void DecodeInPieces(std::string_view text, std::string& result) {
    FillText(result, text.size(), [&](char* out, std::size_t) {
        char16_t wide[kPieceChars];
        std::size_t written = 0;
        std::size_t at = 0;
#if VORN_HAVE_X86_PATHS
        const bool direct = ActiveFastPath() == TFastPath::AVX512;
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
#endif
        while (at < text.size()) {
#if VORN_HAVE_X86_PATHS
            if (direct) {
                std::size_t used = 0;
                do {
                    std::size_t stored = 0;
                    used = at + 64 <= text.size()
                               ? DecodeRussianBlock512(bytes + at, out + written, stored)
                               : 0;
                    at += used;
                    written += stored;
                } while (used != 0);
                if (at >= text.size())
                    break;
            }
#endif
            const std::size_t count = DecodePiece(text, at, wide);
            written +=
                platform::WideToWindows1251Into(std::u16string_view(wide, count), out + written);
        }
        return written;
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
