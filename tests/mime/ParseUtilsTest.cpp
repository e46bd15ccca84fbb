/*
 * Pins down the byte rules of four small text helpers that the MIME tests lean on. Unquoting and
 * searching are table-driven: a row flows from the value list through GetParam into one
 * comparison, and its Name serves both as the test's suffix and as its printed form. Raising and
 * lower-casing need just one plain test each. No state is shared, so the tests can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <string>

#include "mime/ParseUtils.h"

namespace vorn {
namespace {

// Input and Expected are std::string so that a row can hold a NUL byte. GoogleTest finds PrintTo
// by argument lookup and prints the name instead of raw bytes. Names must be unique and made of
// letters, digits or underscores.
struct TUnquoteCase {
    const char* Name;
    std::string Input;
    std::string Expected;
    friend void PrintTo(const TUnquoteCase& row, std::ostream* os) { *os << row.Name; }
};

class UnquoteCases : public ::testing::TestWithParam<TUnquoteCase> {};

// Trimming comes first, then one quote goes from each end independently, so a lone opening or
// closing quote is removed too. Three quotes lose the outer two and leave one.
TEST_P(UnquoteCases, StripsBlanksThenQuotes) {
    EXPECT_EQ(Unquote(GetParam().Input), GetParam().Expected);
}

// The explicit length 8 keeps the NUL and the blank after it in the row; without it the string
// would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    ParseUtils, UnquoteCases,
    ::testing::Values(TUnquoteCase{"Empty", "", ""}, TUnquoteCase{"BareValue", "koi8-r", "koi8-r"},
                      TUnquoteCase{"SpacesOutsideQuotes", "  \"koi8-r\"  ", "koi8-r"},
                      TUnquoteCase{"SpacesInsideQuotesStay", "\" koi8-r \"", " koi8-r "},
                      TUnquoteCase{"OnlyOpeningQuote", " \"koi8-r", "koi8-r"},
                      TUnquoteCase{"OnlyClosingQuote", "koi8-r\" ", "koi8-r"},
                      TUnquoteCase{"TwoQuotes", "\"\"", ""},
                      TUnquoteCase{"ThreeQuotes", "\"\"\"", "\""},
                      // One byte after trimming is never unquoted.
                      TUnquoteCase{"SingleQuote", "\"", "\""},
                      TUnquoteCase{"SingleQuoteInBlanks", " \t\"\r\n", "\""},
                      TUnquoteCase{"InnerQuotesStay", "a\"b\"c", "a\"b\"c"},
                      TUnquoteCase{"BlanksAndControlsOnly", std::string(" \t\r\n\x01\x1F\0 ", 8),
                                   ""},
                      TUnquoteCase{"ControlsAreTrimmed", "\x01\x1F\"x\"\x0B", "x"},
                      // DEL and bytes from 128 are not blanks.
                      TUnquoteCase{"DelIsNotBlank", "\"x\"\x7F", "x\"\x7F"},
                      TUnquoteCase{"HighBytesAreNotBlank", "\xA0\"\xC0\"\xA0", "\xA0\"\xC0\"\xA0"}),
    [](const auto& row) { return std::string(row.param.Name); });

// Start and Expected count bytes from 1, which leaves 0 free to mean "not found".
struct TPosFromCase {
    const char* Name;
    std::string Sub;
    std::string Text;
    std::size_t Start;
    std::size_t Expected;
    friend void PrintTo(const TPosFromCase& row, std::ostream* os) { *os << row.Name; }
};

class PosFromCases : public ::testing::TestWithParam<TPosFromCase> {};

// The result counts from the beginning of Text, not from Start: searching "=?koi8-r?Q?" from 3
// skips the mark at 2 and gives 9.
TEST_P(PosFromCases, FindsFirstOccurrenceAtOrAfterStart) {
    const TPosFromCase& c = GetParam();
    EXPECT_EQ(PosFrom(c.Sub, c.Text, c.Start), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    ParseUtils, PosFromCases,
    ::testing::Values(TPosFromCase{"OnlyMatchBeforeStart", "?", "=?koi8-r", 3, 0},
                      TPosFromCase{"StartOnTheMatch", "?", "=?koi8-r", 2, 2},
                      TPosFromCase{"NextMatchAfterStart", "?", "=?koi8-r?Q?", 3, 9},
                      TPosFromCase{"FromTheFirstByte", "?=", "a?=b?=", 1, 2},
                      TPosFromCase{"MatchAtTheLastByte", "c", "abc", 3, 3},
                      TPosFromCase{"StartJustBeyondTheEnd", "c", "abc", 4, 0},
                      TPosFromCase{"StartFarBeyondTheEnd", "a", "abc", 100, 0},
                      TPosFromCase{"SubLongerThanTheRest", "bcd", "abcd", 3, 0},
                      TPosFromCase{"CaseSensitive", "Q", "=?koi8-r?q?", 1, 0},
                      TPosFromCase{"EmptyText", "a", "", 1, 0},
                      TPosFromCase{"CyrillicBytes", "\xC0", "ab\xC0\xE0\xC0", 4, 5}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST(ParseUtils, RaiseParseErrorCarriesTheMessage) {
    try {
        RaiseParseError("Unexpected end of header");
        // Without this line a plain return would pass, because the only check sits in the handler.
        FAIL() << "RaiseParseError returned";
    } catch (const EParseError& e) {
        EXPECT_STREQ(e.what(), "Unexpected end of header");
    }
}

TEST(ParseUtils, LowerCaseFoldsAsciiOnly) {
    // The bytes @ [ ` { sit directly beside the letter ranges, so a range that is off by one shows
    // up here.
    EXPECT_EQ(LowerCaseAscii("Content-TYPE: Text/Plain; @[`{"), "content-type: text/plain; @[`{");
    // Cyrillic capitals in both code pages stay as they are.
    EXPECT_EQ(LowerCaseAscii("\xC0\xDF\xE1\xFF"), "\xC0\xDF\xE1\xFF");
}

} // namespace
} // namespace vorn
