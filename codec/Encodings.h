// The Vorn-R and Windows-1251 code tables and the whole-text conversions between them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/Charsets.h"

namespace vorn {

using TCodeTable = std::array<std::uint8_t, 256>;

// One Windows-1251 byte and the Vorn-R byte of the same character.
struct TCyrillicPair {
    std::uint8_t Win;
    std::uint8_t KOI;
};

// The 32 capitals and 32 small letters in Windows-1251 order; Ё, ё, © and °, which both code
// pages have at other bytes; then the four bytes those four displace. No byte repeats in a column.
inline constexpr std::array<TCyrillicPair, 72> CyrillicPairs = {{
    {0xC0, 0xE1},
    {0xC1, 0xE2},
    {0xC2, 0xF7},
    {0xC3, 0xE7},
    {0xC4, 0xE4},
    {0xC5, 0xE5},
    {0xC6, 0xF6},
    {0xC7, 0xFA},
    {0xC8, 0xE9},
    {0xC9, 0xEA},
    {0xCA, 0xEB},
    {0xCB, 0xEC},
    {0xCC, 0xED},
    {0xCD, 0xEE},
    {0xCE, 0xEF},
    {0xCF, 0xF0},
    {0xD0, 0xF2},
    {0xD1, 0xF3},
    {0xD2, 0xF4},
    {0xD3, 0xF5},
    {0xD4, 0xE6},
    {0xD5, 0xE8},
    {0xD6, 0xE3},
    {0xD7, 0xFE},
    {0xD8, 0xFB},
    {0xD9, 0xFD},
    {0xDA, 0xFF},
    {0xDB, 0xF9},
    {0xDC, 0xF8},
    {0xDD, 0xFC},
    {0xDE, 0xE0},
    {0xDF, 0xF1},

    {0xE0, 0xC1},
    {0xE1, 0xC2},
    {0xE2, 0xD7},
    {0xE3, 0xC7},
    {0xE4, 0xC4},
    {0xE5, 0xC5},
    {0xE6, 0xD6},
    {0xE7, 0xDA},
    {0xE8, 0xC9},
    {0xE9, 0xCA},
    {0xEA, 0xCB},
    {0xEB, 0xCC},
    {0xEC, 0xCD},
    {0xED, 0xCE},
    {0xEE, 0xCF},
    {0xEF, 0xD0},
    {0xF0, 0xD2},
    {0xF1, 0xD3},
    {0xF2, 0xD4},
    {0xF3, 0xD5},
    {0xF4, 0xC6},
    {0xF5, 0xC8},
    {0xF6, 0xC3},
    {0xF7, 0xDE},
    {0xF8, 0xDB},
    {0xF9, 0xDD},
    {0xFA, 0xDF},
    {0xFB, 0xD9},
    {0xFC, 0xD8},
    {0xFD, 0xDC},
    {0xFE, 0xC0},
    {0xFF, 0xD1},

    {0xA8, 0xB3}, // Ё
    {0xB8, 0xA3}, // ё
    {0xA9, 0xBF}, // ©
    {0xB0, 0x9C}, // °
    // Without these the bytes above would have two sources and a round trip would lose them.
    {0xB3, 0xA8},
    {0xA3, 0xB8},
    {0xBF, 0xA9},
    {0x9C, 0xB0},
}};

// Filled once by BuildCodeTables at module start-up, read-only afterwards.
extern TCodeTable Win2KOITable;
extern TCodeTable KOI2WinTable;

void BuildCodeTables();

// The translator between two charsets as its byte table, for code that may run before
// BuildCodeTables: KOI2Win from koi8-r to Windows-1251, Win2KOI back; nothing for any other pair.
// Unlike a decoding and encoding, it maps every byte and is undone byte for byte.
const TCodeTable* TranslatorTable(TCharsetId from, TCharsetId to);

// Each of the n bytes at in replaced by table[b] into out (in == out allowed); no wait cursor, no
// allocation: for callers that convert block by block into a buffer of their own.
void RecodeBuffer(const char* in, char* out, std::size_t n, const TCodeTable& table);

// A new text of the same length, each byte b replaced by table[b]; shows the wait cursor.
std::string RecodeText(std::string_view text, const TCodeTable& table);
std::string Win2KOI(std::string_view text);
std::string KOI2Win(std::string_view text);

} // namespace vorn
