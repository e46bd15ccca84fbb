// An mbox rewritten where it lies, as mail readers rewrite one: under its dotlock, an fcntl lock
// and an flock lock, each of which another program may hold; over the same file, so that a
// writer that has it open loses nothing; after a backup from which the next run recovers; with
// every path taken in the folder opened at the start; and cleaned up on every signal.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Fixtures.h"
#include "InPlaceFixtures.h"
#include "VornRun.h"
#include "codec/Encodings.h"

namespace vorn::test {
namespace {

const std::string kMail = "From b@example.org Thu Dec 24 10:05:00 2026\n\n" + kPrivetKoi + "\n";

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::string ShortHostName() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string name(host);
    return name.substr(0, name.find('.'));
}

// The id of a process that has ended.
pid_t GonePid() {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    WaitVorn(pid);
    return pid;
}

void Append(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

bool IsRunning(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// Whether the main thread of pid holds the signal back now.
bool Blocks(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigBlk:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// Whether the file's first bytes are no longer head: the overwrite has begun.
bool FirstBytesChanged(const std::string& path, const std::string& head) {
    std::string now(head.size(), '\0');
    const int fd = open(path.c_str(), O_RDONLY);
    const bool changed = fd >= 0 &&
                         pread(fd, now.data(), now.size(), 0) == static_cast<ssize_t>(now.size()) &&
                         now != head;
    if (fd >= 0)
        close(fd);
    return changed;
}

std::vector<std::string> Convert(const std::string& path) {
    return {"convert", "--to", "windows-1251", "-i", path};
}

TEST(InPlaceMbox, EverySignalThatEndsTheProcessTakesTheLockAndTheTemporaryFileAlong) {
    const std::string mbox = LargeMbox();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXFSZ, SIGUSR1, SIGUSR2,
                             SIGALRM, SIGVTALRM, SIGPROF}) {
        TScratchDir dir;
        const std::string path = dir.Path() + "/mbox";
        const auto stopped = StopWhere(
            dir.Path(), Convert(path), [&] { dir.Write("mbox", mbox); }, MidRead(path));
        ASSERT_TRUE(stopped) << "the rewrite was not caught in the middle";
        TStoppedRewrite& rewrite = *stopped;
        // The lock says whose it is, as liblockfile's do, with the host's name; the new content
        // waits in a file without a name.
        EXPECT_EQ(ReadFile(path + ".lock"),
                  std::to_string(rewrite.Pid()) + " " + ShortHostName() + "\n");
        EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"mbox", "mbox.lock"}));
        rewrite.Signal(signal);
        const int status = rewrite.Finish();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << strsignal(signal) << ": wait status " << status;
        EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"mbox"}) << strsignal(signal);
        EXPECT_TRUE(ReadFile(path) == mbox) << strsignal(signal);
    }
}

TEST(InPlaceMbox, ASignalDuringTheOverwriteWaitsUntilTheFileIsWhole) {
    const std::string mbox = LargeMbox(64);
    const std::string head = mbox.substr(0, 200);
    for (int attempt = 0; attempt < 5; ++attempt) {
        TScratchDir dir;
        const std::string path = dir.Write("mbox", mbox);
        const pid_t pid = StartVorn(Convert(path));
        bool caught = false;
        // Caught once the mbox's first bytes have changed, with the signals held back.
        while (!caught && IsRunning(pid)) {
            if (!FirstBytesChanged(path, head) || !Blocks(pid, SIGTERM))
                continue;
            kill(pid, SIGSTOP);
            caught = Blocks(pid, SIGTERM);
            if (caught)
                kill(pid, SIGTERM);
            kill(pid, SIGCONT);
        }
        const int status = WaitVorn(pid);
        if (!caught)
            continue; // the overwrite went by between two looks
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_TRUE(ReadFile(path) == KOI2Win(mbox)) << "not whole";
        EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"mbox"});
        return;
    }
    GTEST_SKIP() << "the overwrite was never caught in the middle on this machine";
}

