// vorn convert: translators 3 and 4 on pipes and files, and UTF-8 for a terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Fixtures.h"
#include "VornRun.h"
#include "codec/Encodings.h"

namespace vorn::test {
namespace {

// One run of the command with Input on standard input. A status of 0 and an empty standard error
// are expected of every row, so they are not fields.
struct TConvertCase {
    const char* Name;
    std::vector<std::string> Args;
    std::string Input;
    std::string Output;
};

TEST(Convert, GivesEachConversionOnAPipe) {
    // Without --from the source is the other of the two Cyrillic charsets. With --crlf a CR, an LF
    // and a CR LF each count as one line end, but LF followed by CR counts as two, so "\n\r" gives
    // two blank lines. A last line without an end gets one, while empty input has no line and
    // stays empty.
    const TConvertCase kCases[] = {
        {"koi8-r to windows-1251, LF kept",
         {"convert", "--to", "windows-1251"},
         kPrivetKoi + "\n" + kPrivetKoi + "\n",
         kPrivetWin + "\n" + kPrivetWin + "\n"},
        {"windows-1251 to koi8-r, CR LF and a last line without end kept",
         {"convert", "--to", "koi8-r"},
         kPrivetWin + "\r\n" + kPrivetWin,
         kPrivetKoi + "\r\n" + kPrivetKoi},
        // exactly what translators 3 and 4 write: every line end CR LF, the last one added
        {"--crlf",
         {"convert", "--to", "windows-1251", "--crlf"},
         "a\nb\rc\r\nd",
         "a\r\nb\r\nc\r\nd\r\n"},
        {"--crlf on a blank line and a lone CR at the end",
         {"convert", "--to", "koi8-r", "--crlf"},
         "\n\r",
         "\r\n\r\n"},
        {"--crlf on nothing", {"convert", "--to", "koi8-r", "--crlf"}, "", ""},
        {"koi8-r to utf-8",
         {"convert", "--to", "utf-8", "--from", "koi8-r"},
         kPrivetKoi + "\n",
         kPrivetUtf8 + "\n"},
        // the euro sign, the one unassigned byte, NUL and ASCII
        {"windows-1251 to utf-8",
         {"convert", "--to", "utf-8", "--from", "windows-1251"},
         "\x88\x98\x00Z"s,
         "\xE2\x82\xAC\xEF\xBF\xBD\x00Z"s},
        {"charset names in capitals",
         {"convert", "--to", "WINDOWS-1251", "--from", "KOI8-R"},
         kPrivetKoi,
         kPrivetWin},
        {"the same charset twice passes every byte",
         {"convert", "--to", "koi8-r", "--from", "koi8-r"},
         AllBytes(),
         AllBytes()},
    };
    for (const TConvertCase& c : kCases) {
        const TVornRun run = RunVorn(c.Args, c.Input);
        EXPECT_EQ(run.Status, 0) << c.Name << ": " << run.Err;
        EXPECT_EQ(run.Out, c.Output) << c.Name;
        EXPECT_EQ(run.Err, "") << c.Name;
    }
}

// The way back can restore the input only if the two code tables are exact inverses, with no two
// bytes sharing a target. The first result is also compared with KOI2Win, since a pair of wrong
// tables that undo each other would pass the round trip alone.
TEST(Convert, EveryByteGoesThroughTheCodeTablesAndBack) {
    const std::string bytes = AllBytes() + AllBytes();
    const TVornRun there = RunVorn({"convert", "--to", "windows-1251"}, bytes);
    ASSERT_EQ(there.Status, 0) << there.Err;
    EXPECT_EQ(there.Out, KOI2Win(bytes));
    const TVornRun back = RunVorn({"convert", "--to", "koi8-r"}, there.Out);
    ASSERT_EQ(back.Status, 0) << back.Err;
    EXPECT_EQ(back.Out, bytes);
}

TEST(Convert, LargeInputComesOutWhole) {
    // Several blocks of the streaming conversion, with a CR LF split across a block boundary
    // somewhere among them.
    std::string text;
    while (text.size() < (std::size_t{3} << 20))
        text += kPrivetKoi + " line\r\n" + kPrivetKoi + "\n";
    // Built one character at a time and without blocks, so it does not depend on where the command
    // splits its input. An LF after a CR is kept and a lone LF gains a CR: "a\r\nb\n" becomes
    // "a\r\nb\r\n". The text has no lone CR and ends with a line end, so those two rules are not
    // needed here.
    std::string expected;
    for (const char c : KOI2Win(text))
        if (c == '\n' && !expected.empty() && expected.back() == '\r')
            expected += '\n';
        else if (c == '\n')
            expected += "\r\n";
        else
            expected += c;
    const TVornRun run = RunVorn({"convert", "--to", "windows-1251", "--crlf"}, text);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(run.Out == expected) << "sizes " << run.Out.size() << " and " << expected.size();
}

TEST(Convert, ALargeFileComesOutWholeNamedOrAsStandardInput) {
    // Many read blocks, and a size that is no multiple of anything.
    std::string text;
    while (text.size() < (std::size_t{20} << 20))
        text += AllBytes() + kPrivetKoi;
    text += "\xC1";
    TScratchDir dir;
    const std::string path = dir.Write("large.txt", text);
    const std::string expected = KOI2Win(text);
    // The same file is given once by name and once as standard input, and both must yield the same
    // bytes, since a regular file can be read differently from a pipe.
    const TVornRun named = RunVorn({"convert", "--to", "windows-1251", path});
    ASSERT_EQ(named.Status, 0) << named.Err;
    EXPECT_TRUE(named.Out == expected) << named.Out.size() << " bytes";
    const TVornRun redirected = RunVornFrom({"convert", "--to", "windows-1251"}, path);
    ASSERT_EQ(redirected.Status, 0) << redirected.Err;
    EXPECT_TRUE(redirected.Out == expected) << redirected.Out.size() << " bytes";
}

TEST(Convert, AFileCutShortWhileItIsReadEndsTheOutputWhereTheFileNowEnds) {
    // A mail client compacting a folder truncates the file that a script is reading. The
    // command is held up writing its first output, the file is emptied, then the output drained.
    std::string text;
    while (text.size() < (std::size_t{20} << 20))
        text += AllBytes() + kPrivetKoi;
    TScratchDir dir;
    const std::string path = dir.Write("folder.mbox", text);
    const std::string errPath = dir.Path() + "/err";
    const std::string command = std::string("'") + VORN_COMMAND + "' convert --to windows-1251 '" +
                                path + "' 2>'" + errPath + "'";
    // The output comes through a pipe that this test does not drain yet. It is far smaller than
    // the 20 MiB of output, so the command blocks in a write with most of its work undone.
    std::FILE* output = popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    std::string out(1, '\0');
    // Getting one byte proves that the command has opened the file and begun converting, so the
    // truncation below falls in the middle of its reading. That byte is already in out, and the
    // loop appends the rest.
    ASSERT_EQ(std::fread(out.data(), 1, 1, output), 1u);
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    char block[65536];
    while (const std::size_t n = std::fread(block, 1, sizeof block, output))
        out.append(block, n);
    const int status = pclose(output);
    // Touching a memory mapping beyond the new end of its file raises SIGBUS. Should the shell
    // outlive the command, it turns the signal into a nonzero exit status, which the next check
    // catches.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(errPath);
    EXPECT_EQ(ReadFile(errPath), "");
    // A full-length output would mean that the file was read before it was cut, and the test would
    // have shown nothing.
    EXPECT_LT(out.size(), text.size());
    // The conversion maps one byte to one byte, so n bytes of output must equal the first n bytes
    // of the text converted. Zeros or stale bytes in place of the lost part would fail here.
    EXPECT_TRUE(out == KOI2Win(text.substr(0, out.size()))) << out.size() << " bytes";
}

// The missing file stands in the middle to show that the command goes on to the next one and
// reports the failure through its status at the end. Outputs follow each other with nothing
// between them: the "2" comes right after the first file's own line feed, and the second file
// gains no line end.
TEST(Convert, SeveralFilesGoOutInTurnAndAMissingOneIsNamed) {
    TScratchDir dir;
    const std::string first = dir.Write("first.txt", kPrivetKoi + "\n");
    const std::string second = dir.Write("second.txt", "2" + kPrivetKoi);
    const std::string missing = dir.Path() + "/missing.txt";
    const TVornRun run = RunVorn({"convert", "--to", "windows-1251", first, missing, second});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, kPrivetWin + "\n2" + kPrivetWin);
    EXPECT_NE(run.Err.find(missing), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find(first), std::string::npos) << run.Err;
}

} // namespace
} // namespace vorn::test
