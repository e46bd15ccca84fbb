/*
 * Pins down how MIME headers are found, unfolded, classified and given a new charset name, mostly
 * through tables of input and expected result. The first tests take the steps one at a time:
 * matching a header line, searching a block, joining continuation lines, reading the type and the
 * boundary, replacing the name in one line. The later ones run whole messages, which are changed
 * in place: a text message on its own Content-Type line, a multipart one only on those of its
 * parts. SetMessageCharset leaves an unsuitable message as it was without raising, while
 * RewriteMessageCharset raises EParseError for it, also before any change.
 */
#include "mime/MimeParse.h"

#include "mime/ParseUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Runs op and returns the message of the EParseError it raises; fails the test otherwise.
template <typename Op> std::string ParseErrorOf(Op op) {
    // EParseError has to be caught before std::exception, or the general handler would take it as
    // well and every expected error would count as a failure.
    try {
        op();
    } catch (const EParseError& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not an EParseError: " << e.what();
        return {};
    }
    // Reached only when op returned normally. The empty string returned next also fails the
    // caller's comparison with the expected message.
    ADD_FAILURE() << "nothing raised";
    return {};
}

// The name is trimmed, then unquoted, then compared as a whole without regard to case. The second
// row goes from blanks, quotes and a tab down to koi8-r, while "koi8-" and "windows-1251x" are
// Other because a prefix is not enough. An empty name counts as US-ASCII, which is also the MIME
// default for text without a charset.
TEST(CharsetCode, MapsNamesToCodes) {
    struct Case {
        const char* name;
        TMimeCharset code;
    };
    const Case cases[] = {
        {"KOI8-R", TMimeCharset::Koi8R},
        {"  \"koi8-r\"\t", TMimeCharset::Koi8R},
        {"koi8-r", TMimeCharset::Koi8R},
        {"UTF-8", TMimeCharset::Other},
        {"utf-8", TMimeCharset::Other},
        {"", TMimeCharset::UsAscii},
        {"\"\"", TMimeCharset::UsAscii}, // empty after unquoting
        {"US-ASCII", TMimeCharset::UsAscii},
        {"ISO-8859-1", TMimeCharset::Iso8859_1},
        {"Windows-1251", TMimeCharset::Windows1251},
        {"koi8-r*ru", TMimeCharset::Other}, // no language suffix
        {"koi8-", TMimeCharset::Other},
        {"windows-1251x", TMimeCharset::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharsetCode(c.name), c.code) << "[" << c.name << "]";
}

// The name must start in the first column and the colon must follow it at once. In "Content-Types:
// x" the first 12 characters match, but the next one is "s" and not a colon, so the line is
// refused.
TEST(IsHeaderLine, NameDirectlyFollowedByColonInAnyCase) {
    struct Case {
        const char* line;
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {"MIME-Version: 1.0", "Mime-Version", true},
        {"mime-version:1.0", "Mime-Version", true},
        {"Content-Type: text/plain", "content-type", true},
        {"Content-Type:", "Content-Type", true},
        {"Content-Type : text/plain", "Content-Type", false}, // blank before the colon
        {" Content-Type: text/plain", "Content-Type", false}, // a continuation line
        {"X-Content-Type: text/plain", "Content-Type", false},
        {"Content-Type", "Content-Type", false},
        {"Content-Types: x", "Content-Type", false},
        {"", "Content-Type", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsHeaderLine(c.line, c.name), c.expected) << "[" << c.line << "]";
}

// Without an empty line the result is the number of lines, so it can always serve as the exclusive
// end of the header block. An empty message and one that starts with an empty line both give 0.
TEST(HeaderBlockEnd, IndexOfFirstEmptyLine) {
    struct Case {
        TLines message;
        std::size_t expected;
    };
    const Case cases[] = {
        {{}, 0},
        {{"", "Subject: x"}, 0},
        {{"Subject: x", "To: y"}, 2},             // no empty line
        {{"Subject: x", " ", "", "body", ""}, 2}, // a line of blanks is not empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeaderBlockEnd(c.message), c.expected);
}

TEST(FindHeader, SearchesUpToTheFirstEmptyLine) {
    const TLines message = {
        "Subject: x",                  // 0
        "Content-Type: text/plain;",   // 1
        " Content-Type: continuation", // 2
        "X-Other: y",                  // 3
        "",                            // 4
        "Content-Type: in the body",   // 5
    };
    struct Case {
        std::size_t start;
        const char* name;
        std::ptrdiff_t expected;
    };
    const Case cases[] = {
        {0, "content-type", 1},   {1, "Content-Type", 1},
        {2, "Content-Type", -1}, // continuation lines never match; the empty line ends it
        {0, "Mime-Version", -1},  {5, "Content-Type", 5},
        {6, "Content-Type", -1}, // past the last line
        {60, "Content-Type", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindHeader(message, c.start, c.name), c.expected) << c.start << " " << c.name;
    EXPECT_EQ(FindHeader({}, 0, "Content-Type"), -1);
    // With no empty line the search runs through to the last line.
    EXPECT_EQ(FindHeader({"To: a", "Content-Type: text/plain"}, 0, "Content-Type"), 1);
}

TEST(UnfoldHeader, AppendsContinuationLinesUnchanged) {
    const TLines message = {
        "Content-Type: multipart/mixed;", // 0
        "\tboundary=\"b\";",              // 1
        "  x=1",                          // 2
        "To: a",                          // 3
        "Subject: s",                     // 4
        " ",                              // 5: blanks only still continue
        "",                               // 6
        " body",                          // 7
    };
    struct Case {
        std::size_t index;
        const char* expected;
    };
    const Case cases[] = {
        {0, "Content-Type: multipart/mixed;\tboundary=\"b\";  x=1"},
        {3, "To: a"},
        {4, "Subject: s "},
        {7, " body"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnfoldHeader(message, c.index), c.expected);
}

// Only the first colon separates, so "a=b:c" survives whole. Without a colon the entire text is
// the value. Trimming removes CR, LF and tabs as well as blanks, which is how the folded row comes
// out as "folded".
TEST(HeaderValue, AfterFirstColonTrimmed) {
    struct Case {
        const char* header;
        const char* expected;
    };
    const Case cases[] = {
        {"Content-Type:  text/plain; a=b:c \t", "text/plain; a=b:c"},
        {"Subject:", ""},
        {"  no colon here ", "no colon here"},
        {"X:\r\n\tfolded\r\n", "folded"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeaderValue(c.header), c.expected);
}

// The letter case of the type and of the parameter name does not matter. Multipart needs a
// boundary parameter; otherwise "text/" is looked for anywhere in the value, so type=text/html
// makes a multipart/related header count as Text. The last row has "text/" before the colon only,
// and the name is not searched.
TEST(ContentTypeKind, ClassifiesOrRaises) {
    struct Case {
        const char* header;
        bool valid;
        // Not looked at when valid is false.
        TContentKind kind;
    };
    const Case cases[] = {
        {"Content-Type: text/plain; charset=iso-8859-1", true, TContentKind::Text},
        {"Content-Type: TEXT/HTML", true, TContentKind::Text},
        {"Content-Type: multipart/mixed; boundary=\"x\"", true, TContentKind::Multipart},
        {"Content-Type: Multipart/Alternative;\tBOUNDARY=x", true, TContentKind::Multipart},
        // multipart without a boundary falls back to looking for text/
        {"Content-Type: multipart/related; type=text/html", true, TContentKind::Text},
        {"Content-Type: multipart/mixed", false, {}},
        {"Content-Type: image/png", false, {}},
        {"Content-Type: message/rfc822", false, {}},
        {"Content-Type:", false, {}},
        {"text/: only in the name", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        if (c.valid)
            EXPECT_EQ(ContentTypeKind(c.header), c.kind);
        else
            EXPECT_EQ(ParseErrorOf([&] { ContentTypeKind(c.header); }), "Unknown Content-Type");
    }
}

// The boundary is everything after the equals sign to the end of the header, trimmed and then
// freed of one outer pair of quotes. For "b1"; x="y" the first and the last quote go and the inner
// ones stay. Trimming comes before unquoting, so blanks inside the quotes are kept. A value that
// ends up empty raises the same error as a missing parameter.
TEST(ContentTypeBoundary, RestOfHeaderUnquotedOrRaises) {
    struct Case {
        const char* header;
        const char* expected; // nullptr: "Invalid boundary value"
    };
    const Case cases[] = {
        {"Content-Type: multipart/mixed; boundary=\"=_abc\"", "=_abc"},
        {"Content-Type: multipart/mixed; BOUNDARY=simple", "simple"},
        {"Content-Type: multipart/mixed;\tBoundary=\" in side \"  ", " in side "},
        // later parameters become part of the boundary
        {"Content-Type: multipart/mixed; boundary=b1; type=x", "b1; type=x"},
        {"Content-Type: multipart/mixed; boundary=\"b1\"; x=\"y\"", "b1\"; x=\"y"},
        {"Content-Type: multipart/mixed; boundary=\"\"", nullptr},
        {"Content-Type: multipart/mixed; boundary=  ", nullptr},
        {"Content-Type: multipart/mixed", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        if (c.expected)
            EXPECT_EQ(ContentTypeBoundary(c.header), c.expected);
        else
            EXPECT_EQ(ParseErrorOf([&] { ContentTypeBoundary(c.header); }),
                      "Invalid boundary value");
    }
}

// Both searches are case-sensitive, so CHARSET= or ISO-8859-1 leaves the line alone. The name is
// replaced where it first occurs, which need not be in the parameter: x-iso-8859-1 changes
// although the charset is us-ascii. Only the name itself is exchanged, so quotes around it and
// later parameters stay.
TEST(ReplaceCharset, FirstIsoNameWhenLineHasCharsetParameter) {
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"Content-Type: text/plain; charset=iso-8859-1",
         "Content-Type: text/plain; charset=koi8-r"},
        {"Content-Type: text/plain; charset=\"iso-8859-1\"; format=flowed",
         "Content-Type: text/plain; charset=\"koi8-r\"; format=flowed"},
        {"Content-Type: text/plain; CHARSET=iso-8859-1",
         "Content-Type: text/plain; CHARSET=iso-8859-1"},
        {"Content-Type: text/plain; charset=ISO-8859-1",
         "Content-Type: text/plain; charset=ISO-8859-1"},
        {"Content-Type: text/plain; charset=us-ascii",
         "Content-Type: text/plain; charset=us-ascii"},
        {"Content-Type: text/plain", "Content-Type: text/plain"},
        // the two searches are independent of each other
        {"Content-Type: x-iso-8859-1; charset=us-ascii",
         "Content-Type: x-koi8-r; charset=us-ascii"},
        {"charset=iso-8859-1 iso-8859-1", "charset=koi8-r iso-8859-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceCharset(c.line, "koi8-r"), c.expected);
}

struct MessageCase {
    const char* what;
    TLines input;
    const char* charset;
    TLines expected; // empty: the message stays as it was
};

void CheckMessageCases(const std::vector<MessageCase>& cases) {
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The call changes its argument, so it works on a copy and c.input stays available for
        // comparison.
        TLines message = c.input;
        SetMessageCharset(message, c.charset);
        EXPECT_EQ(message, c.expected.empty() ? c.input : c.expected);
    }
}

// Both MIME-Version and Content-Type must stand before the first empty line, in either order, and
// the type must count as text. The edit is then confined to the one line that starts with
// Content-Type, so a charset on its continuation line stays. The target name is trimmed, unquoted
// and put in lower case before it is written: "KOI8-R" with quotes and blanks around it becomes
// koi8-r. The rows with an empty expectation show that a message failing a condition is kept
// without an exception.
TEST(SetMessageCharset, TextMessages) {
    const std::vector<MessageCase> cases = {
        {"plain text",
         {"MIME-Version: 1.0", "Content-Type: text/plain; charset=iso-8859-1", "",
          "body iso-8859-1"},
         "koi8-r",
         {"MIME-Version: 1.0", "Content-Type: text/plain; charset=koi8-r", "", "body iso-8859-1"}},
        {"quoted value keeps its quotes",
         {"Mime-Version: 1.0", "Content-Type: text/plain; charset=\"iso-8859-1\"", ""},
         "windows-1251",
         {"Mime-Version: 1.0", "Content-Type: text/plain; charset=\"windows-1251\"", ""}},
        {"header names in lower case",
         {"mime-version: 1.0", "content-type: text/html; charset=iso-8859-1"},
         "koi8-r",
         {"mime-version: 1.0", "content-type: text/html; charset=koi8-r"}},
        {"target name with blanks, quotes and capitals",
         {"MIME-Version: 1.0", "Content-Type: text/plain; charset=iso-8859-1", ""},
         "  \"KOI8-R\" ",
         {"MIME-Version: 1.0", "Content-Type: text/plain; charset=koi8-r", ""}},
        {"Content-Type before MIME-Version",
         {"Content-Type: text/plain; charset=iso-8859-1", "MIME-Version: 1.0", ""},
         "koi8-r",
         {"Content-Type: text/plain; charset=koi8-r", "MIME-Version: 1.0", ""}},
        {"no MIME-Version",
         {"Subject: x", "Content-Type: text/plain; charset=iso-8859-1", "", "b"},
         "koi8-r",
         {}},
        {"MIME-Version only after the empty line",
         {"Content-Type: text/plain; charset=iso-8859-1", "", "MIME-Version: 1.0"},
         "koi8-r",
         {}},
        {"no Content-Type",
         {"MIME-Version: 1.0", "", "Content-Type: text/plain; charset=iso-8859-1"},
         "koi8-r",
         {}},
        {"blank before the colon",
         {"MIME-Version: 1.0", "Content-Type : text/plain; charset=iso-8859-1", ""},
         "koi8-r",
         {}},
        {"charset name in capitals",
         {"MIME-Version: 1.0", "Content-Type: text/plain; charset=ISO-8859-1", ""},
         "koi8-r",
         {}},
        {"parameter name in capitals",
         {"MIME-Version: 1.0", "Content-Type: text/plain; CHARSET=iso-8859-1", ""},
         "koi8-r",
         {}},
        {"us-ascii",
         {"MIME-Version: 1.0", "Content-Type: text/plain; charset=us-ascii", ""},
         "koi8-r",
         {}},
        {"no charset parameter is added",
         {"MIME-Version: 1.0", "Content-Type: text/plain", ""},
         "koi8-r",
         {}},
        {"charset on a continuation line",
         {"MIME-Version: 1.0", "Content-Type: text/plain;", " charset=iso-8859-1", ""},
         "koi8-r",
         {}},
        {"image",
         {"MIME-Version: 1.0", "Content-Type: image/gif; charset=iso-8859-1", ""},
         "koi8-r",
         {}},
        {"attached message",
         {"MIME-Version: 1.0", "Content-Type: message/rfc822; charset=iso-8859-1", ""},
         "koi8-r",
         {}},
        {"empty message", {}, "koi8-r", {}},
        {"only an empty line", {""}, "koi8-r", {}},
    };
    CheckMessageCases(cases);
}

// Only lines equal to "--" plus the boundary of the top header start a part, and the closing line
// ends the walk. The walk knows one boundary: in the nested case the inner multipart's own header
// is renamed, but the parts behind --inner are not. A part's type plays no role, so an image part
// is renamed where a message that is itself an image would be left alone.
TEST(SetMessageCharset, MultipartMessages) {
    const TLines twoParts = {
        "MIME-Version: 1.0",
        "Content-Type: multipart/mixed; charset=iso-8859-1;",
        "\tboundary=\"==b\"",
        "",
        "preamble",
        "--==b",
        "Content-Type: text/plain; charset=iso-8859-1",
        "",
        "first",
        "--==b",
        "Content-Transfer-Encoding: 8bit",
        "content-type: text/html;",
        " charset=\"iso-8859-1\"",
        "",
        "second",
        "--==b--",
        "--==b",
        "Content-Type: text/plain; charset=iso-8859-1",
        "",
        "epilogue",
    };
    TLines twoPartsRewritten = twoParts;
    twoPartsRewritten[6] = "Content-Type: text/plain; charset=koi8-r";
    // The second part's name stands on its Content-Type line, so only the unrecognised delimiter
    // keeps it.
    TLines withTrailingBlank = twoParts;
    withTrailingBlank[9] = "--==b ";
    withTrailingBlank[11] = "content-type: text/html; charset=\"iso-8859-1\"";
    TLines trailingBlankRewritten = withTrailingBlank;
    trailingBlankRewritten[6] = "Content-Type: text/plain; charset=koi8-r";

    const std::vector<MessageCase> cases = {
        {"charset on a part's continuation line is left", twoParts, "koi8-r", twoPartsRewritten},
        {"delimiter with a trailing blank", withTrailingBlank, "koi8-r", trailingBlankRewritten},
        {"two parts, both rewritten, top line not",
         {"MIME-Version: 1.0",
          "Content-Type: multipart/alternative; charset=iso-8859-1; boundary=b", "", "--b",
          "Content-Type: text/plain; charset=iso-8859-1", "", "one", "--b",
          "Content-Type: text/html; charset=\"iso-8859-1\"", "", "two", "--b--", "--b",
          "Content-Type: text/plain; charset=iso-8859-1", "", "after the closing line"},
         "windows-1251",
         {"MIME-Version: 1.0",
          "Content-Type: multipart/alternative; charset=iso-8859-1; boundary=b", "", "--b",
          "Content-Type: text/plain; charset=windows-1251", "", "one", "--b",
          "Content-Type: text/html; charset=\"windows-1251\"", "", "two", "--b--", "--b",
          "Content-Type: text/plain; charset=iso-8859-1", "", "after the closing line"}},
        {"part type is not classified",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=b", "", "--b",
          "Content-Type: image/png; charset=iso-8859-1", "", "x", "--b--"},
         "koi8-r",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=b", "", "--b",
          "Content-Type: image/png; charset=koi8-r", "", "x", "--b--"}},
        {"nested multipart: inner parts keep their names",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=outer", "", "--outer",
          "Content-Type: multipart/alternative; boundary=inner; charset=iso-8859-1", "", "--inner",
          "Content-Type: text/plain; charset=iso-8859-1", "", "x", "--inner--", "--outer--"},
         "koi8-r",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=outer", "", "--outer",
          "Content-Type: multipart/alternative; boundary=inner; charset=koi8-r", "", "--inner",
          "Content-Type: text/plain; charset=iso-8859-1", "", "x", "--inner--", "--outer--"}},
        {"delimiter in another letter case",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=b", "", "--B",
          "Content-Type: text/plain; charset=iso-8859-1", "", "x", "--B--"},
         "koi8-r",
         {}},
        {"boundary followed by another parameter",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=b; x=y", "", "--b",
          "Content-Type: text/plain; charset=iso-8859-1", "", "x", "--b--"},
         "koi8-r",
         {}},
        {"empty quoted boundary",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"\"", "", "--",
          "Content-Type: text/plain; charset=iso-8859-1", "", "x", "----"},
         "koi8-r",
         {}},
        {"multipart without a boundary",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed", "", "--b",
          "Content-Type: text/plain; charset=iso-8859-1", "", "x", "--b--"},
         "koi8-r",
         {}},
        {"the last line is never examined",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=b", "", "--b",
          "Content-Type: text/plain; charset=iso-8859-1"},
         "koi8-r",
         {}},
        {"a part's search may reach the last line",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=b", "", "--b", "X-A: 1",
          "Content-Type: text/plain; charset=iso-8859-1"},
         "koi8-r",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=b", "", "--b", "X-A: 1",
          "Content-Type: text/plain; charset=koi8-r"}},
        {"delimiter on the last line",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=b", "", "x",
          "Content-Type: text/plain; charset=iso-8859-1", "--b"},
         "koi8-r",
         {}},
        // a walk from the first or the second line would take line 1 for a delimiter
        {"the walk starts at the third line",
         {"Mime-Version: 1.0", "--b",
          "Content-Type: multipart/mixed; charset=iso-8859-1; boundary=b", "",
          "Content-Type: text/plain; charset=iso-8859-1", "x"},
         "koi8-r",
         {}},
        {"runs of delimiters without empty lines",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=b", "", "--b", "--b", "--b",
          "--b", "Content-Type: text/plain; charset=iso-8859-1", "x"},
         "koi8-r",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=b", "", "--b", "--b", "--b",
          "--b", "Content-Type: text/plain; charset=koi8-r", "x"}},
        // the line after a delimiter starts the part's search, even when it is the closing line
        {"closing line straight after a delimiter",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=b", "", "--b", "--b--",
          "Content-Type: text/plain; charset=iso-8859-1", "x"},
         "koi8-r",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=b", "", "--b", "--b--",
          "Content-Type: text/plain; charset=koi8-r", "x"}},
        {"a part without Content-Type, then one with it",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=b", "", "--b", "--b", "--b",
          "X-A: 1", "", "--b", "Content-Type: text/plain; charset=iso-8859-1", "", "y"},
         "koi8-r",
         {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=b", "", "--b", "--b", "--b",
          "X-A: 1", "", "--b", "Content-Type: text/plain; charset=koi8-r", "", "y"}},
    };
    CheckMessageCases(cases);
}