TEST(InPlaceMbox, AWriterHoldingAnyOneOfTheLocksIsWaitedFor) {
    enum class TLock { Fcntl, Flock, Dotlock };
    struct TCase {
        const char* Name;
        TLock Lock;
    };
    const TCase kCases[] = {
        // A delivery agent that takes only fcntl locks, as many do, and writes its message's
        // body some time after its header: nothing it writes may go to a replaced file.
        {"fcntl", TLock::Fcntl},
        {"flock", TLock::Flock},
        {"dotlock", TLock::Dotlock},
    };
    const std::string first = "From a@example.org Thu Dec 24 10:00:00 2026\n\n" + kPrivetKoi + "\n";
    const std::string header = "From b@example.org Thu Dec 24 10:05:00 2026\nSubject: new\n\n";
    const std::string body = kPrivetKoi + " body\n";
    for (const TCase& c : kCases) {
        TScratchDir dir;
        const std::string path = dir.Write("mbox", first);
        // Not inherited by the command, whose copy would hold the flock lock on itself.
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        if (c.Lock == TLock::Fcntl) {
            ASSERT_EQ(fcntl(fd, F_SETLKW, &range), 0);
        } else if (c.Lock == TLock::Flock) {
            ASSERT_EQ(flock(fd, LOCK_EX), 0);
        } else {
            dir.Write("mbox.lock", std::to_string(getpid()) + "\n");
        }
        ASSERT_EQ(write(fd, header.data(), header.size()), static_cast<ssize_t>(header.size()));
        const pid_t pid = StartVorn(Convert(path));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_TRUE(IsRunning(pid)) << c.Name << ": did not wait for the lock";
        ASSERT_EQ(write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
        close(fd);
        if (c.Lock == TLock::Dotlock)
            unlink((path + ".lock").c_str());
        const int status = WaitVorn(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.Name << ": " << status;
        EXPECT_EQ(ReadFile(path), KOI2Win(first + header + body)) << c.Name;
        EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"mbox"}) << c.Name;
    }
}

TEST(InPlaceMbox, ASpoolKeepsItsGroupModeAndInode) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a spool of a group its owner is not in needs root to make";
    constexpr uid_t kUser = 34567;
    constexpr gid_t kMailGroup = 23456; // the user is not in it
    TScratchDir dir;
    const std::string folder = dir.Path() + "/spool";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chown(folder.c_str(), kUser, kUser), 0);
    const std::string path = dir.Write("spool/user", kMail);
    ASSERT_EQ(chown(path.c_str(), kUser, kMailGroup), 0);
    ASSERT_EQ(chmod(path.c_str(), 0660), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const ino_t inode = StatOf(path).st_ino;
    TVornSetup setup;
    setup.User = kUser;
    setup.Group = kUser;
    const TVornRun run = RunVornWith(Convert(path), setup);
    if (run.Status == 126 || run.Err.find("Permission denied") != std::string::npos)
        GTEST_SKIP() << "another user cannot run the built command here: " << run.Err;
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFile(path), KOI2Win(kMail));
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_uid, kUser);
    EXPECT_EQ(after.st_gid, kMailGroup);
    EXPECT_EQ(after.st_mode & 07777, 0660u);
    EXPECT_EQ(after.st_ino, inode);
    EXPECT_EQ(ListDir(folder), std::vector<std::string>{"user"});
}

TEST(InPlaceMbox, AFullDiskStopsTheRunBeforeAByteOfTheMboxChanged) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a small file system of its own needs root to mount";
    // 256 KiB of Russian that doubles in UTF-8: the new content (512 KiB) and the backup
    // (256 KiB) fit beside the mbox, the mbox's own growth by 256 KiB no longer does.
    std::string mbox = "From a@example.org Thu Dec 24 10:00:00 2026\n\n";
    while (mbox.size() < (std::size_t{256} << 10))
        mbox += kPrivetKoi + kPrivetKoi + kPrivetKoi + kPrivetKoi + "\n";
    TScratchDir dir;
    const std::string folder = dir.Path() + "/full";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(std::system(("mount -t tmpfs -o size=1152k vorn-mbox-full " + folder).c_str()), 0);
    const std::string path = dir.Write("full/mbox", mbox);
    const ino_t inode = StatOf(path).st_ino;
    const TVornRun run = RunVorn({"convert", "--to", "utf-8", "--from", "koi8-r", "-i", path});
    const std::string after = ReadFile(path);
    const std::vector<std::string> names = ListDir(folder);
    const ino_t inodeAfter = StatOf(path).st_ino;
    std::system(("umount " + folder).c_str());
    EXPECT_EQ(run.Status, 1) << run.Err;
    // Stopped when the space was reserved: the new content and the backup were made.
    EXPECT_NE(
        run.Err.find("Cannot write file \"" + path + "\": No space left on device; left as it is"),
        std::string::npos)
        << run.Err;
    EXPECT_TRUE(after == mbox);
    EXPECT_EQ(inodeAfter, inode);
    EXPECT_EQ(names, std::vector<std::string>{"mbox"});
}

