#include "codec/Translit.h"

#include "mime/CursorUtils.h"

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

} // namespace

std::array<std::string, 256> TranslitTable;

void BuildTranslitTable() {
    for (std::size_t b = 0; b < TranslitTable.size(); ++b)
        TranslitTable[b].assign(1, static_cast<char>(b));
    for (const TMapEntry& entry : TranslitMap)
        TranslitTable[entry.Letter] = entry.Latin;
}

std::string Transliterate(std::string_view text) {
    TWaitCursor wait;
    std::string result;
    result.reserve(text.size());
    for (const char c : text)
        result += TranslitTable[static_cast<unsigned char>(c)];
    return result;
}

} // namespace vorn
