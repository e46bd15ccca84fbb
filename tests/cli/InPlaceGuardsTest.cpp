// --in-place where it can hurt: other users' files, set-ID bits, ACLs and extended attributes,
// files that are no regular files, signals in the middle of a rewrite, a writer racing it,
// mbox dotlocks, closed standard descriptors, and an output that is its own input.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Fixtures.h"
#include "InPlaceFixtures.h"
#include "VornRun.h"
#include "codec/Encodings.h"

namespace vorn::test {
namespace {

// Each test writes files into a scratch folder, runs the vorn command on them as a separate
// process, and then compares the exit status, the error text, the file's bytes and the folder's
// listing with what is expected. An ordinary message is expected to be replaced by a new file
// under the same name, so inode numbers show whether a rewrite took place. Tests that need a
// rewrite caught halfway get one from StopWhere, do their harm while it is stopped, and then call
// Finish for the wait status. What needs root, a tool or a file system feature is skipped where
// that is absent.
constexpr uid_t kOwner = 12345; // no user of the machine: only numbers are needed
constexpr gid_t kGroup = 23456;
constexpr uid_t kOtherUser = 34567;

// The effective user is asked because it is the one whose rights decide whether chown and mknod
// succeed.
bool IsRoot() {
    return geteuid() == 0;
}

// True only if a shell could be started and the command ended with status 0. A missing program
// gives a nonzero status too, so callers can't tell it from a refusal and skip in both cases.
// Callers put paths between single quotes, so a path must hold none itself.
bool Shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Uses lstat, so a symbolic link is described itself and not its target; the test that expects a
// link to become a regular file depends on this. If the call fails, the test is marked failed but
// goes on with a zeroed result.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// An extended attribute's bytes, or "(none)".
std::string Attribute(const std::string& path, const char* name) {
    // A value longer than this makes getxattr fail and so reads as "(none)". The string is built
    // from the returned length because an ACL is binary and may hold zero bytes.
    char value[4096];
    const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(n));
}

// The message before and after conversion to windows-1251. The header is plain ASCII and stays the
// same, and since no "From " line comes first, the file is handled as a single message and not as
// an mbox.
const std::string kMessage = "Subject: test\n\n" + kPrivetKoi + "\n";
const std::string kConverted = "Subject: test\n\n" + kPrivetWin + "\n";

TEST(InPlaceGuards, RootKeepsOwnerGroupModeAclAndAttributes) {
    if (!IsRoot())
        GTEST_SKIP() << "giving a file to another owner needs root";
    // Two plain modes, then set-user-ID, set-group-ID and both together.
    const mode_t kModes[] = {0600, 0640, 04755, 02750, 06755};
    TScratchDir dir;
    for (const mode_t mode : kModes) {
        const std::string path = dir.Write("mail.eml", kMessage);
        ASSERT_EQ(chown(path.c_str(), kOwner, kGroup), 0);
        if (!Shell("setfacl -m u:" + std::to_string(kOtherUser) + ":r '" + path + "'") ||
            !Shell("setfattr -n user.vorn-test -v kept '" + path + "'"))
            GTEST_SKIP() << "the temporary folder keeps no ACL or user attribute (or setfacl "
                            "and setfattr are missing: tools/install-deps.sh)";
        // The mode is set last: changing the owner can clear the set-ID bits, and setfacl can
        // change the group bits. On a file with an ACL the group bits are the ACL's mask, so this
        // call alters the ACL too, and the ACL to compare with is read only afterwards.
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        const struct stat before = StatOf(path);
        const std::string acl = Attribute(path, "system.posix_acl_access");
        // Without this, a file that never had an ACL would pass the later comparison as "(none)"
        // against "(none)".
        ASSERT_NE(acl, "(none)");

        const TVornRun run = RunVorn({"convert", "--to", "windows-1251", "-i", path});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(ReadFile(path), kConverted);
        const struct stat after = StatOf(path);
        // Old and new file exist side by side until the rename, so their inodes must differ. This
        // also shows that the owner, mode and attributes checked below were carried over to a new
        // file and did not simply stay.
        EXPECT_NE(after.st_ino, before.st_ino) << "not rewritten";
        EXPECT_EQ(after.st_uid, kOwner) << std::oct << mode;
        EXPECT_EQ(after.st_gid, kGroup) << std::oct << mode;
        EXPECT_EQ(after.st_mode, before.st_mode) << std::oct << mode;
        EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl) << std::oct << mode;
        EXPECT_EQ(Attribute(path, "user.vorn-test"), "kept") << std::oct << mode;
    }
}