TEST(InPlaceMbox, AFolderSwappedForALinkMeanwhileChangesNothing) {
    // While the rewrite runs, the mbox's folder is moved away and a link to another folder put
    // in its place, where another program holds the lock of a file of the same name.
    TScratchDir dir;
    const std::string mbox = LargeMbox();
    ASSERT_EQ(mkdir((dir.Path() + "/spool").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir.Path() + "/other").c_str(), 0755), 0);
    const std::string path = dir.Write("spool/mbox", mbox);
    const std::string othersLock = std::to_string(getpid()) + " elsewhere\n";
    dir.Write("other/mbox.lock", othersLock);
    dir.Write("other/mbox", kMail);
    const auto stopped = StopWhere(
        dir.Path() + "/spool", Convert(path), [&] { dir.Write("spool/mbox", mbox); },
        MidRead(path));
    ASSERT_TRUE(stopped) << "the rewrite was not caught in the middle";
    TStoppedRewrite& rewrite = *stopped;
    ASSERT_EQ(rename((dir.Path() + "/spool").c_str(), (dir.Path() + "/moved").c_str()), 0);
    ASSERT_EQ(symlink("other", (dir.Path() + "/spool").c_str()), 0);
    const int status = rewrite.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The folder it opened is the one rewritten and cleaned up; the other is as it was.
    EXPECT_TRUE(ReadFile(dir.Path() + "/moved/mbox") == KOI2Win(mbox));
    EXPECT_EQ(ListDir(dir.Path() + "/moved"), std::vector<std::string>{"mbox"});
    EXPECT_EQ(ListDir(dir.Path() + "/other"), (std::vector<std::string>{"mbox", "mbox.lock"}));
    EXPECT_EQ(ReadFile(dir.Path() + "/other/mbox.lock"), othersLock);
    EXPECT_EQ(ReadFile(dir.Path() + "/other/mbox"), kMail);
}

TEST(InPlaceMbox, ALockTakenOverMeanwhileStaysAndTheFileIsNotRewritten) {
    TScratchDir dir;
    const std::string mbox = LargeMbox();
    const std::string path = dir.Path() + "/mbox";
    const auto stopped = StopWhere(
        dir.Path(), Convert(path), [&] { dir.Write("mbox", mbox); }, MidRead(path));
    ASSERT_TRUE(stopped) << "the rewrite was not caught in the middle";
    TStoppedRewrite& rewrite = *stopped;
    // A delivery agent judged the lock stale (the rewrite was stopped a long time, say) and took
    // it over with its own.
    ASSERT_EQ(unlink((path + ".lock").c_str()), 0);
    const std::string othersLock = "1 " + ShortHostName() + "\n";
    dir.Write("mbox.lock", othersLock);
    const int status = rewrite.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_TRUE(ReadFile(path) == mbox);
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"mbox", "mbox.lock"}));
    EXPECT_EQ(ReadFile(path + ".lock"), othersLock);
}

TEST(InPlaceMbox, AStaleLockIsTakenOverAndSaidSo) {
    struct TCase {
        const char* What;
        std::string Lock;
        long Age; // seconds since the lock was last changed
        const char* Told;
    };
    const std::string host = ShortHostName();
    const TCase kCases[] = {
        {"its process is gone", std::to_string(GonePid()) + " " + host + "\n", 0, "is gone"},
        {"liblockfile's form, without a host", std::to_string(GonePid()) + "\n", 0, "is gone"},
        {"empty and old", "", 600, "unchanged for more than 5 minutes"},
        {"another host's, old", "1 elsewhere\n", 600, "unchanged for more than 5 minutes"},
    };
    for (const TCase& c : kCases) {
        TScratchDir dir;
        const std::string path = dir.Write("mbox", kMail);
        const std::string lock = dir.Write("mbox.lock", c.Lock);
        const timespec times[2] = {{time(nullptr) - c.Age, 0}, {time(nullptr) - c.Age, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, lock.c_str(), times, 0), 0);
        const TVornRun run = RunVorn(Convert(path));
        EXPECT_EQ(run.Status, 0) << c.What << ": " << run.Err;
        EXPECT_NE(run.Err.find("took over the stale lock \"mbox.lock\""), std::string::npos)
            << c.What << ": " << run.Err;
        EXPECT_NE(run.Err.find(c.Told), std::string::npos) << c.What << ": " << run.Err;
        EXPECT_EQ(ReadFile(path), KOI2Win(kMail)) << c.What;
        EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"mbox"}) << c.What;
    }
}

