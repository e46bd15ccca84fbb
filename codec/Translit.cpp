#include "codec/Translit.h"

#include <bit>
#include <cstring>

#include "codec/TextBuffer.h"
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
    FillText(out, TranslitLength(in, text.size()), [&](char* data, std::size_t size) {
        TranslitInto(in, text.size(), data);
        return size;
    });
}

} // namespace vorn
