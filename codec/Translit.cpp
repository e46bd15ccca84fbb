#include "codec/Translit.h"

#include <bit>
#include <cstring>

#include "codec/FastPath.h"
#include "codec/TextBuffer.h"
#include "codec/VectorTarget.h"
#include "platform/CursorUtils.h"

namespace vorn {

constexpr std::array<TMapEntry, 66> TranslitMap = {{
    {0xC0, "A"},  {0xC1, "B"},  {0xC2, "V"},    {0xC3, "G"},  {0xC4, "D"}, {0xC5, "E"},
    {0xA8, "Jo"}, {0xC6, "Zh"}, {0xC7, "Z"},    {0xC8, "I"},  {0xC9, "J"}, {0xCA, "K"},
    {0xCB, "L"},  {0xCC, "M"},  {0xCD, "N"},    {0xCE, "O"},  {0xCF, "P"}, {0xD0, "R"},
    {0xD1, "S"},  {0xD2, "T"},  {0xD3, "U"},    {0xD4, "F"},  {0xD5, "H"}, {0xD6, "C"},
    {0xD7, "Ch"}, {0xD8, "Sh"}, {0xD9, "Shch"}, {0xDA, "\""}, {0xDB, "Y"}, {0xDC, "'"},
    {0xDD, "E"},  {0xDE, "Ju"}, {0xDF, "Ja"},

    {0xE0, "a"},  {0xE1, "b"},  {0xE2, "v"},    {0xE3, "g"},  {0xE4, "d"}, {0xE5, "e"},
    {0xB8, "jo"}, {0xE6, "zh"}, {0xE7, "z"},    {0xE8, "i"},  {0xE9, "j"}, {0xEA, "k"},
    {0xEB, "l"},  {0xEC, "m"},  {0xED, "n"},    {0xEE, "o"},  {0xEF, "p"}, {0xF0, "r"},
    {0xF1, "s"},  {0xF2, "t"},  {0xF3, "u"},    {0xF4, "f"},  {0xF5, "h"}, {0xF6, "c"},
    {0xF7, "ch"}, {0xF8, "sh"}, {0xF9, "shch"}, {0xFA, "\""}, {0xFB, "y"}, {0xFC, "'"},
    {0xFD, "e"},  {0xFE, "ju"}, {0xFF, "ja"},
}};

namespace {

constexpr bool LettersAreDistinct(const std::array<TMapEntry, 66>& map) {
    for (std::size_t i = 0; i < map.size(); ++i)
        for (std::size_t j = i + 1; j < map.size(); ++j)
            if (map[i].Letter == map[j].Letter)
                return false;
    return true;
}
static_assert(LettersAreDistinct(TranslitMap), "a letter may have only one Latin form");

// TranslitTable again, each entry in one word: its bytes in the low four (so that one fixed-size
// copy writes it), its length in the fifth; filled beside it.
constexpr std::size_t kLongestLatin = 4; // "Shch"
constexpr int kLengthShift = 32;
std::array<std::uint64_t, 256> gPacked{};

std::size_t LengthOf(std::uint64_t packed) {
    return static_cast<std::size_t>(packed >> kLengthShift);
}

// Copies the entry's four bytes, of which the first LengthOf(packed) count.
char* Put(char* out, std::uint64_t packed) {
    const auto bytes = static_cast<std::uint32_t>(packed);
    std::memcpy(out, &bytes, kLongestLatin);
    return out + LengthOf(packed);
}

static_assert(std::endian::native == std::endian::little,
              "Put writes an entry's bytes as the low bytes of a word");

constexpr bool LatinFitsPacked(const std::array<TMapEntry, 66>& map) {
    for (const TMapEntry& entry : map)
        if (entry.Latin.empty() || entry.Latin.size() > kLongestLatin)
            return false;
    return true;
}
static_assert(LatinFitsPacked(TranslitMap), "each Latin form takes one to four bytes");

constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Eight bytes at once that hold no byte above 7F: no letter to replace among them.
bool AllAscii(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & kHighBits) == 0;
}

std::size_t TranslitLength(const unsigned char* in, std::size_t n) {
    std::size_t total = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if (AllAscii(in + i)) {
            total += 8;
            continue;
        }
        for (std::size_t k = 0; k < 8; ++k)
            total += LengthOf(gPacked[in[i + k]]);
    }
    for (; i < n; ++i)
        total += LengthOf(gPacked[in[i]]);
    return total;
}