TEST(InPlaceMbox, ARunKilledInTheMiddleIsUndoneByTheNextKeepingNewMail) {
    const std::string mbox = LargeMbox(32);
    const std::string head = mbox.substr(0, 200);
    struct TCase {
        const char* What;
        bool OverwriteBegun;
        bool Scattered; // pages of the new content here and there, as a power loss leaves them
    };
    const TCase kCases[] = {{"with its backup made", false, false},
                            {"in the overwrite", true, false},
                            {"with pages of both in any order", false, true}};
    for (const TCase& c : kCases) {
        TScratchDir dir;
        const std::string path = dir.Path() + "/mbox";
        const bool killed = KilledWhere(dir.Path(), path, mbox, Convert(path), [&] {
            return HoldsRecord(dir.Path()) && (!c.OverwriteBegun || FirstBytesChanged(path, head));
        });
        // The overwrite itself may go by between two looks; the backup stays long enough.
        if (c.OverwriteBegun && !killed) {
            std::printf("skipped %s: the run was not caught there\n", c.What);
            continue;
        }
        ASSERT_TRUE(killed) << c.What << ": not caught with its backup";
        if (c.Scattered) {
            const std::string converted = KOI2Win(mbox);
            const int fd = open(path.c_str(), O_WRONLY);
            for (std::size_t page = 4096; page + 4096 <= converted.size(); page += 3 * 4096)
                ASSERT_EQ(pwrite(fd, converted.data() + page, 4096, static_cast<off_t>(page)),
                          4096);
            close(fd);
        }
        // Mail delivered after it died, under the lock it left (stale: its process is gone).
        Append(path, kMail);
        const TVornRun run = RunVorn(Convert(path));
        EXPECT_EQ(run.Status, 0) << c.What << ": " << run.Err;
        EXPECT_NE(run.Err.find("restored from its backup"), std::string::npos) << run.Err;
        EXPECT_TRUE(ReadFile(path) == KOI2Win(mbox + kMail)) << c.What;
        EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"mbox"}) << c.What;
    }
}

TEST(InPlaceMbox, AFileChangedAfterARunDiedIsRefusedNamingItsBackup) {
    const std::string mbox = LargeMbox();
    TScratchDir dir;
    const std::string path = dir.Path() + "/mbox";
    ASSERT_TRUE(KilledWhere(dir.Path(), path, mbox, Convert(path), [&] {
        return HoldsRecord(dir.Path());
    })) << "the run was not caught with its record";
    // Another program rewrote the mailbox since: its messages are no longer those of either.
    const std::string theirs = "From c@example.org Thu Dec 24 11:00:00 2026\n\nsomething else\n";
    std::ofstream(path, std::ios::binary) << theirs;
    const std::vector<std::string> left = ListDir(dir.Path());
    const TVornRun run = RunVorn(Convert(path));
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("matches neither its backup"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(".backup"), std::string::npos) << run.Err;
    EXPECT_EQ(ReadFile(path), theirs);
    // The backup and its record stay; the stale lock of the dead run was taken over and let go.
    std::vector<std::string> expected;
    for (const std::string& name : left)
        if (name != "mbox.lock")
            expected.push_back(name);
    EXPECT_EQ(ListDir(dir.Path()), expected);
}

