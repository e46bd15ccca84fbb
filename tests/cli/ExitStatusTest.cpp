// What the command tells when its standard streams fail it: a closed standard input, a full
// output, a file that cannot be written in place, a name that holds control characters, and a
// terminal's end of file.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Fixtures.h"
#include "VornRun.h"
#include "codec/Encodings.h"

namespace vorn::test {
namespace {

const std::vector<std::vector<std::string>> kEveryCommand = {
    {"convert", "--to", "utf-8", "--from", "koi8-r"},
    {"analyze"},
    {"repair"},
    {"correct-headers"},
    {"decode-headers"},
    {"decode-qp"},
    {"decode-utf8"},
    {"translit"},
};

TEST(ExitStatus, AClosedStandardInputIsAnErrorForEveryCommand) {
    TVornSetup closed;
    closed.Closed = {0};
    for (const auto& args : kEveryCommand) {
        const TVornRun run = RunVornWith(args, closed);
        EXPECT_EQ(run.Status, 1) << args[0];
        EXPECT_EQ(run.Out, "") << args[0];
        EXPECT_EQ(run.Err, "vorn: -: Cannot read the input: Bad file descriptor\n") << args[0];
    }
}

// More than stdio holds back, so that the writes themselves fail.
std::string LargeText() {
    std::string text;
    while (text.size() < (std::size_t{1} << 20))
        text += Win2KOI(kSentenceWin);
    return text;
}

TEST(ExitStatus, AFullOutputIsToldOnceAndEndsTheRun) {
    TScratchDir dir;
    const std::string first = dir.Write("1.txt", LargeText());
    const std::string second = dir.Write("2.txt", LargeText());
    TVornSetup full;
    full.OutputPath = "/dev/full";
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"convert", "--to", "windows-1251", first, second},
                                               {"decode-qp", first, second},
                                               {"correct-headers", first, second}}) {
        const TVornRun run = RunVornWith(args, full);
        EXPECT_EQ(run.Status, 1) << args[0];
        EXPECT_EQ(run.Err,
                  "vorn: " + first + ": Cannot write the output: No space left on device\n")
            << args[0];
    }
    // A small output fails only when it is flushed at the end: also once.
    const TVornRun small = RunVornTo({"decode-qp"}, "a=3Db\n", "/dev/full");
    EXPECT_EQ(small.Status, 1);
    EXPECT_EQ(small.Err, "vorn: -: Cannot write the output: No space left on device\n");
}

TEST(ExitStatus, RepairInPlaceTellsWhatItDidOnlyOnceItIsDone) {
    TScratchDir dir;
    const std::string damaged = Win2KOI(LargeText());
    const std::string path = dir.Write("damaged.txt", damaged);
    // The new file cannot grow past 4 KiB (as on a full disk): the repair fails.
    TVornSetup limited;
    limited.FileSizeLimit = 4096;
    const TVornRun failed = RunVornWith({"repair", "-i", path}, limited);
    EXPECT_EQ(failed.Status, 1);
    EXPECT_EQ(failed.Err.find("undid"), std::string::npos) << failed.Err;
    EXPECT_EQ(failed.Err.rfind("vorn: " + path + ": ", 0), 0u) << failed.Err;
    EXPECT_EQ(ReadFile(path), damaged);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"damaged.txt"});
    // Without the limit it says what it did, after doing it.
    const TVornRun done = RunVorn({"repair", "-i", path});
    EXPECT_EQ(done.Status, 0) << done.Err;
    EXPECT_EQ(done.Err, "vorn: " + path +
                            ": undid the damage: koi8-r, read as windows-1251 and written as "
                            "koi8-r; the text is written in koi8-r\n");
    EXPECT_NE(ReadFile(path), damaged);
}

TEST(ExitStatus, ControlCharactersOfANameAreShownAsEscapes) {
    TScratchDir dir;
    const std::string forged = dir.Path() + "/a\nvorn: b.eml: ok\t\x1b[1m\\";
    const TVornRun run = RunVorn({"decode-qp", forged});
    EXPECT_EQ(run.Status, 1);
    const std::string shown = dir.Path() + "/a\\nvorn: b.eml: ok\\t\\x1B[1m\\\\";
    EXPECT_EQ(run.Err.rfind("vorn: " + shown + ": ", 0), 0u) << run.Err;
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
    // and a header given on the command line
    const TVornRun header = RunVorn({"correct-headers", "--header", "X-A: 1\r\nBcc: x"});
    EXPECT_EQ(header.Status, 2);
    EXPECT_NE(header.Err.find("X-A: 1\\r\\nBcc: x"), std::string::npos) << header.Err;
}

TEST(ExitStatus, ATerminalOnStandardInputEndsAtTheFirstEndOfFile) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    TScratchDir dir;
    const std::string outPath = dir.Path() + "/out";
    for (const char* command : {"decode-qp", "repair", "correct-headers", "decode-headers"}) {
        const pid_t pid = fork();
        if (pid == 0) {
            const int in = open(slave.c_str(), O_RDONLY);
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open("/dev/null", O_WRONLY);
            if (in < 0 || out < 0 || err < 0)
                _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            execl(VORN_COMMAND, "vorn", command, static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // A line, then Ctrl+D at the start of the next: the terminal's end of file.
        ASSERT_EQ(write(master, "abc\n", 4), 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(write(master, "\x04", 1), 1);
        int status = -1;
        pid_t ended = 0;
        for (int i = 0; i < 100 && ended == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ended = waitpid(pid, &status, WNOHANG);
            // what the terminal echoes is read, so that it never blocks
            char echo[256];
            fcntl(master, F_SETFL, O_NONBLOCK);
            while (read(master, echo, sizeof echo) > 0) {
            }
        }
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        EXPECT_EQ(ended, pid) << command << " still read after the end of file";
    }
    close(master);
}

} // namespace
} // namespace vorn::test