TEST(InPlaceGuards, AnotherOwnersFileLosesItsSetIdBits) {
    if (!IsRoot())
        GTEST_SKIP() << "running as two different users needs root";
    struct TCase {
        mode_t Mode;
        mode_t Expected;
    };
    // The rewriting user owns the new file: never with the set-ID bits of someone else's.
    const TCase kCases[] = {{04755, 0755}, {02755, 0755}, {06777, 0777}, {0644, 0644}};
    TScratchDir dir;
    // Creating the new file and renaming it over the old one need write permission on the folder,
    // not on the file. The mode also leaves out the sticky bit, which would forbid replacing a
    // file of another owner.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    TVornSetup setup;
    setup.User = kOtherUser;
    setup.Group = kOtherUser;
    // The build or the temporary folder may lie where only root can go (under /root).
    const TVornRun probe = RunVornWith({"analyze", dir.Write("probe", kMessage)}, setup);
    if (probe.Status != 0)
        GTEST_SKIP() << "another user cannot run the built command on the test's folder: "
                     << probe.Err;
    for (const TCase& c : kCases) {
        const std::string path = dir.Write("tool", kMessage);
        // The file belongs to kOwner while the command runs as kOtherUser, who can read it only
        // through the permission bits for others; each mode in the table grants that.
        ASSERT_EQ(chown(path.c_str(), kOwner, kOwner), 0);
        if (!Shell("setfattr -n user.vorn-test -v kept '" + path + "'"))
            GTEST_SKIP() << "the temporary folder keeps no user attribute (or setfattr is "
                            "missing: tools/install-deps.sh)";
        ASSERT_EQ(chmod(path.c_str(), c.Mode), 0);
        const TVornRun run = RunVornWith({"convert", "--to", "windows-1251", "-i", path}, setup);
        EXPECT_EQ(run.Status, 0) << run.Err;
        const struct stat after = StatOf(path);
        // A process without privileges can't give a file away, so the replacement belongs to
        // whoever ran the command.
        EXPECT_EQ(after.st_uid, kOtherUser);
        // The mask drops the file type and keeps the set-ID, sticky and permission bits: 06777
        // must come out as 0777, while 0644, which has nothing to lose, must stay as it is.
        EXPECT_EQ(after.st_mode & 07777, c.Expected) << std::oct << c.Mode;
        EXPECT_EQ(Attribute(path, "user.vorn-test"), "kept");
        EXPECT_EQ(ReadFile(path), kConverted);
    }
}

TEST(InPlaceGuards, AFolderTheUserCannotWriteIsNamedAsWhatStopsTheRewrite) {
    if (!IsRoot())
        GTEST_SKIP() << "a folder root cannot write needs another user";
    TScratchDir dir;
    // Root owns the folder, so kOtherUser may enter and list it but can't create a file there.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    TVornSetup setup;
    setup.User = kOtherUser;
    setup.Group = kOtherUser;
    const TVornRun probe = RunVornWith({"analyze", dir.Write("probe", kMessage)}, setup);
    if (probe.Status != 0)
        GTEST_SKIP() << "another user cannot run the built command on the test's folder: "
                     << probe.Err;
    // The user's own file, writable, in a folder only root may write.
    const std::string path = dir.Write("letter", kMessage);
    ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);
    const TVornRun run = RunVornWith({"convert", "--to", "windows-1251", "-i", path}, setup);
    // The whole error text is compared, so the message must name the file and the failed step, and
    // nothing else may be printed.
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "vorn: " + path + ": Cannot create the new file beside \"" + path +
                           "\": Permission denied\n");
    EXPECT_EQ(ReadFile(path), kMessage);
}