TEST(InPlaceMbox, AnotherUsersUnfinishedRewriteIsLeftToThatUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a rewrite by root of a user's mbox needs root";
    constexpr uid_t kUser = 34567;
    TScratchDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string folder = dir.Path() + "/home";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chown(folder.c_str(), kUser, kUser), 0);
    const std::string mbox = LargeMbox();
    const std::string path = dir.Write("home/mbox", mbox);
    ASSERT_EQ(chown(path.c_str(), kUser, kUser), 0);
    ASSERT_TRUE(KilledWhere(folder, path, mbox, Convert(path), [&] { return HoldsRecord(folder); }))
        << "root's run was not caught with its record";
    const std::vector<std::string> left = ListDir(folder);
    const std::string now = ReadFile(path);
    TVornSetup user;
    user.User = kUser;
    user.Group = kUser;
    const TVornRun refused = RunVornWith(Convert(path), user);
    if (refused.Status == 126)
        GTEST_SKIP() << "another user cannot run the built command here";
    EXPECT_EQ(refused.Status, 1) << refused.Err;
    EXPECT_NE(refused.Err.find("was being rewritten by another user"), std::string::npos)
        << refused.Err;
    EXPECT_TRUE(ReadFile(path) == now);
    // Root's next run restores it.
    const TVornRun restored = RunVorn(Convert(path));
    EXPECT_EQ(restored.Status, 0) << restored.Err;
    EXPECT_TRUE(ReadFile(path) == KOI2Win(mbox));
    EXPECT_EQ(ListDir(folder), std::vector<std::string>{"mbox"});
    EXPECT_EQ(StatOf(path).st_uid, kUser);
}

TEST(InPlaceMbox, AFolderTheUserCannotWriteTakesTheLockThroughDotlockfile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a mail spool of root and group mail needs root to make";
    const passwd* nobody = getpwnam("nobody");
    const group* mail = getgrnam("mail");
    struct stat helper {};
    if (!nobody || !mail || stat("/usr/bin/dotlockfile", &helper) != 0)
        GTEST_SKIP() << "needs the user nobody, the group mail and dotlockfile (liblockfile-bin: "
                        "tools/install-deps.sh)";
    TScratchDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    // As Debian's /var/mail: root:mail 2775, each spool the user's own, of group mail.
    const std::string spool = dir.Path() + "/mail";
    ASSERT_EQ(mkdir(spool.c_str(), 0775), 0);
    ASSERT_EQ(chown(spool.c_str(), 0, mail->gr_gid), 0);
    ASSERT_EQ(chmod(spool.c_str(), 02775), 0);
    const std::string state = dir.Path() + "/state";
    ASSERT_EQ(mkdir(state.c_str(), 0700), 0);
    ASSERT_EQ(chown(state.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    struct TCase {
        std::string Name;
        int Status;
        const char* Told;
    };
    // dotlockfile locks a user's own mailbox only; another's that anyone may write is refused.
    const TCase kCases[] = {{nobody->pw_name, 0, ""},
                            {"someone", 1, "locks only the user's own mailbox"}};
    for (const TCase& c : kCases) {
        const std::string path = dir.Write("mail/" + c.Name, kMail);
        const bool own = c.Status == 0;
        ASSERT_EQ(chown(path.c_str(), own ? nobody->pw_uid : 0, mail->gr_gid), 0);
        ASSERT_EQ(chmod(path.c_str(), own ? 0660 : 0666), 0);
        TVornSetup setup;
        setup.User = nobody->pw_uid;
        setup.Group = nobody->pw_gid;
        setup.Environment = {"XDG_STATE_HOME=" + state};
        const TVornRun run = RunVornWith(Convert(path), setup);
        if (run.Status == 126)
            GTEST_SKIP() << "nobody cannot run the built command here";
        EXPECT_EQ(run.Status, c.Status) << c.Name << ": " << run.Err;
        EXPECT_NE(run.Err.find(c.Told), std::string::npos) << run.Err;
        EXPECT_EQ(ReadFile(path), c.Status == 0 ? KOI2Win(kMail) : kMail) << c.Name;
        EXPECT_EQ(StatOf(path).st_gid, mail->gr_gid);
        EXPECT_EQ(ListDir(spool).size(), c.Status == 0 ? 1u : 2u) << c.Name;
        // The backup went to the user's state folder, and is gone.
        EXPECT_EQ(ListDir(state + "/vorn").size(), 0u);
    }
}

} // namespace
} // namespace vorn::test
