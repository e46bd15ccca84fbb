/*
 * Checks the two recodings against a table derived here from the alphabets, not from the tables
 * under test. ExpectedWin2KOI lays one letter order over the other and adds the swaps; the first
 * two tests compare each byte with it, alone and within a longer text. The later tests need no
 * such model: they check that the directions undo each other and that fixed inputs give fixed
 * bytes. BuildCodeTables must have run before the tests start.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "codec/Encodings.h"
#include "tests/codec/Bytes.h"

namespace vorn {
namespace {

using test::Bytes;

// The small letters in each code page's own byte order: Windows-1251 from E0, Vorn-R from C0.
// Capitals sit 0x20 lower in Windows-1251 and 0x20 higher in Vorn-R.
constexpr std::u16string_view kWinSmallLetters = u"абвгдежзийклмнопрстуфхцчшщъыьэюя";
constexpr std::u16string_view kKOISmallLetters = u"юабцдефгхийклмнопярстужвьызшэщчъ";

struct TSwap {
    int Win;
    int KOI;
};
// Ё, ё, © and ° sit at different bytes in the two code pages; the bytes they land on go back.
constexpr TSwap kSwaps[] = {{0xA8, 0xB3}, {0xB8, 0xA3}, {0xA9, 0xBF}, {0xB0, 0x9C}};

// What each Windows-1251 byte should become: the same letter in Vorn-R, else the byte itself.
TCodeTable ExpectedWin2KOI() {
    TCodeTable table{};
    for (std::size_t b = 0; b < table.size(); ++b)
        table[b] = static_cast<std::uint8_t>(b);
    for (std::size_t i = 0; i < kWinSmallLetters.size(); ++i) {
        // A letter's index in each string is its offset in that code page. For а, i is 0 and k is
        // 1, so E0 becomes C1 and the capital at C0 becomes E1. Both strings must hold the same 32
        // letters, or k is no position.
        const std::size_t k = kKOISmallLetters.find(kWinSmallLetters[i]);
        table[0xE0 + i] = static_cast<std::uint8_t>(0xC0 + k);
        table[0xC0 + i] = static_cast<std::uint8_t>(0xE0 + k);
    }
    // Writing both directions, A8 to B3 and B3 to A8, keeps the table a permutation, without which
    // no round trip could restore every byte.
    for (const TSwap& swap : kSwaps) {
        table[static_cast<std::size_t>(swap.Win)] = static_cast<std::uint8_t>(swap.KOI);
        table[static_cast<std::size_t>(swap.KOI)] = static_cast<std::uint8_t>(swap.Win);
    }
    return table;
}

std::string AllBytes() {
    std::string text;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b)
        text += static_cast<char>(b);
    return text;
}

TEST(Encodings, EveryWindows1251ByteBecomesTheSameCharacterInVornR) {
    const TCodeTable expected = ExpectedWin2KOI();
    for (std::size_t b = 0; b < 256; ++b) {
        const std::string win(1, static_cast<char>(b));
        const std::string koi(1, static_cast<char>(expected[b]));
        EXPECT_EQ(Win2KOI(win), koi) << "Windows-1251 byte " << std::hex << b;
        // As expected is a permutation, this reaches each Vorn-R byte too. The unary plus makes
        // the byte an int, so it prints as a number, not a character.
        EXPECT_EQ(KOI2Win(koi), win) << "Vorn-R byte " << std::hex << +expected[b];
    }
}

TEST(Encodings, WholeTextOfAllBytesIsRecodedPositionByPosition) {
    const TCodeTable expected = ExpectedWin2KOI();
    const std::string all = AllBytes();
    const std::string koi = Win2KOI(all);
    // A wrong size ends the test here, before the loop indexes koi up to 255.
    ASSERT_EQ(koi.size(), 256u);
    for (std::size_t b = 0; b < 256; ++b)
        EXPECT_EQ(static_cast<unsigned char>(koi[b]), expected[b]) << "position " << b;
}

TEST(Encodings, TablesAreInversePermutations) {
    for (std::size_t b = 0; b < 256; ++b) {
        EXPECT_EQ(KOI2WinTable[Win2KOITable[b]], b) << b;
        EXPECT_EQ(Win2KOITable[KOI2WinTable[b]], b) << b;
    }
}

TEST(Encodings, RoundTripsGiveBackEveryText) {
    const std::string all = AllBytes();
    EXPECT_EQ(KOI2Win(Win2KOI(all)), all);
    EXPECT_EQ(Win2KOI(KOI2Win(all)), all);
    const std::string mixed = "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xB3\xB8\xA3\xA9\xBF\xB0\x9C\r\n";
    EXPECT_EQ(KOI2Win(Win2KOI(mixed)), mixed);
    EXPECT_EQ(Win2KOI(KOI2Win(mixed)), mixed);
}

struct TRecodeCase {
    const char* Name;
    // Rows hold the function, not its result: gtest builds the parameters before the global SetUp
    // fills the code tables.
    std::string (*Convert)(std::string_view);
    std::string Input;
    std::string Expected;
    // gtest finds this by argument-dependent lookup and prints the name in place of the row's raw
    // bytes.
    friend void PrintTo(const TRecodeCase& row, std::ostream* os) { *os << row.Name; }
};

std::string Win2KOITwice(std::string_view text) {
    return Win2KOI(Win2KOI(text));
}

class RecodeExamples : public ::testing::TestWithParam<TRecodeCase> {};

TEST_P(RecodeExamples, GivesThePublishedBytes) {
    const TRecodeCase& c = GetParam();
    EXPECT_EQ(c.Convert(c.Input), c.Expected);
}

// Each row's Name becomes part of a test name, so it must be unique and free of blanks and
// punctuation. Texts with an embedded \0 give their length, since a string made from the bare
// literal would stop there.
INSTANTIATE_TEST_SUITE_P(
    Encodings, RecodeExamples,
    ::testing::Values(
        TRecodeCase{"EmptyWin2KOI", Win2KOI, "", ""}, TRecodeCase{"EmptyKOI2Win", KOI2Win, "", ""},
        // Привет
        TRecodeCase{"PrivetToVornR", Win2KOI, Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}),
                    Bytes({0xF0, 0xD2, 0xC9, 0xD7, 0xC5, 0xD4})},
        TRecodeCase{"PrivetToWindows1251", KOI2Win, Bytes({0xF0, 0xD2, 0xC9, 0xD7, 0xC5, 0xD4}),
                    Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2})},
        // А becomes E1, which read again as Windows-1251 is б.
        TRecodeCase{"DoubleWin2KOIIsNotIdentity", Win2KOITwice, Bytes({0xC0}), Bytes({0xC2})},
        // The tables are not symmetric in the letter range.
        TRecodeCase{"CapitalAToVornR", Win2KOI, Bytes({0xC0}), Bytes({0xE1})},
        TRecodeCase{"VornRSmallJuToWindows1251", KOI2Win, Bytes({0xC0}), Bytes({0xFE})},
        // Ukrainian і is displaced by Vorn-R Ё and comes back.
        TRecodeCase{"UkrainianIToVornR", Win2KOI, Bytes({0xB3}), Bytes({0xA8})},
        TRecodeCase{"UkrainianIBack", KOI2Win, Bytes({0xA8}), Bytes({0xB3})},
        TRecodeCase{"YoToVornR", Win2KOI, Bytes({0xA8, 0xB8}), Bytes({0xB3, 0xA3})},
        TRecodeCase{"DjeStaysWin2KOI", Win2KOI, Bytes({0x80}), Bytes({0x80})},
        TRecodeCase{"DjeStaysKOI2Win", KOI2Win, Bytes({0x80}), Bytes({0x80})},
        TRecodeCase{"AsciiAndLineEndsStayWin2KOI", Win2KOI,
                    std::string("Line 1\r\nLine 2\rx\n\0\x01\x7F", 20),
                    std::string("Line 1\r\nLine 2\rx\n\0\x01\x7F", 20)},
        TRecodeCase{"AsciiAndLineEndsStayKOI2Win", KOI2Win,
                    std::string("Subject: test\r\n\0\t~", 19),
                    std::string("Subject: test\r\n\0\t~", 19)}),
    [](const auto& row) { return std::string(row.param.Name); });

} // namespace
} // namespace vorn