// Writes the transliteration of in into out, which holds exactly TranslitLength(in, n) bytes.
void TranslitInto(const unsigned char* in, std::size_t n, char* out) {
    // Every byte gives at least one, so while four input bytes remain, four output bytes do too
    // and an entry can be copied whole.
    std::size_t i = 0;
    while (i + 8 + kLongestLatin - 1 <= n) {
        if (AllAscii(in + i)) {
            std::memcpy(out, in + i, 8);
            out += 8;
            i += 8;
            continue;
        }
        for (const std::size_t end = i + 8; i < end; ++i)
            out = Put(out, gPacked[in[i]]);
    }
    for (; i + kLongestLatin <= n; ++i)
        out = Put(out, gPacked[in[i]]);
    for (; i < n; ++i) {
        const std::uint64_t packed = gPacked[in[i]];
        const auto bytes = static_cast<std::uint32_t>(packed);
        std::memcpy(out, &bytes, LengthOf(packed)); // the bytes of a little-endian word, in order
        out += LengthOf(packed);
    }
}

#if VORN_HAVE_X86_PATHS

// For the vectors: the Latin form of each byte from 80 up, as four characters and a length (1 for
// a byte that stays), built from the map at compile time; looked up by vpermi2b with the byte's
// low seven bits.
struct alignas(64) TLatinLanes {
    std::uint8_t Char[kLongestLatin][128];
    std::uint8_t Length[128];
};

constexpr TLatinLanes MakeLatinLanes() {
    TLatinLanes t{};
    for (std::size_t b = 0; b < 128; ++b) {
        t.Char[0][b] = static_cast<std::uint8_t>(0x80 + b);
        t.Length[b] = 1;
    }
    for (const TMapEntry& entry : TranslitMap) {
        const std::size_t b = entry.Letter - 0x80u;
        t.Length[b] = static_cast<std::uint8_t>(entry.Latin.size());
        for (std::size_t k = 0; k < entry.Latin.size(); ++k)
            t.Char[k][b] = static_cast<std::uint8_t>(entry.Latin[k]);
    }
    return t;
}
constexpr TLatinLanes kLatinLanes = MakeLatinLanes();

#define VORN_AVX512_TRANSLIT "avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt"

VORN_TARGET_INLINE(VORN_AVX512_TRANSLIT)
__m512i LookUp128(const std::uint8_t* table, __m512i x) {
    return _mm512_permutex2var_epi8(_mm512_load_si512(table), x, _mm512_load_si512(table + 64));
}

// The length of the transliteration: the text's length and, for every byte from 80 up, its Latin
// form's length less one, summed by vpsadbw.
VORN_TARGET(VORN_AVX512_TRANSLIT)
std::size_t TranslitLength512(const unsigned char* in, std::size_t n, std::size_t& i) {
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i lengthLow = _mm512_load_si512(kLatinLanes.Length);
    const __m512i lengthHigh = _mm512_load_si512(kLatinLanes.Length + 64);
    __m512i sum = _mm512_setzero_si512();
    for (; i + 64 <= n; i += 64) {
        const __m512i x = _mm512_loadu_si512(in + i);
        const __mmask64 high = _mm512_movepi8_mask(x);
        const __m512i extra =
            _mm512_maskz_sub_epi8(high, _mm512_permutex2var_epi8(lengthLow, x, lengthHigh), one);
        sum = _mm512_add_epi64(sum, _mm512_sad_epu8(extra, _mm512_setzero_si512()));
    }
    // (summed by hand: GCC 12 takes the reduction's undefined halves for uninitialised values)
    alignas(64) std::uint64_t sums[8];
    _mm512_store_si512(sums, sum);
    std::uint64_t total = 0;
    for (const std::uint64_t part : sums)
        total += part;
    return i + static_cast<std::size_t>(total);
}

// v's bytes at the lanes index names (maskz: GCC 12 takes the unmasked form's undefined source for
// an uninitialised value).
VORN_TARGET_INLINE(VORN_AVX512_TRANSLIT) __m512i Spread(const std::uint8_t* index, __m512i v) {
    return _mm512_maskz_permutexvar_epi8(~std::uint64_t{0}, _mm512_load_si512(index), v);
}

