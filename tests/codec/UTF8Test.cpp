/*
 * These table-driven checks cover UTF-8 decoding at two levels. DecodeUTF8Char reads the start of
 * a string and gives one character with the number of bytes it took, or an empty optional when
 * those bytes form no acceptable sequence. DecodeUTF8 turns a whole text into Windows-1251 and has
 * no failure result, so bad bytes and characters without a Windows-1251 code show up as "?".
 * Non-ASCII inputs are spelled as raw bytes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "codec/UTF8.h"
#include "tests/codec/Bytes.h"

namespace vorn {
namespace {

using test::Bytes;

struct TCharCase {
    // Becomes the suffix of the test's name, so it must be unique in its table and hold no spaces
    // or punctuation.
    const char* Name;
    std::string Input;
    std::optional<TUTF8Char> Expected;
    // gtest finds this by argument-dependent lookup and prints the name instead of a dump of the
    // row's bytes.
    friend void PrintTo(const TCharCase& row, std::ostream* os) { *os << row.Name; }
};

class DecodeUTF8CharCases : public ::testing::TestWithParam<TCharCase> {};

TEST_P(DecodeUTF8CharCases, DecodesTheFirstSequenceOnly) {
    const TCharCase& c = GetParam();
    const std::optional<TUTF8Char> got = DecodeUTF8Char(c.Input);
    // Must stop the test on a mismatch: past it, a filled got means Expected is filled too and may
    // be dereferenced below.
    ASSERT_EQ(got.has_value(), c.Expected.has_value());
    if (got) {
        EXPECT_EQ(static_cast<int>(got->Char), static_cast<int>(c.Expected->Char));
        // Length counts the bytes of the first sequence, not of the input: CyrillicPe passes three
        // bytes and expects 2.
        EXPECT_EQ(got->Length, c.Expected->Length);
    }
}

constexpr std::nullopt_t kFails = std::nullopt;

// The overlong rows sit just below the least value their length may carry. C2 80 gives 2 * 64 + 0
// = 0x80 and passes, while C1 BF gives 64 + 63 = 0x7F, which fits one byte, and fails. Likewise E0
// 9F BF would be 0x7FF, one less than the accepted 0x800.
INSTANTIATE_TEST_SUITE_P(
    UTF8, DecodeUTF8CharCases,
    ::testing::Values(
        TCharCase{"Nothing", "", kFails}, TCharCase{"Ascii", "Ab", TUTF8Char{u'A', 1}},
        TCharCase{"Nul", std::string(1, '\0'), TUTF8Char{u'\0', 1}},
        TCharCase{"CyrillicPe", Bytes({0xD0, 0x9F, 0xD1}), TUTF8Char{u'П', 2}},
        TCharCase{"LeastTwoByte", Bytes({0xC2, 0x80}), TUTF8Char{0x80, 2}},
        TCharCase{"Euro", Bytes({0xE2, 0x82, 0xAC}), TUTF8Char{u'€', 3}},
        TCharCase{"LeastThreeByte", Bytes({0xE0, 0xA0, 0x80}), TUTF8Char{0x800, 3}},
        TCharCase{"GreatestThreeByte", Bytes({0xEF, 0xBF, 0xBF}), TUTF8Char{0xFFFF, 3}},
        // Surrogate values are passed on, not refused.
        TCharCase{"Surrogate", Bytes({0xED, 0xA0, 0x80}), TUTF8Char{0xD800, 3}},
        // U+10410: its low 16 bits would read as Cyrillic А.
        TCharCase{"FourByteHasNoSixteenBitChar", Bytes({0xF0, 0x90, 0x90, 0x90}),
                  TUTF8Char{u'?', 4}},
        TCharCase{"FiveByte", Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), TUTF8Char{u'?', 5}},
        TCharCase{"GreatestSixByte", Bytes({0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}),
                  TUTF8Char{u'?', 6}},
        TCharCase{"OverlongNul", Bytes({0xC0, 0x80}), kFails},
        TCharCase{"OverlongDel", Bytes({0xC1, 0xBF}), kFails},
        TCharCase{"OverlongThreeByte", Bytes({0xE0, 0x9F, 0xBF}), kFails},
        TCharCase{"OverlongSixByte", Bytes({0xFC, 0x83, 0xBF, 0xBF, 0xBF, 0xBF}), kFails},
        TCharCase{"CutOff", Bytes({0xE2, 0x82}), kFails},
        TCharCase{"LeadAlone", Bytes({0xD0}), kFails},
        TCharCase{"NoContinuation", Bytes({0xD0, 0x41}), kFails},
        TCharCase{"StrayContinuation", Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}), kFails},
        TCharCase{"FE", Bytes({0xFE, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}), kFails},
        TCharCase{"FF", Bytes({0xFF}), kFails}),
    [](const auto& row) { return std::string(row.param.Name); });

struct TDecodeCase {
    const char* Name;
    std::string Input;
    // Compared byte for byte, so a "?" here stands for a replaced byte or sequence as well as for
    // a literal one.
    std::string Expected; // Windows-1251
    friend void PrintTo(const TDecodeCase& row, std::ostream* os) { *os << row.Name; }
};

class DecodeUTF8Cases : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(DecodeUTF8Cases, GivesWindows1251Text) {
    const TDecodeCase& c = GetParam();
    EXPECT_EQ(DecodeUTF8(c.Input), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    UTF8, DecodeUTF8Cases,
    ::testing::Values(
        TDecodeCase{"Empty", "", ""},
        TDecodeCase{"AsciiUnchanged", "Hello, world!\r\n\tline 2\r~",
                    "Hello, world!\r\n\tline 2\r~"},
        // Привет
        TDecodeCase{"Privet",
                    Bytes({0xD0, 0x9F, 0xD1, 0x80, 0xD0, 0xB8, 0xD0, 0xB2, 0xD0, 0xB5, 0xD1, 0x82}),
                    Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2})},
        TDecodeCase{"Euro", Bytes({0xE2, 0x82, 0xAC}), Bytes({0x88})},
        TDecodeCase{"YoBothCases", Bytes({0xD0, 0x81, 0xD1, 0x91}), Bytes({0xA8, 0xB8})},
        TDecodeCase{"LoneContinuationInTheMiddle", Bytes({'A', 0x80, 0xD0, 0x9F, 'B'}),
                    Bytes({'A', '?', 0xCF, 'B'})},
        // One "?" for E2, whose sequence is cut off, one for 82.
        TDecodeCase{"CutOffAtTheEnd", Bytes({'x', 0xE2, 0x82}), "x??"},
        TDecodeCase{"CutOffBeforeAscii", Bytes({0xE2, 0x82, '!'}),
                    "??"
                    "!"},
        TDecodeCase{"OverlongPair", Bytes({0xC0, 0x80}), "??"},
        TDecodeCase{"FEAndFF", Bytes({0xFE, 0xFF}), "??"},
        TDecodeCase{"NulPasses", std::string("a\0b", 3), std::string("a\0b", 3)},
        // Each sequence beyond 16 bits gives exactly one character.
        TDecodeCase{"BeyondSixteenBits", Bytes({0xF0, 0x9F, 0x98, 0x80, 'o', 'k'}), "?ok"},
        TDecodeCase{"NotInWindows1251", Bytes({0xE4, 0xB8, 0xAD}), "?"}),
    [](const auto& row) { return std::string(row.param.Name); });

} // namespace
} // namespace vorn
