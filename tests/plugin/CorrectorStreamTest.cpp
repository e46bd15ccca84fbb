#include "plugin/Translator.h"

#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"
#include "platform/ModuleInfo_mem.h"
#include "settings/VersionInfo.h"
#include "tests/support/MemoryStreams.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using namespace std::string_literals;

class CorrectorStreamTest : public testing::Test {
protected:
    void SetUp() override {
        platform::modinfo::SetFileVersion(platform::TFileVersion{0x00020000u, 46u});
        ClearVersionText();
    }
    void TearDown() override { ClearVersionText(); }

    static std::string Streamed(const std::string& input, const TCorrectorSettings& settings,
                                std::size_t blockSize) {
        test::TMemorySource source(input);
        test::TMemorySink sink;
        CorrectHeadersStream(source, sink, "K", settings, blockSize);
        return sink.Bytes;
    }

    static std::string Listed(const std::string& input, const TCorrectorSettings& settings) {
        TLines lines = SplitLines(input);
        CorrectHeaderLines(lines, "K", settings);
        return JoinLines(lines);
    }
};

TCorrectorSettings WithCustomHeaders(std::vector<TCustomHeaderDef> headers) {
    TCorrectorSettings settings;
    settings.CustomHeadersDisabled = false;
    settings.CustomHeaders = std::move(headers);
    return settings;
}

struct TWalkCase {
    const char* Name;
    std::string Message;
};

const std::string kTop = "Mime-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n";
const std::string kLatin = "Content-Type: text/plain; charset=iso-8859-1";

// Each row is a turn of the walk through the parts that a line-by-line reading could get wrong.
const TWalkCase kWalkCases[] = {
    {"TwoParts", kTop + "\r\n--b\r\n" + kLatin + "\r\n\r\none\r\n--b\r\n" + kLatin +
                     "\r\n\r\ntwo\r\n--b--\r\n"},
    // The line after a delimiter is searched even when it is the closing line.
    {"ClosingRightAfterDelimiter", kTop + "\r\n--b\r\n--b--\r\n" + kLatin + "\r\n\r\n"},
    // A part header without Content-Type: the walk looks at its lines again and meets a
    // delimiter there, whose own search stops at the same empty line.
    {"DelimiterInsidePartHeader",
     kTop + "\r\n--b\r\nX-A: 1\r\n--b\r\nX-B: 2\r\n\r\n--b\r\n" + kLatin + "\r\n\r\nbody\r\n"},
    // ... and meets the closing line there, which ends the walk.
    {"ClosingInsidePartHeader",
     kTop + "\r\n--b\r\nX-A: 1\r\n--b--\r\nX-B: 2\r\n\r\n--b\r\n" + kLatin + "\r\n\r\nx\r\n"},
    // ... but not a closing line right after a delimiter there.
    {"DelimiterThenClosingInsidePartHeader", kTop +
                                                 "\r\n--b\r\nX-A: 1\r\n--b\r\n--b--\r\n\r\n"
                                                 "--b\r\n" +
                                                 kLatin + "\r\n\r\nx\r\n"},
    // ... while one a line further on ends the walk again.
    {"DelimiterLineThenClosingInsidePartHeader",
     kTop + "\r\n--b\r\nX-A: 1\r\n--b\r\nX-C: 3\r\n--b--\r\n\r\n--b\r\n" + kLatin +
         "\r\n\r\nx\r\n"},
    // A search that finds Content-Type passes over delimiters on its way.
    {"SearchPassesOverDelimiter",
     kTop + "\r\n--b\r\nX-A: 1\r\n--b--\r\n" + kLatin + "\r\n--b\r\n" + kLatin + "\r\n\r\nend\r\n"},
    // The line after a rewritten one is not looked at, even when it is a delimiter.
    {"DelimiterAfterRewrittenLine",
     kTop + "\r\n--b\r\n" + kLatin + "\r\n--b\r\n" + kLatin + "\r\n\r\n"},
    // The last line is never walked, but a search can reach it.
    {"ContentTypeOnTheLastLineAfterDelimiter", kTop + "\r\n--b\r\n" + kLatin},
    {"ContentTypeOnTheLastLineOfASearch", kTop + "\r\n--b\r\nX-A: 1\r\n" + kLatin},
    {"SearchRunsToTheEnd", kTop + "\r\n--b\r\nX-A: 1\r\nX-B: 2"},
    // A delimiter on the second line does not count: the walk begins at the third.
    {"DelimiterOnLineTwo", "Content-Type: multipart/mixed; boundary=b\r\n--b\r\n"
                           "Mime-Version: 1.0\r\n" +
                               kLatin + "\r\n\r\nbody\r\n"},
    {"WalkStartsInHeaderBlock", "Mime-Version: 1.0\r\nContent-Type: multipart/mixed; "
                                "boundary=b\r\n--b\r\n" +
                                    kLatin + "\r\n\r\nbody\r\n"},
    {"EmptyLineRightAfterDelimiter", kTop + "\r\n--b\r\n\r\n" + kLatin + "\r\n--b\r\n\r\n"},
    {"NoCharsetToRewrite", kTop + "\r\n--b\r\nContent-Type: text/plain\r\n\r\nx\r\n"},
    {"LoneLfAndCrLineEnds", "Mime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\r\r"
                            "--b\n" +
                                kLatin + "\r\n\nx\r"},
    {"TextMessage", "Mime-Version: 1.0\r\n" + kLatin + "\r\n\r\nbody"},
    {"ContinuedContentType",
     "Mime-Version: 1.0\r\nContent-Type: multipart/mixed;\r\n\tboundary=\"b\"\r\n\r\n--b\r\n" +
         kLatin + "\r\n\r\n"},
    {"MimeVersionAfterBody", "Content-Type: text/plain; charset=iso-8859-1\r\n\r\n"
                             "Mime-Version: 1.0\r\n"},
    {"EmptyBoundary", "Mime-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"\"\r\n"
                      "\r\n--\r\n" +
                          kLatin + "\r\n"},
    {"Empty", ""},
};