TEST(InPlaceGuards, RefusesWhatIsNoRegularFileAndLeavesIt) {
    TScratchDir dir;
    struct TCase {
        const char* Name;
        // The words expected between "it is " and ", not a regular file" in the error text.
        const char* Told;
        bool NeedsRoot;
    };
    const TCase kCases[] = {
        {"fifo", "a FIFO", false},
        {"device", "a character device", true},
        {"folder", "a folder", false},
        {"socket", "a socket", false},
    };
    // Nothing opens the other end of this FIFO, so a command that opened it for reading in the
    // ordinary blocking way would hang here instead of refusing it.
    ASSERT_EQ(mkfifo((dir.Path() + "/fifo").c_str(), 0644), 0);
    const bool root = IsRoot();
    // The same device as /dev/null, private to the folder.
    if (root) {
        ASSERT_EQ(mknod((dir.Path() + "/device").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    ASSERT_EQ(mkdir((dir.Path() + "/folder").c_str(), 0755), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir.Path() + "/socket";
    // copy adds no terminating zero; the zeroed structure and the byte held back provide it. The
    // path must fit into sun_path, otherwise it is cut and the socket appears under another name
    // than the one the loop looks for.
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Taken once all the entries exist, so that a temporary file left behind by any of the runs
    // shows up as a difference.
    const std::vector<std::string> names = ListDir(dir.Path());
    for (const TCase& c : kCases) {
        if (c.NeedsRoot && !root) {
            // Only this case is passed over: GTEST_SKIP would return from the test and drop the
            // folder and the socket as well.
            std::printf("skipped %s: making a device node needs root\n", c.Name);
            continue;
        }
        const std::string path = dir.Path() + "/" + c.Name;
        const mode_t type = StatOf(path).st_mode & S_IFMT;
        const TVornRun run = RunVorn({"convert", "--to", "windows-1251", "-i", path});
        EXPECT_EQ(run.Status, 1) << c.Name;
        EXPECT_NE(run.Err.find("it is " + std::string(c.Told) + ", not a regular file"),
                  std::string::npos)
            << run.Err;
        EXPECT_EQ(StatOf(path).st_mode & S_IFMT, type) << c.Name;
        EXPECT_EQ(ListDir(dir.Path()), names) << c.Name;
    }
    close(sock);
}

TEST(InPlaceGuards, ASymbolicLinkIsReplacedByARegularFileAndItsTargetKept) {
    TScratchDir dir;
    const std::string target = dir.Write("target.eml", kMessage);
    const std::string link = dir.Path() + "/link.eml";
    // The target is relative, so it is resolved from the folder that holds the link.
    ASSERT_EQ(symlink("target.eml", link.c_str()), 0);
    const TVornRun run = RunVorn({"convert", "--to", "windows-1251", "-i", link});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(S_ISREG(StatOf(link).st_mode));
    EXPECT_EQ(ReadFile(link), kConverted);
    EXPECT_EQ(ReadFile(target), kMessage);
}

TEST(InPlaceGuards, ASignalInTheMiddleLeavesNoTemporaryFile) {
    // The rename rewrite; an mbox's is tested with its locks.
    std::string message = "Subject: large\n\n";
    // At least 16 MiB, so that the rewrite lasts long enough to be stopped before it is done.
    while (message.size() < (std::size_t{16} << 20))
        message += kPrivetKoi + " line of the message\n";
    // Signals whose default action ends the process. Each gets a fresh folder, so that leftovers
    // of one round can't be taken for those of the next.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXFSZ, SIGUSR1, SIGUSR2,
                             SIGALRM, SIGVTALRM, SIGPROF}) {
        TScratchDir dir;
        const std::string path = dir.Path() + "/message.eml";
        const auto rewrite = StopWhere(dir.Path(), {"convert", "--to", "windows-1251", "-i", path},
                                       [&] { dir.Write("message.eml", message); });
        ASSERT_TRUE(rewrite) << "the rewrite was not caught in the middle";
        // The message and the temporary file. Without this check the later listing would prove
        // nothing, as there might have been no file to clean up.
        EXPECT_EQ(ListDir(dir.Path()).size(), 2u);
        rewrite->Signal(signal);
        const int status = rewrite->Finish();
        // The process must die of the very signal it was sent, not exit with a code of its own, so
        // that its parent can see what ended it.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << strsignal(signal) << ": wait status " << status;
        EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"message.eml"})
            << strsignal(signal);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts of 16 MiB on a
        // failure.
        EXPECT_TRUE(ReadFile(path) == message) << strsignal(signal);
    }
}

