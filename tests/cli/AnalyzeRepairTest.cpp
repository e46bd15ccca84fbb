// vorn analyze and vorn repair: the analyser's verdict as text and JSON, and the repair of
// "Apply", on pipes and on files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "VornRun.h"
#include "analysis/Damage.h"
#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"

namespace vorn::test {
namespace {

// стол in Windows-1251: only the Windows-1251 reading scores.
const std::string kStolWin = "\xF1\xF2\xEE\xEB";

// The damage model's confidence in a text as the command prints it.
std::string ConfidenceOf(const std::string& text) {
    char number[16];
    // The expected figure comes from the same damage model the command is held to, so these tests
    // check how it is printed, with two decimals, and do not pin its value.
    std::snprintf(number, sizeof number, "%.2f", JudgeDamage(text).Confidence);
    return number;
}

TEST(Analyze, ShowsTheFourSharesAndTheVerdictWithTheDialogsLabels) {
    const TVornRun run = RunVorn({"analyze"}, kStolWin);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "-: Windows-1251\n"
                       "  Vorn-R                       0.00 %\n"
                       "  Windows-1251               100.00 %\n"
                       "  Win1251->Vorn (Vorn)         0.00 %\n"
                       "  Vorn -> Win1251 (Win1251)    0.00 %\n"
                       "  charset: windows-1251, undamaged (confidence " +
                           ConfidenceOf(kStolWin) + ")\n");
    // Only the first line is compared here: it carries the verdict, and "no clear verdict" is
    // still a success with status 0.
    const TVornRun none = RunVorn({"analyze"}, "no Cyrillic here");
    EXPECT_EQ(none.Status, 0);
    EXPECT_EQ(none.Out.substr(0, none.Out.find('\n')), "-: no clear verdict");
    // Nor can a message's own words reach the terminal as control characters.
    const TVornRun label =
        RunVorn({"analyze"}, "Content-Type: text/plain; charset=\"koi8\x1B]0;x\x07-r\"\n\nhi\n");
    // The expected text has a backslash, an x and two hex digits where the label held the raw
    // bytes 1B and 07; the rest of the label is printed as it came.
    EXPECT_NE(label.Out.find("(charset koi8\\x1B]0;x\\x07-r)"), std::string::npos) << label.Out;
    // A file name cannot begin a line of a report of its own.
    TScratchDir dir;
    // The newline inside the name would otherwise start a line reading "b: Vorn-R", which looks
    // like a verdict on another file. Printed as a backslash and an n, it leaves the whole name on
    // the first line.
    const TVornRun odd = RunVorn({"analyze", dir.Write("a\nb: Vorn-R\t", "no Cyrillic")});
    EXPECT_EQ(odd.Out.substr(0, odd.Out.find('\n')),
              dir.Path() + "/a\\nb: Vorn-R\\t: no clear verdict");
}

TEST(Analyze, JsonGivesOneObjectPerFileAndLine) {
    TScratchDir dir;
    const std::string stol = dir.Write("stol.txt", kStolWin);
    // a name that is no UTF-8 and needs escapes still gives valid JSON
    const std::string odd = dir.Write("a\"b\xFF.txt", "");
    const TVornRun run = RunVorn({"analyze", "--json", stol, odd});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // The quote gets a backslash, and the byte FF, which cannot occur in UTF-8, becomes the code
    // unit DC00 + FF = DCFF.
    const std::string oddJson = dir.Path() + "/a\\\"b\\udcff.txt";
    // The verdict is the index of the winning reading in "shares": 1 points at the 100 of
    // Windows-1251. The empty file has four zero shares, and its verdict 4 lies past the last
    // index, so its label is null.
    EXPECT_EQ(run.Out, "{\"file\":\"" + stol +
                           "\",\"shares\":[0,100,0,0],\"verdict\":1,\"label\":\"Windows-1251\","
                           "\"charset\":\"windows-1251\",\"damage\":[],\"confidence\":" +
                           ConfidenceOf(kStolWin) +
                           ",\"parts\":[{\"place\":\"1\",\"type\":\"text/plain\",\"label\":null,"
                           "\"charset\":\"windows-1251\",\"damage\":[],\"confidence\":" +
                           ConfidenceOf(kStolWin) + "}]}\n{\"file\":\"" + oddJson +
                           "\",\"shares\":[0,0,0,0],\"verdict\":4,\"label\":null,"
                           "\"charset\":\"us-ascii\",\"damage\":[],\"confidence\":1.00,"
                           "\"parts\":[{\"place\":\"1\",\"type\":\"text/plain\",\"label\":null,"
                           "\"charset\":\"us-ascii\",\"damage\":[],\"confidence\":1.00}]}\n");
}

TEST(Analyze, JsonNamesAFileInUtf8AndEachOtherByteAsAnEscapeThatGivesItBack) {
    struct TCase {
        const char* What;
        std::string Name;
        std::string Json; // what "file" holds between its quotes, after the folder
    };
    const TCase kCases[] = {
        {"UTF-8 stays as it is", "\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C\xD0\xBC\xD0\xBE.eml",
         "\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C\xD0\xBC\xD0\xBE.eml"},
        {"bytes of no UTF-8", "bad\xFF\xFE", "bad\\udcff\\udcfe"},
        // é in Latin-1 and in UTF-8 stay two names
        {"Latin-1 e acute", "caf\xE9", "caf\\udce9"},
        {"UTF-8 e acute", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"a sequence cut short at the end", "x\xD0", "x\\udcd0"},
        {"a sequence cut short by ASCII", "\xE2\x82x", "\\udce2\\udc82x"},
        {"an overlong slash", "\xC0\xAF", "\\udcc0\\udcaf"},
        {"a surrogate written in UTF-8", "\xED\xA0\x80", "\\udced\\udca0\\udc80"},
        {"koi8-r letters", kPrivetKoi, "\\udcf0\\udcd2\\udcc9\\udcd7\\udcc5\\udcd4"},
    };
    for (const TCase& c : kCases) {
        TScratchDir dir;
        const std::string path = dir.Write(c.Name, "");
        const TVornRun run = RunVorn({"analyze", "--json", path});
        EXPECT_EQ(run.Status, 0) << c.What << ": " << run.Err;
        // The expected start includes the closing quote and the comma, so a name with anything
        // left over at its end fails as well.
        const std::string expected = "{\"file\":\"" + dir.Path() + "/" + c.Json + "\",";
        EXPECT_EQ(run.Out.substr(0, expected.size()), expected) << c.What;
    }
}

TEST(Analyze, AnMboxIsReportedMessageByMessage) {
    const std::string kFromA = "From a@example.org Thu Dec 24 10:00:00 2026\n";
    const std::string kFromB = "From b@example.org Thu Dec 24 10:05:00 2026\n";
    const std::string koi = Win2KOI(kSentenceWin);
    const std::string first = "Subject: one\n\n" + kSentenceWin;
    const std::string second = "Subject: two\n\n" + koi;
    // Each message is reported as it would be alone, with its number.
    const auto alone = [](const std::string& message, const std::string& name,
                          const std::string& number) {
        // A message given on standard input is reported under the name "-", so the line starts
        // with {"file":"-". That start is replaced by the wanted name and, if a number is given,
        // the "message" field; everything after it must match the report in the mbox byte for
        // byte.
        std::string line = RunVorn({"analyze", "--json"}, message).Out;
        line.replace(0, std::string("{\"file\":\"-\"").size(),
                     "{\"file\":\"" + name + "\"" +
                         (number.empty() ? "" : ",\"message\":" + number));
        return line;
    };
    TScratchDir dir;
    const std::string mbox = dir.Write("mbox", kFromA + first + "\n" + kFromB + second);
    EXPECT_EQ(RunVorn({"analyze", "--json", mbox}).Out,
              alone(first, mbox, "1") + alone(second, mbox, "2"));
    EXPECT_EQ(RunVorn({"analyze", "--json"}, kFromA + first + "\n" + kFromB + second).Out,
              alone(first, "-", "1") + alone(second, "-", "2"));
    // An mbox of one message, as a filter is handed one, is reported as a message alone.
    const std::string one = dir.Write("one", kFromA + second);
    // With an empty number the expected line has no "message" field, although the file does begin
    // with a From line.
    EXPECT_EQ(RunVorn({"analyze", "--json", one}).Out, alone(second, one, ""));
    // A message that begins with no From line is one message, a forwarded envelope line in its
    // body included.
    const std::string forwarded = first + kFromB + second;
    EXPECT_EQ(RunVorn({"analyze", "--json"}, forwarded).Out, alone(forwarded, "-", ""));

    const TVornRun text = RunVorn({"analyze", mbox});
    EXPECT_EQ(text.Status, 0) << text.Err;
    std::string heads;
    // Collects the lines that do not begin with a space, which are the headings of the messages;
    // the indented lines hold the details. Each step goes to the character after the next newline,
    // so the report has to end with one for the loop to reach its end.
    for (std::size_t at = 0; at < text.Out.size(); at = text.Out.find('\n', at) + 1)
        if (text.Out[at] != ' ')
            heads += text.Out.substr(at, text.Out.find('\n', at) + 1 - at);
    EXPECT_EQ(heads, mbox + ": message 1: Windows-1251\n" + mbox + ": message 2: Vorn-R\n")
        << text.Out;
}

TEST(Analyze, EveryPartIsReportedWhenOneLeavesTheMessageUnsure) {
    // Three letters with no label read no way clearly; the French part beside them lends them
    // no Russian company.
    const std::string unsure = "Content-Type: text/plain\n\n\xC0\xC1\xC2\xC3 \xE0\xE1\n";
    // The literal is split after \xE9 because the next letter, e, is a hex digit and would be read
    // as part of the escape.
    const std::string french =
        "Content-Type: text/plain; charset=iso-8859-1\n\nC'est une tr\xE8s belle journ\xE9"
        "e \xE0 la mer, nous sommes all\xE9s nous promener pr\xE8s du phare.\n";
    // Each part brings its own header and ends with a newline, so that the boundary after it
    // stands at the start of a line.
    const auto mixed = [](const std::vector<std::string>& parts) {
        std::string message = "Content-Type: multipart/mixed; boundary=b\n\n";
        for (const std::string& part : parts)
            message += "--b\n" + part;
        return message + "--b--\n";
    };
    // Gives the first line that begins at the found text, without its newline, or an empty string
    // if the text is not in the report.
    const auto lineOf = [](const std::string& report, const std::string& start) {
        const std::size_t at = report.find(start);
        return at == std::string::npos ? std::string()
                                       : report.substr(at, report.find('\n', at) - at);
    };
    const TVornRun both = RunVorn({"analyze"}, mixed({unsure, french}));
    // The unsure part must really be unsure, or the comparison below would say nothing about its
    // effect on the French part.
    ASSERT_NE(lineOf(both.Out, "  1 text/plain").find("not sure"), std::string::npos) << both.Out;
    const std::string alone = lineOf(RunVorn({"analyze"}, mixed({french})).Out, "  1 text/plain");
    // The same French part is number 1 when alone and number 2 here. Dropping the first three
    // characters, "  1", and putting "  2" in their place leaves lines that must be equal.
    EXPECT_EQ(lineOf(both.Out, "  2 text/plain"), "  2" + alone.substr(3)) << both.Out;
}

// Reads the numbers between the brackets of the first "shares" list in a report:
// "shares":[0,100,0,0] gives 0, 100, 0 and 0. The 10 is the length of the searched text up to and
// including the bracket.
std::vector<double> JsonShares(const std::string& line) {
    const std::size_t open = line.find("\"shares\":[");
    const std::size_t close = line.find(']', open);
    std::stringstream list(line.substr(open + 10, close - open - 10));
    std::vector<double> shares;
    for (std::string item; std::getline(list, item, ',');)
        shares.push_back(std::strtod(item.c_str(), nullptr));
    return shares;
}

TEST(Analyze, ALargeTextOfOddLengthScoresAsTheWholeText) {
    std::string text;
    while (text.size() < (std::size_t{1} << 20))
        text += Win2KOI(kSentenceWin) + "\xD3";
    text += "\xD4";
    // The reference is one call of the analyser on the whole text in memory. The command receives
    // the same bytes through standard input, so however it reads them, nothing may be lost or
    // counted twice between two reads.
    const TAnalysisResult expected = AnalyzeText(text);
    const TVornRun run = RunVorn({"analyze", "--json"}, text);
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::vector<double> shares = JsonShares(run.Out);
    ASSERT_EQ(shares.size(), 4u) << run.Out;
    // The shares went through decimal text and back, so the comparison also demands that they are
    // printed with enough digits to restore the double.
    for (std::size_t r = 0; r < 4; ++r)
        EXPECT_DOUBLE_EQ(shares[r], expected.Shares[r]) << "reading " << r;
    EXPECT_NE(run.Out.find("\"verdict\":" + std::to_string(expected.Verdict)), std::string::npos);
}

// One input and what the command must make of it. Output equals Input wherever nothing is
// repaired, and Status 3 marks a text that no reading wins clearly; it is still passed through
// unchanged.
struct TRepairCase {
    const char* Name;
    std::string Input;
    std::string Output;
    int Status;
    const char* Told; // what standard error must say
};

TEST(Repair, RepairsEachStateAndTellsWhatItDid) {
    // The s suffix keeps the zero byte: a plain literal would be taken to end there, and both
    // control bytes would be missing from the test.
    const std::string win = kSentenceWin + "\x00\x01"s;
    const std::string koi = Win2KOI(win);
    // The damaged inputs are made by one conversion too many. Win2KOI(koi) treats koi8-r bytes as
    // Windows-1251, and KOI2Win(win) does the opposite, so the repair must return exactly koi and
    // win. In the French case the a after \xE7 is written \x61, since a plain a would extend the
    // escape.
    const TRepairCase kCases[] = {
        {"Vorn-R", koi, koi, 0, "reads as koi8-r, undamaged; nothing to repair"},
        {"Windows-1251", win, win, 0, "reads as windows-1251, undamaged; nothing to repair"},
        {"Vorn-R converted once more", Win2KOI(koi), koi, 0,
         "undid the damage: koi8-r, read as windows-1251 and written as koi8-r; the text is "
         "written in koi8-r"},
        {"Windows-1251 read as Vorn-R", KOI2Win(win), win, 0,
         "undid the damage: windows-1251, read as koi8-r and written as windows-1251; the text "
         "is written in windows-1251"},
        {"ASCII", "plain ASCII\n", "plain ASCII\n", 0,
         "reads as us-ascii: no 8-bit bytes; nothing to repair"},
        {"no verdict", "\xC0\xC1\xC2\xC3 \xE0\xE1\n", "\xC0\xC1\xC2\xC3 \xE0\xE1\n", 3,
         "warning: no reading wins clearly"},
        {"another language", "Caf\xE9 cr\xE8me \xE0 la fran\xE7\x61ise\n",
         "Caf\xE9 cr\xE8me \xE0 la fran\xE7\x61ise\n", 0,
         "not Cyrillic: Latin letters in windows-1252; nothing to repair"},
    };
    TScratchDir dir;
    for (const TRepairCase& c : kCases) {
        // Standard input, a pipe or a file, is kept in a temporary file; a named file is read
        // twice where it is.
        const TVornRun piped = RunVorn({"repair"}, c.Input);
        const std::string path = dir.Write("message.txt", c.Input);
        const TVornRun file = RunVorn({"repair", path});
        const TVornRun redirected = RunVornFrom({"repair"}, path);
        for (const TVornRun* run : {&piped, &file, &redirected}) {
            const char* how = run == &piped ? "pipe" : run == &file ? "file" : "standard input";
            EXPECT_EQ(run->Status, c.Status) << c.Name << ", " << how;
            // Comparing inside EXPECT_TRUE keeps the raw 8-bit texts out of the failure message,
            // which names the case and the way of input instead.
            EXPECT_TRUE(run->Out == c.Output) << c.Name << ", " << how;
            EXPECT_NE(run->Err.find(c.Told), std::string::npos)
                << c.Name << ", " << how << ": " << run->Err;
        }
        // rfind with position 0 can match only at the very start, so this tests a prefix: "-" for
        // standard input, the path for a named file.
        EXPECT_EQ(piped.Err.rfind("vorn: -: ", 0), 0u) << piped.Err;
        EXPECT_EQ(file.Err.rfind("vorn: " + path + ": ", 0), 0u) << file.Err;
    }
}

TEST(Repair, InPlaceRewritesOnlyWhatItRepairs) {
    TScratchDir dir;
    const std::string koi = Win2KOI(kSentenceWin);
    const std::string damaged = dir.Write("damaged.txt", Win2KOI(koi));
    const std::string fine = dir.Write("fine.txt", koi);
    const std::string unclear = dir.Write("unclear.txt", "\xC0\xC1\xC2\xC3 \xE0\xE1\n");
    // A file that was not rewritten keeps its inode; a replacement has a new one.
    const auto inode = [](const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    // Both numbers are taken before the run, since afterwards the old inode of a replaced file can
    // no longer be looked up by its name.
    const auto fineInode = inode(fine);
    const auto damagedInode = inode(damaged);
    const TVornRun run = RunVorn({"repair", "-i", damaged, fine, unclear});
    // The one unclear file decides the status of the whole run, yet the damaged file before it is
    // still repaired.
    EXPECT_EQ(run.Status, 3) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(ReadFile(damaged), koi);
    EXPECT_EQ(ReadFile(fine), koi);
    EXPECT_EQ(inode(fine), fineInode);
    EXPECT_NE(inode(damaged), damagedInode);
    EXPECT_EQ(ReadFile(unclear), "\xC0\xC1\xC2\xC3 \xE0\xE1\n");
    // The folder holds just the three files it started with, so the replacement left no temporary
    // file behind.
    EXPECT_EQ(ListDir(dir.Path()),
              (std::vector<std::string>{"damaged.txt", "fine.txt", "unclear.txt"}));
}

TEST(Repair, KeepsAPipedMessageWhereNoOneElseCanOpenIt) {
    // The pipe is kept in the temporary folder, which every user of the machine shares: in a
    // file without a name there, readable by its owner only.
    TScratchDir dir;
    const std::string temp = dir.Path() + "/tmp";
    std::filesystem::create_directory(temp);
    std::filesystem::permissions(temp, std::filesystem::perms::all);
    const std::string pidPath = dir.Path() + "/pid";
    // The shell writes its own process number and then exec puts the command in its place under
    // that number, which lets the test find it in /proc. With umask 022 a file created with
    // default rights would be readable by everyone, so narrower rights must come from the command
    // itself.
    const std::string command = "umask 022; echo $$ >'" + pidPath + "'; TMPDIR='" + temp +
                                "' exec '" + VORN_COMMAND + "' repair >/dev/null 2>&1";
    std::FILE* input = popen(command.c_str(), "w");
    ASSERT_NE(input, nullptr);
    // More than the command reads at once, so that some of it reaches the copy.
    std::string message;
    while (message.size() < (std::size_t{3} << 20))
        message += Win2KOI(Win2KOI(kSentenceWin));
    // A pipe holds far less than 3 MiB, so fwrite can return only after the command has begun to
    // read. By then the shell has long written the pid file that is read below.
    ASSERT_EQ(std::fwrite(message.data(), 1, message.size(), input), message.size());
    // Sends what stdio still buffers, but leaves the pipe open: without an end of input the
    // command keeps waiting and its copy stays open.
    std::fflush(input);
    // While the command still waits for the rest of the message, its copy holds the start.
    const std::string pid = ReadFile(pidPath);
    const std::string fds = "/proc/" + pid.substr(0, pid.find('\n')) + "/fd";
    int mode = -1;
    // Looks up to 500 times, 10 ms apart, so about five seconds at most; -1 means that no copy has
    // been seen yet.
    for (int wait = 0; wait < 500 && mode < 0; ++wait) {
        for (const auto& entry : std::filesystem::directory_iterator(fds)) {
            std::error_code error;
            // On Linux the link of an open file without a name still reads as a path in its
            // folder, so the prefix finds it. Descriptors may close between the listing and this
            // call, hence the error code in place of an exception.
            const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
            // stat on the /proc entry reaches the open file itself, even when it has no name. An
            // empty file is passed over, as the copy must already hold part of the message.
            struct stat st {};
            if (!error && target.rfind(temp + "/", 0) == 0 &&
                stat(entry.path().c_str(), &st) == 0 && st.st_size > 0)
                mode = static_cast<int>(st.st_mode & 0777);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Listed before pclose, while the command still holds its copy; a listing taken only
    // afterwards could not tell an unnamed file from one deleted at the end.
    const std::vector<std::string> names = ListDir(temp);
    // Closing the pipe gives the command its end of input, and pclose waits for it to finish. This
    // comes before the ASSERT below so that a failure there does not leave the command running.
    const int status = pclose(input);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_GE(mode, 0) << "no copy of the message seen";
    // The mask 077 picks the rights of the group and of others: 0600 leaves 0, while 0644 would
    // leave 044 and fail.
    EXPECT_EQ(mode & 077, 0) << std::oct << mode;
    EXPECT_TRUE(names.empty()) << names.front();
    EXPECT_TRUE(ListDir(temp).empty());
}

} // namespace
} // namespace vorn::test
