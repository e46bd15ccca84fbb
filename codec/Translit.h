// Russian text rewritten in Latin letters, one Cyrillic letter at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

struct TMapEntry {
    std::uint8_t Letter; // a Windows-1251 letter
    std::string_view Latin;
};

// The 33 capitals, then the 33 small letters, alphabetically with Ё after Е.
extern const std::array<TMapEntry, 66> TranslitMap;

// The text that replaces each byte; filled by BuildTranslitTable at module start-up.
extern std::array<std::string, 256> TranslitTable;

void BuildTranslitTable();

// Every Russian letter of the Windows-1251 text in Latin; other bytes unchanged. Shows the
// wait cursor.
std::string Transliterate(std::string_view text);
// The same into out (which must not hold text), reusing its room: for callers that convert many
// texts or blocks.
void Transliterate(std::string_view text, std::string& out);

} // namespace vorn
