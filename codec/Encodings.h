// The Vorn-R and Windows-1251 code tables and the whole-text conversions between them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

using TCodeTable = std::array<std::uint8_t, 256>;

// Filled once by BuildCodeTables at module start-up, read-only afterwards.
extern TCodeTable Win2KOITable;
extern TCodeTable KOI2WinTable;

void BuildCodeTables();

// A new text of the same length, each byte b replaced by table[b]; shows the wait cursor.
std::string RecodeText(std::string_view text, const TCodeTable& table);
std::string Win2KOI(std::string_view text);
std::string KOI2Win(std::string_view text);

} // namespace vorn
