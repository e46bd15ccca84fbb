// vorn correct-headers: the header corrector with its settings on the command line, on pipes and
// files, keeping a Unix file's LF line ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixtures.h"
#include "VornRun.h"
#include "codec/Encodings.h"

namespace vorn::test {
namespace {

// The header block of an outgoing message, its lines joined by the given line end.
std::string Message(const std::string& charset, const std::string& body, const char* eol,
                    const std::vector<std::string>& added = {}) {
    std::string text = "Mime-Version: 1.0";
    text += eol;
    text += "Content-Type: text/plain; charset=" + charset + eol;
    text += "Subject: test";
    text += eol;
    for (const std::string& line : added)
        text += line + eol;
    return text + eol + body + eol;
}

struct TCorrectCase {
    const char* Name;
    std::vector<std::string> Options;
    std::string Input;
    std::string Output;
};

// The sentence without its line end, as the body's one line.
const std::string kBodyWin = kSentenceWin.substr(0, kSentenceWin.size() - 1);

TEST(CorrectHeaders, ChoosesTheCharsetAndAddsTheHeadersAsTheSettingsSay) {
    const std::string koi = Win2KOI(kBodyWin);
    const std::string info = "X-Vorn-Plugin-Info: v2.0.46";
    const TCorrectCase kCases[] = {
        {"the analyser finds Vorn-R",
         {},
         Message("iso-8859-1", koi, "\n"),
         Message("koi8-r", koi, "\n", {info})},
        {"the analyser finds Windows-1251, CR LF kept",
         {},
         Message("iso-8859-1", kBodyWin, "\r\n"),
         Message("windows-1251", kBodyWin, "\r\n", {info})},
        {"the user's choice wins over the analyser",
         {"--charset", "windows-1251"},
         Message("iso-8859-1", koi, "\n"),
         Message("windows-1251", koi, "\n", {info})},
        {"no analyser: the default",
         {"--no-analyze", "--default", "windows-1251"},
         Message("iso-8859-1", koi, "\n"),
         Message("windows-1251", koi, "\n", {info})},
        {"no analyser, no default given: koi8-r",
         {"--no-analyze"},
         Message("iso-8859-1", kBodyWin, "\n"),
         Message("koi8-r", kBodyWin, "\n", {info})},
        // the charset stays, yet custom headers bring the information header, in their order
        {"custom headers on a message already labelled",
         {"--header", "X-A: 1", "--header", "X-B:"},
         Message("us-ascii", "plain", "\n"),
         Message("us-ascii", "plain", "\n", {info, "X-A: 1", "X-B: "})},
        {"nothing to change and no custom headers: the message as it came",
         {},
         Message("us-ascii", "plain", "\n"),
         Message("us-ascii", "plain", "\n")},
        {"--crlf: line ends as the plug-in writes them",
         {"--crlf"},
         Message("iso-8859-1", koi, "\n"),
         Message("koi8-r", koi, "\r\n", {info})},
    };
    TScratchDir dir;
    for (const TCorrectCase& c : kCases) {
        std::vector<std::string> args = {"correct-headers"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TVornRun piped = RunVorn(args, c.Input);
        EXPECT_EQ(piped.Status, 0) << c.Name << ": " << piped.Err;
        EXPECT_EQ(piped.Out, c.Output) << c.Name << ", pipe";
        args.push_back(dir.Write("message.eml", c.Input));
        const TVornRun file = RunVorn(args);
        EXPECT_EQ(file.Status, 0) << c.Name << ": " << file.Err;
        EXPECT_EQ(file.Out, c.Output) << c.Name << ", file";
    }
    // the pipe was kept in a temporary file, which is gone again
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"message.eml"});
}

TEST(CorrectHeaders, InPlaceCorrectsEachFile) {
    TScratchDir dir;
    const std::string koi = Win2KOI(kBodyWin);
    const std::string first = dir.Write("1.eml", Message("iso-8859-1", koi, "\n"));
    const std::string second = dir.Write("2.eml", Message("iso-8859-1", kBodyWin, "\n"));
    const TVornRun run =
        RunVorn({"correct-headers", "-i", "--header", "X-Filter: vorn", first, second});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFile(first),
              Message("koi8-r", koi, "\n", {"X-Vorn-Plugin-Info: v2.0.46", "X-Filter: vorn"}));
    EXPECT_EQ(ReadFile(second), Message("windows-1251", kBodyWin, "\n",
                                        {"X-Vorn-Plugin-Info: v2.0.46", "X-Filter: vorn"}));
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"1.eml", "2.eml"}));
}

} // namespace
} // namespace vorn::test