TEST(InPlaceGuards, MailAppendedDuringTheRewriteIsNotLost) {
    TScratchDir dir;
    const std::string mbox = LargeMbox();
    const std::string path = dir.Path() + "/mbox";
    const auto rewrite = StopWhere(
        dir.Path(), {"convert", "--to", "windows-1251", "-i", path},
        [&] { dir.Write("mbox", mbox); }, MidRead(path));
    ASSERT_TRUE(rewrite) << "the rewrite was not caught in the middle";
    // A writer that takes no lock, as a careless mail client would.
    const std::string mail = "From b@example.org Thu Dec 24 10:05:00 2026\n\nnew mail\n";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes it,
    // so the mail is in the file before Finish lets the rewrite go on.
    std::ofstream(path, std::ios::binary | std::ios::app) << mail;
    const int status = rewrite->Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    // The rewrite gives up as a whole: the old mail stays unconverted and the new mail follows it.
    EXPECT_TRUE(ReadFile(path) == mbox + mail);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"mbox"});
}

TEST(InPlaceGuards, AnMboxIsRewrittenOnlyOnceItsDotlockIsFree) {
    TScratchDir dir;
    const std::string first = "From a@example.org Thu Dec 24 10:00:00 2026\n\n" + kPrivetKoi + "\n";
    const std::string path = dir.Write("mbox", first);
    // The lock is empty and names no process, but it is fresh, so it has to be waited for and not
    // taken over as stale.
    const std::string lock = dir.Write("mbox.lock", "");
    const pid_t pid = StartVorn({"convert", "--to", "windows-1251", "-i", path});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The delivery that holds the lock appends its mail and lets go.
    int status = 0;
    // waitpid returns 0 while the child is still running. Had it ended already, this call would
    // collect its status and WaitVorn below would find no child.
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "did not wait for the lock";
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"mbox", "mbox.lock"}));
    const std::string mail = "From b@example.org Thu Dec 24 10:05:00 2026\n\n" + kPrivetKoi + "\n";
    std::ofstream(path, std::ios::binary | std::ios::app) << mail;
    // Removed only after the mail is complete, as a delivery would do; the other way round, the
    // command could read the mailbox without the new mail.
    ASSERT_EQ(unlink(lock.c_str()), 0);
    status = WaitVorn(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The appended mail is converted too, which shows that the content used was read after the
    // lock was obtained and not before the wait.
    EXPECT_EQ(ReadFile(path), KOI2Win(first + mail));
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"mbox"});
}

TEST(InPlaceGuards, ClosedStandardDescriptorsNeverReachAFile) {
    TScratchDir dir;
    const std::string koi = Win2KOI(kSentenceWin);
    const std::string path = dir.Write("damaged.eml", Win2KOI(koi));
    // repair tells what it did on standard error, which is closed here, as is standard output.
    TVornSetup closedOutputs;
    // A newly opened file gets the lowest free descriptor. With 1 and 2 closed that could be the
    // message itself, and anything printed would then land in it.
    closedOutputs.Closed = {1, 2};
    const TVornRun repair = RunVornWith({"repair", "-i", path}, closedOutputs);
    EXPECT_EQ(repair.Status, 0);
    EXPECT_EQ(ReadFile(path), koi);
    // Output to a closed standard output fails as before instead of going into a file.
    const TVornRun convert = RunVornWith({"convert", "--to", "windows-1251", path}, closedOutputs);
    EXPECT_EQ(convert.Status, 1);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"damaged.eml"});
    TVornSetup closedInput;
    closedInput.Closed = {0};
    const TVornRun read = RunVornWith({"convert", "--to", "windows-1251"}, closedInput);
    EXPECT_EQ(read.Status, 1);
    EXPECT_EQ(read.Out, "");
}