// Sixty-four bytes at a time into out (which has 64 bytes of room past the result): a block that
// keeps each byte's length is looked up whole; otherwise each half is spread to two slots a byte
// (vpermb), the slots filled with the forms' characters and the unused ones dropped by
// vpcompressb; a half with Щ or щ (four characters) goes by quarters of four slots a byte.
// Returns where it stopped.
VORN_TARGET(VORN_AVX512_TRANSLIT)
std::size_t TranslitInto512(const unsigned char* in, std::size_t n, char*& out) {
    alignas(64) static constexpr auto kSlots = [] {
        struct {
            std::uint8_t Halves[2][64];   // slot s of half h holds byte 32 h + s / 2
            std::uint8_t Quarters[4][64]; // slot s of quarter q holds byte 16 q + s / 4
            std::uint8_t PlaceOfTwo[64];  // s % 2
            std::uint8_t PlaceOfFour[64]; // s % 4
        } t{};
        for (std::size_t s = 0; s < 64; ++s) {
            for (std::size_t h = 0; h < 2; ++h)
                t.Halves[h][s] = static_cast<std::uint8_t>(32 * h + s / 2);
            for (std::size_t q = 0; q < 4; ++q)
                t.Quarters[q][s] = static_cast<std::uint8_t>(16 * q + s / 4);
            t.PlaceOfTwo[s] = static_cast<std::uint8_t>(s % 2);
            t.PlaceOfFour[s] = static_cast<std::uint8_t>(s % 4);
        }
        return t;
    }();
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i two = _mm512_set1_epi8(2);
    const __m512i placeOfTwo = _mm512_load_si512(kSlots.PlaceOfTwo);
    const __m512i placeOfFour = _mm512_load_si512(kSlots.PlaceOfFour);
    const __mmask64 seconds = _mm512_cmpeq_epi8_mask(placeOfTwo, one);
    const __mmask64 places[4] = {0, _mm512_cmpeq_epi8_mask(placeOfFour, one),
                                 _mm512_cmpeq_epi8_mask(placeOfFour, two),
                                 _mm512_cmpeq_epi8_mask(placeOfFour, _mm512_set1_epi8(3))};
    char* o = out;
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i x = _mm512_loadu_si512(in + i);
        const __mmask64 high = _mm512_movepi8_mask(x);
        const __m512i first = _mm512_mask_mov_epi8(x, high, LookUp128(kLatinLanes.Char[0], x));
        const __m512i lengths = _mm512_mask_mov_epi8(one, high, LookUp128(kLatinLanes.Length, x));
        const __mmask64 longer = _mm512_cmpgt_epu8_mask(lengths, one);
        if (longer == 0) {
            _mm512_storeu_si512(o, first);
            o += 64;
            continue;
        }
        const __mmask64 longest = _mm512_cmpgt_epu8_mask(lengths, two);
        const __m512i second = LookUp128(kLatinLanes.Char[1], x);
        for (std::size_t h = 0; h < 2; ++h) {
            if ((static_cast<std::uint64_t>(longest) >> (32 * h) & 0xFFFFFFFF) == 0) {
                const __m512i chars = _mm512_mask_mov_epi8(Spread(kSlots.Halves[h], first), seconds,
                                                           Spread(kSlots.Halves[h], second));
                const __mmask64 kept =
                    _mm512_cmpgt_epu8_mask(Spread(kSlots.Halves[h], lengths), placeOfTwo);
                _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(kept, chars));
                o += __builtin_popcountll(kept);
                continue;
            }
            for (std::size_t q = 2 * h; q < 2 * h + 2; ++q) {
                const std::uint8_t* index = kSlots.Quarters[q];
                const __m512i bytes = Spread(index, x);
                __m512i chars =
                    _mm512_mask_mov_epi8(Spread(index, first), places[1], Spread(index, second));
                chars =
                    _mm512_mask_mov_epi8(chars, places[2], LookUp128(kLatinLanes.Char[2], bytes));
                chars =
                    _mm512_mask_mov_epi8(chars, places[3], LookUp128(kLatinLanes.Char[3], bytes));
                const __mmask64 kept = _mm512_cmpgt_epu8_mask(Spread(index, lengths), placeOfFour);
                _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(kept, chars));
                o += __builtin_popcountll(kept);
            }
        }
    }
    out = o;
    return i;
}

#endif

} // namespace

std::array<std::string, 256> TranslitTable;

void BuildTranslitTable() {
    for (std::size_t b = 0; b < TranslitTable.size(); ++b)
        TranslitTable[b].assign(1, static_cast<char>(b));
    for (const TMapEntry& entry : TranslitMap)
        TranslitTable[entry.Letter] = entry.Latin;
    for (std::size_t b = 0; b < TranslitTable.size(); ++b) {
        const std::string& latin = TranslitTable[b];
        std::uint64_t packed = static_cast<std::uint64_t>(latin.size()) << kLengthShift;
        for (std::size_t k = 0; k < latin.size(); ++k)
            packed |= static_cast<std::uint64_t>(static_cast<unsigned char>(latin[k])) << (8 * k);
        gPacked[b] = packed;
    }
}

std::string Transliterate(std::string_view text) {
    std::string out;
    Transliterate(text, out);
    return out;
}

void Transliterate(std::string_view text, std::string& out) {
    TWaitCursor wait;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
#if VORN_HAVE_X86_PATHS
    if (ActiveFastPath() == TFastPath::AVX512) {
        std::size_t i = 0;
        const std::size_t length = TranslitLength512(in, n, i);
        const std::size_t size = length + TranslitLength(in + i, n - i);
        // The 64-byte stores run up to 64 bytes past what they keep.
        FillText(out, size + 64, [&](char* data, std::size_t) {
            char* o = data;
            const std::size_t done = TranslitInto512(in, n, o);
            TranslitInto(in + done, n - done, o);
            return size;
        });
        return;
    }
#endif
    FillText(out, TranslitLength(in, n), [&](char* data, std::size_t size) {
        TranslitInto(in, n, data);
        return size;
    });
}

} // namespace vorn