TEST(RewritePartCharsets, LineAfterTypeLineIsSkipped) {
    // A delimiter straight after a part's Content-Type line is not seen, so the part behind it
    // keeps its name.
    TLines message = {"x",   "y",
                      "--b", "Content-Type: text/plain; charset=iso-8859-1",
                      "--b", "Content-Type: text/plain; charset=iso-8859-1",
                      "",    "z"};
    RewritePartCharsets(message, "b", "koi8-r");
    EXPECT_EQ(message[3], "Content-Type: text/plain; charset=koi8-r");
    EXPECT_EQ(message[5], "Content-Type: text/plain; charset=iso-8859-1");
}

// The checks run in a fixed order: MIME-Version, then Content-Type, then its kind, then the
// boundary. The first row has a usable Content-Type line and still fails on the missing
// MIME-Version. The last row passes as multipart because a boundary parameter is present, and
// fails only when its empty value is read; otherwise the plain "--" line would match as a
// delimiter.
TEST(RewriteMessageCharset, RaisesParseErrorsBeforeChangingAnything) {
    struct Case {
        TLines message;
        const char* error;
    };
    const Case cases[] = {
        {{"Content-Type: text/plain; charset=iso-8859-1", ""}, "Not a MIME message"},
        {{"", "MIME-Version: 1.0"}, "Not a MIME message"},
        {{}, "Not a MIME message"},
        {{"MIME-Version: 1.0", "Content-Type : text/plain", ""}, "No Content-Type found"},
        {{"MIME-Version: 1.0", "Content-Type: image/png; charset=iso-8859-1"},
         "Unknown Content-Type"},
        {{"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"\"", "", "--",
          "Content-Type: text/plain; charset=iso-8859-1", "", "----"},
         "Invalid boundary value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        TLines message = c.message;
        EXPECT_EQ(ParseErrorOf([&] { RewriteMessageCharset(message, "koi8-r"); }), c.error);
        // The message must be intact after the exception, so a caller can drop the error and go on
        // with the text as it came.
        EXPECT_EQ(message, c.message);
    }
}

} // namespace
} // namespace vorn