TEST(InPlaceGuards, AnOutputThatIsItsOwnInputIsRefused) {
    TScratchDir dir;
    const std::string path = dir.Write("message.eml", kMessage);
    // The same file is given once by name and once as standard input, where no argument names it
    // and it can be recognised only through the open descriptors.
    for (const bool asStandardInput : {false, true}) {
        TVornSetup setup;
        setup.OutputPath = path;
        setup.AppendOutput = true; // vorn convert f >> f, or vorn convert < f >> f
        std::vector<std::string> args = {"convert", "--to", "windows-1251"};
        if (asStandardInput)
            setup.InputPath = path;
        else
            args.push_back(path);
        const TVornRun run = RunVornWith(args, setup);
        EXPECT_EQ(run.Status, 1) << asStandardInput;
        EXPECT_NE(run.Err.find("input file is output file"), std::string::npos) << run.Err;
        EXPECT_EQ(ReadFile(path), kMessage) << asStandardInput;
    }
}

TEST(InPlaceGuards, AFolderIsRepairedWhereNeededAndTheRestNotTouched) {
    // More files than are synced together, so that several groups are written.
    TScratchDir dir;
    const std::string koi = Win2KOI(kSentenceWin);
    std::vector<std::string> args = {"repair", "-i"};
    std::vector<ino_t> inodes;
    for (int i = 0; i < 150; ++i) {
        // Every third message is encoded twice and needs repair, which makes 50 of the 150; the
        // others are already sound.
        const std::string path =
            dir.Write("m" + std::to_string(1000 + i), i % 3 == 0 ? Win2KOI(koi) : koi);
        args.push_back(path);
        inodes.push_back(StatOf(path).st_ino);
    }
    const TVornRun run = RunVorn(args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    for (int i = 0; i < 150; ++i) {
        // The first two arguments are "repair" and "-i", so file i is found at i + 2.
        const std::string& path = args[static_cast<std::size_t>(i) + 2];
        EXPECT_EQ(ReadFile(path), koi) << path;
        // A message that needed nothing keeps its inode: it was not replaced.
        EXPECT_EQ(StatOf(path).st_ino == inodes[static_cast<std::size_t>(i)], i % 3 != 0) << path;
    }
    EXPECT_EQ(ListDir(dir.Path()).size(), 150u);
}

TEST(InPlaceGuards, AFileNamedTwiceIsRewrittenTwice) {
    TScratchDir dir;
    const std::string path = dir.Write("message.eml", kMessage);
    // The second rewrite reads the result of the first.
    const TVornRun twice = RunVorn({"convert", "--to", "windows-1251", "-i", path, path});
    EXPECT_EQ(twice.Status, 0) << twice.Err;
    // Conversion isn't neutral on its own output: the second pass maps the windows-1251 bytes once
    // more, so the result differs from kConverted.
    EXPECT_EQ(ReadFile(path), KOI2Win(kConverted));
    // A second name (a hard link) keeps the file it named, which the rename of the first
    // name left to it alone: it is rewritten on its own.
    const std::string other = dir.Write("other.eml", kMessage);
    const std::string link = dir.Path() + "/link.eml";
    // The leading :: is needed because the local string named link hides the function.
    ASSERT_EQ(::link(other.c_str(), link.c_str()), 0);
    const TVornRun linked = RunVorn({"convert", "--to", "windows-1251", "-i", other, link});
    EXPECT_EQ(linked.Status, 0) << linked.Err;
    EXPECT_EQ(ReadFile(other), kConverted);
    // Converted once only. Had the first rewrite gone into the shared inode, this name would have
    // been converted a second time.
    EXPECT_EQ(ReadFile(link), kConverted);
}

} // namespace
} // namespace vorn::test
