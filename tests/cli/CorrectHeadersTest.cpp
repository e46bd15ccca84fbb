// vorn correct-headers: the header corrector with its settings on the command line, on pipes and
// files, keeping every line end as it came.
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

// "Voilà une lettre écrite en français, à bientôt, chère amie." in iso-8859-1.
const std::string kFrench =
    "Voil\xE0 une lettre \xE9\x63rite en fran\xE7\x61is, \xE0 bient\xF4t, ch\xE8re amie.";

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
        // Mail in another language keeps its label, with the analyser or without it; the
        // user's choice still wins.
        {"French keeps iso-8859-1",
         {},
         Message("iso-8859-1", kFrench, "\n"),
         Message("iso-8859-1", kFrench, "\n")},
        {"French keeps iso-8859-1 without the analyser",
         {"--no-analyze", "--header", "X-A: 1"},
         Message("iso-8859-1", kFrench, "\n"),
         Message("iso-8859-1", kFrench, "\n", {info, "X-A: 1"})},
        {"French under the user's choice",
         {"--charset", "koi8-r"},
         Message("iso-8859-1", kFrench, "\n"),
         Message("koi8-r", kFrench, "\n", {info})},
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

// A body in UTF-8 is labelled utf-8 where the mailer wrote iso-8859-1: a Cyrillic label would
// make every reader show it as garbage. Mail in Vorn-R and Windows-1251 is labelled as before.
TEST(CorrectHeaders, LabelsUTF8TextUTF8) {
    const std::string info = "X-Vorn-Plugin-Info: v2.0.46";
    const std::string russian =
        "Добрый день! Высылаю документы по договору, посмотрите, пожалуйста.";
    const std::string oneWord = "Please find the contract attached, see the Приложение section.";
    const std::string french = "Voilà une lettre écrite en français, à bientôt.";
    // "её" in Vorn-R is two bytes that make one UTF-8 sequence by chance.
    const std::string koiHer = Win2KOI(kBodyWin + " \xE5\xB8");
    // Longer than the analyser looks: one of the two is cut inside a letter's two bytes.
    std::string longEven;
    for (int i = 0; i < 200; ++i)
        longEven += russian + "\n";
    const std::string longOdd = "x" + longEven;
    const std::string multipart =
        "Mime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
        "--b\nContent-Type: text/plain; charset=%s\n\n" +
        russian + "\n--b\nContent-Type: text/plain; charset=us-ascii\n\nhi\n--b--\n";
    const auto multi = [&](const std::string& charset) {
        std::string text = multipart;
        return text.replace(text.find("%s"), 2, charset);
    };
    const auto multiInfo = [&](const std::string& charset) {
        std::string text = multi(charset);
        return text.insert(text.find("\n\n") + 1, info + "\n");
    };
    const TCorrectCase kCases[] = {
        {"Russian",
         {},
         Message("iso-8859-1", russian, "\n"),
         Message("utf-8", russian, "\n", {info})},
        {"one Russian word in English",
         {},
         Message("iso-8859-1", oneWord, "\r\n"),
         Message("utf-8", oneWord, "\r\n", {info})},
        {"French", {}, Message("iso-8859-1", french, "\n"), Message("utf-8", french, "\n", {info})},
        {"without the analyser",
         {"--no-analyze", "--default", "koi8-r"},
         Message("iso-8859-1", russian, "\n"),
         Message("utf-8", russian, "\n", {info})},
        {"cut at an even byte",
         {},
         Message("iso-8859-1", longEven, "\n"),
         Message("utf-8", longEven, "\n", {info})},
        {"cut at an odd byte",
         {},
         Message("iso-8859-1", longOdd, "\n"),
         Message("utf-8", longOdd, "\n", {info})},
        {"a part of a multipart message", {}, multi("iso-8859-1"), multiInfo("utf-8")},
        {"already labelled koi8-r: the label stays",
         {},
         Message("koi8-r", russian, "\n"),
         Message("koi8-r", russian, "\n")},
        {"the user's choice still wins",
         {"--charset", "windows-1251"},
         Message("iso-8859-1", russian, "\n"),
         Message("windows-1251", russian, "\n", {info})},
        {"Windows-1251",
         {},
         Message("iso-8859-1", kBodyWin, "\n"),
         Message("windows-1251", kBodyWin, "\n", {info})},
        {"Vorn-R holding a sequence by chance",
         {},
         Message("iso-8859-1", koiHer, "\n"),
         Message("koi8-r", koiHer, "\n", {info})},
    };
    for (const TCorrectCase& c : kCases) {
        std::vector<std::string> args = {"correct-headers"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TVornRun run = RunVorn(args, c.Input);
        EXPECT_EQ(run.Status, 0) << c.Name << ": " << run.Err;
        EXPECT_EQ(run.Out, c.Output) << c.Name;
    }
}

TEST(CorrectHeaders, KeepsEveryByteOfTheBodyAsItCame) {
    const std::string info = "X-Vorn-Plugin-Info: v2.0.46";
    // Line ends of every kind, NUL and every other byte in the body; the header block's own
    // line end is what the added header takes.
    const std::string body = "a\r\nlone\rcr\n\n" + AllBytes() + "\r\r\n\n\rend";
    const struct {
        const char* Name;
        const char* Eol;
    } kCases[] = {{"an LF message", "\n"}, {"a CR LF message", "\r\n"}};
    for (const auto& c : kCases) {
        const TVornRun run =
            RunVorn({"correct-headers", "--charset", "koi8-r"}, Message("iso-8859-1", body, c.Eol));
        EXPECT_EQ(run.Status, 0) << c.Name << run.Err;
        EXPECT_EQ(run.Out, Message("koi8-r", body, c.Eol, {info})) << c.Name;
    }
    // A message of headers only whose last line has no line end gets one before the added
    // header.
    const TVornRun bare = RunVorn({"correct-headers", "--header", "X-A: 1"}, "Subject: s");
    EXPECT_EQ(bare.Status, 0) << bare.Err;
    EXPECT_EQ(bare.Out, "Subject: s\r\n" + info + "\r\nX-A: 1\r\n");
}

// A multipart message whose second part's Content-Type line is longer than the corrector holds:
// it finds out only after the first megabyte and more.
std::string MessageItCannotCorrect() {
    std::string text = "Mime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
                       "--b\nContent-Type: text/plain; charset=iso-8859-1\n\n";
    for (int i = 0; i < 20000; ++i)
        text += std::string(79, 'y') + "\n";
    return text +
           "--b\nContent-Type: text/plain; charset=iso-8859-1; x=" + std::string(1200000, 'z') +
           "\n\nhi\n--b--\n";
}

TEST(CorrectHeaders, AMessageItCannotFinishPassesOnNothingOfIt) {
    TScratchDir dir;
    const std::string bad = dir.Write("bad.eml", MessageItCannotCorrect());
    const std::string good = dir.Write("good.eml", Message("iso-8859-1", "plain", "\n"));
    const TVornRun piped = RunVorn({"correct-headers", "--charset", "koi8-r"}, ReadFile(bad));
    EXPECT_EQ(piped.Status, 1);
    EXPECT_EQ(piped.Out.size(), 0u);
    EXPECT_EQ(piped.Err, "vorn: -: A Content-Type line of the message is too long\n");
    // The files after it are still corrected, and only they reach the output.
    const TVornRun files = RunVorn({"correct-headers", "--charset", "koi8-r", bad, good});
    EXPECT_EQ(files.Status, 1);
    EXPECT_EQ(files.Out, Message("koi8-r", "plain", "\n", {"X-Vorn-Plugin-Info: v2.0.46"}));
    EXPECT_EQ(files.Err, "vorn: " + bad + ": A Content-Type line of the message is too long\n");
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
