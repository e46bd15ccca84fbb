// The characters of code page Windows-1251, as data: the portable code-page conversion and the
// windows' byte-transparent editor text both read it, whatever the system's own code page is.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace vorn::platform {

// 0x98 is the one byte Windows-1251 leaves unassigned.
inline constexpr char16_t kWindows1251Unassigned = 0xFFFF;

// The characters of the bytes 80 to FF; the bytes below 80 are the same as in ASCII.
inline constexpr std::array<char16_t, 128> kWindows1251UpperHalf = {
    0x0402,
    0x0403,
    0x201A,
    0x0453,
    0x201E,
    0x2026,
    0x2020,
    0x2021, // 80
    0x20AC,
    0x2030,
    0x0409,
    0x2039,
    0x040A,
    0x040C,
    0x040B,
    0x040F, // 88
    0x0452,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014, // 90
    kWindows1251Unassigned,
    0x2122,
    0x0459,
    0x203A,
    0x045A,
    0x045C,
    0x045B,
    0x045F, // 98
    0x00A0,
    0x040E,
    0x045E,
    0x0408,
    0x00A4,
    0x0490,
    0x00A6,
    0x00A7, // A0
    0x0401,
    0x00A9,
    0x0404,
    0x00AB,
    0x00AC,
    0x00AD,
    0x00AE,
    0x0407, // A8
    0x00B0,
    0x00B1,
    0x0406,
    0x0456,
    0x0491,
    0x00B5,
    0x00B6,
    0x00B7, // B0
    0x0451,
    0x2116,
    0x0454,
    0x00BB,
    0x0458,
    0x0405,
    0x0455,
    0x0457, // B8
    0x0410,
    0x0411,
    0x0412,
    0x0413,
    0x0414,
    0x0415,
    0x0416,
    0x0417, // C0
    0x0418,
    0x0419,
    0x041A,
    0x041B,
    0x041C,
    0x041D,
    0x041E,
    0x041F, // C8
    0x0420,
    0x0421,
    0x0422,
    0x0423,
    0x0424,
    0x0425,
    0x0426,
    0x0427, // D0
    0x0428,
    0x0429,
    0x042A,
    0x042B,
    0x042C,
    0x042D,
    0x042E,
    0x042F, // D8
    0x0430,
    0x0431,
    0x0432,
    0x0433,
    0x0434,
    0x0435,
    0x0436,
    0x0437, // E0
    0x0438,
    0x0439,
    0x043A,
    0x043B,
    0x043C,
    0x043D,
    0x043E,
    0x043F, // E8
    0x0440,
    0x0441,
    0x0442,
    0x0443,
    0x0444,
    0x0445,
    0x0446,
    0x0447, // F0
    0x0448,
    0x0449,
    0x044A,
    0x044B,
    0x044C,
    0x044D,
    0x044E,
    0x044F, // F8
};

struct TWindows1251Entry {
    char16_t Char;
    std::uint8_t Byte;
};

inline constexpr std::size_t kWindows1251Assigned = 127;

// The upper half by character, for a binary search.
constexpr std::array<TWindows1251Entry, kWindows1251Assigned> MakeWindows1251Reverse() {
    std::array<TWindows1251Entry, kWindows1251Assigned> table{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < kWindows1251UpperHalf.size(); ++i)
        if (kWindows1251UpperHalf[i] != kWindows1251Unassigned)
            table[n++] = {kWindows1251UpperHalf[i], static_cast<std::uint8_t>(0x80 + i)};
    std::sort(
        table.begin(), table.end(),
        [](const TWindows1251Entry& a, const TWindows1251Entry& b) { return a.Char < b.Char; });
    return table;
}

inline constexpr std::array<TWindows1251Entry, kWindows1251Assigned> kWindows1251Reverse =
    MakeWindows1251Reverse();

constexpr bool Windows1251CharsAreDistinct() {
    for (std::size_t i = 1; i < kWindows1251Reverse.size(); ++i)
        if (kWindows1251Reverse[i - 1].Char == kWindows1251Reverse[i].Char)
            return false;
    return true;
}
static_assert(Windows1251CharsAreDistinct(), "each character has one byte");

// The byte of a character, or -1 when Windows-1251 lacks it.
constexpr int Windows1251Byte(char16_t c) {
    if (c < 0x80)
        return c;
    const auto* found = std::lower_bound(
        kWindows1251Reverse.begin(), kWindows1251Reverse.end(), c,
        [](const TWindows1251Entry& entry, char16_t key) { return entry.Char < key; });
    if (found != kWindows1251Reverse.end() && found->Char == c)
        return found->Byte;
    return -1;
}

} // namespace vorn::platform