void PrintTo(const TWalkCase& c, std::ostream* os) {
    *os << c.Name;
}

class CorrectorStreamWalk : public CorrectorStreamTest,
                            public testing::WithParamInterface<TWalkCase> {};

TEST_P(CorrectorStreamWalk, GivesTheListOfLinesBytesAtEveryBlockSize) {
    const std::string& message = GetParam().Message;
    // Without custom headers the information header depends on a rewrite anywhere.
    for (const TCorrectorSettings& settings :
         {TCorrectorSettings(), WithCustomHeaders({{"X-A", "1"}})}) {
        const std::string expected = Listed(message, settings);
        for (std::size_t block :
             {std::size_t{1}, std::size_t{2}, std::size_t{7}, kMessageBlockSize})
            EXPECT_EQ(Streamed(message, settings, block), expected) << "block size " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CorrectorStreamWalk, testing::ValuesIn(kWalkCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(CorrectorStreamTest, LineLongerThanTheReaderHoldsPassesThroughWhole) {
    const std::string body(3 * kMessageBlockSize + 5, 'x');
    const std::string message = "Mime-Version: 1.0\r\n" + kLatin + "\r\n\r\n" + body + "\r\nend";
    EXPECT_EQ(Streamed(message, TCorrectorSettings(), kMessageBlockSize),
              Listed(message, TCorrectorSettings()));
}

TEST_F(CorrectorStreamTest, ContentTypeTooLongToHoldIsRefused) {
    const std::string longType = kLatin + "; x=" + std::string(kMessageBlockSize, 'y');
    const std::string messages[] = {
        "Mime-Version: 1.0\r\n" + longType + "\r\n\r\nbody\r\n",
        kTop + "\r\n--b\r\n" + longType + "\r\n\r\nbody\r\n",
    };
    for (const std::string& message : messages)
        EXPECT_THROW(Streamed(message, TCorrectorSettings(), kMessageBlockSize),
                     std::runtime_error);
}

struct TCustomHeaderCase {
    const char* Name;
    TCustomHeaderDef Entry;
    const char* Line; // null: the entry gives no line
};

const TCustomHeaderCase kCustomHeaderCases[] = {
    {"Plain", {"X-Note", "as typed  "}, "X-Note: as typed  "},
    {"EmptyValue", {"X-Note", ""}, "X-Note: "},
    {"CyrillicName", {"X-\xC8\xEC\xFF", "v"}, "X-\xC8\xEC\xFF: v"},
    {"ValueLineEnds", {"X-Note", "a\r\n\r\nb\rc\nd"}, "X-Note: a    b c d"},
    {"EmptyName", {"", "v"}, nullptr},
    {"BlankName", {" \t ", "v"}, nullptr},
    {"NameWithBlank", {"X Note", "v"}, nullptr},
    {"NameWithColon", {"X-Note:", "v"}, nullptr},
    {"NameWithLineEnd", {"X-A\r\n\r\nX-B", "v"}, nullptr},
    {"NameWithNul", {"X-A\0B"s, "v"}, nullptr},
    {"NameWithDelete", {"X-A\x7F", "v"}, nullptr},
};

TEST_F(CorrectorStreamTest, OnlyWellFormedCustomHeaderLinesGoIntoMail) {
    for (const TCustomHeaderCase& c : kCustomHeaderCases) {
        const TLines lines = InfoHeaderLines(WithCustomHeaders({c.Entry, {"X-Last", "1"}}), false);
        TLines expected = {"X-Vorn-Plugin-Info: v2.0.46"};
        if (c.Line)
            expected.push_back(c.Line);
        expected.push_back("X-Last: 1");
        EXPECT_EQ(lines, expected) << c.Name;
    }
}

} // namespace
} // namespace vorn
