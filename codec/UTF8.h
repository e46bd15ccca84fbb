// UTF-8 text decoded into Windows-1251, the 8-bit text the window shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// One sequence length of UTF-8 (RFC 2279: one to six bytes, shortest form only).
struct TUTF8Form {
    std::uint8_t LeadMask;
    std::uint8_t LeadValue;
    std::uint32_t ValueMask;
    std::uint32_t LeastValue; // anything below is an overlong form
};

// Tried in this order; row k - 1 describes sequences of k bytes.
inline constexpr std::array<TUTF8Form, 6> UTF8Forms = {{
    {0x80, 0x00, 0x7F, 0x0},
    {0xE0, 0xC0, 0x7FF, 0x80},
    {0xF0, 0xE0, 0xFFFF, 0x800},
    {0xF8, 0xF0, 0x1FFFFF, 0x10000},
    {0xFC, 0xF8, 0x3FFFFFF, 0x200000},
    {0xFE, 0xFC, 0x7FFFFFFF, 0x4000000},
}};

struct TUTF8Char {
    char16_t Char;
    std::size_t Length; // bytes used, 1 to 6
};

// The one sequence at the start of bytes; nothing when it is malformed, overlong or cut off.
// A value above 0xFFFF has no 16-bit character and decodes to "?".
std::optional<TUTF8Char> DecodeUTF8Char(std::string_view bytes);

// What a text holds of UTF-8: its well-formed sequences of two bytes or more, those among them
// that are Russian letters (U+0410 to U+044F, Ё and ё), and the bytes from 80 up that begin no
// well-formed sequence and lie inside none.
struct TUTF8Count {
    std::size_t Sequences = 0;
    std::size_t Russian = 0;
    std::size_t Stray = 0;
    bool operator==(const TUTF8Count&) const = default;
};
TUTF8Count CountUTF8(std::string_view text);

// True when the text reads as UTF-8: its multi-byte sequences outnumber its stray 8-bit bytes.
// Vorn-R and Windows-1251 text holds a few sequences by chance (a small letter before "ё" in
// Vorn-R is one) among many more stray bytes; UTF-8 with a few damaged bytes holds the reverse.
bool ReadsAsUTF8(std::string_view text);

// The whole text in Windows-1251, whatever the system's ANSI code page; each byte that begins
// no valid sequence becomes one "?". Never fails.
std::string DecodeUTF8(std::string_view text);
// The same into out (which must not hold text), reusing its room: for callers that decode many
// texts or blocks.
void DecodeUTF8(std::string_view text, std::string& out);

} // namespace vorn
