// --in-place: the file is replaced whole or not at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Fixtures.h"
#include "VornRun.h"
#include "codec/Encodings.h"

namespace vorn::test {
namespace {

// Repeats the phrase and " line\n" until the text holds at least 1 MiB (1 << 20 = 1048576 bytes),
// passing that by less than one line. KOI8 and windows-1251 both use one byte a character, so a
// converted copy is as large as the original; the full file system test relies on that.
std::string LargeKoi() {
    std::string text;
    while (text.size() < (std::size_t{1} << 20))
        text += kPrivetKoi + " line\n";
    return text;
}

TEST(InPlace, ReplacesTheFileAndKeepsItsPermissions) {
    TScratchDir dir;
    const std::string path = dir.Write("private.eml", kPrivetKoi + "\n");
    // Narrower than the 0644 that a usual umask of 022 gives a new file, so a replacement made
    // with ordinary permissions would fail the mode check below.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const TVornRun run = RunVorn({"convert", "--to", "windows-1251", "-i", path});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(ReadFile(path), kPrivetWin + "\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and keeps the permission, set-id
    // and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Comparing the whole listing also catches a temporary file left beside the result.
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"private.eml"});
}

// A folder that can be made read-only. Root writes through permissions, so as root the folder is
// a small file system of its own, mounted again read-only.
class TReadOnlyFolder {
public:
    // A constructor can't use ASSERT, so failure is kept in FReady and the test must check Ready()
    // before writing. As root both flags take the result of the mount: a failed mount leaves the
    // folder made but not ready.
    explicit TReadOnlyFolder(const std::string& path) : FPath(path) {
        FReady = mkdir(FPath.c_str(), 0755) == 0;
        if (FReady && geteuid() == 0)
            FReady = FMounted = Shell("mount -t tmpfs -o size=4m vorn-cli-ro " + FPath);
    }
    // Undoes whichever means was used. Without the mode given back, an ordinary user couldn't
    // delete what the folder holds. Declare the object after the TScratchDir it lies in, so that
    // it is destroyed first.
    ~TReadOnlyFolder() {
        if (FMounted)
            Shell("umount " + FPath);
        else
            chmod(FPath.c_str(), 0755);
    }
    bool Ready() const { return FReady; }
    // Call it after the test files are written, since nothing can be created in the folder
    // afterwards. Mode 0555 keeps reading and searching, so the files inside can still be opened,
    // but refuses new, renamed or removed entries.
    bool MakeReadOnly() {
        return FMounted ? Shell("mount -o remount,ro " + FPath) : chmod(FPath.c_str(), 0555) == 0;
    }

private:
    // True only for a command that ran and exited with 0; a shell that could not be started gives
    // -1 and counts as failure too.
    static bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }
    std::string FPath;
    bool FReady = false;
    bool FMounted = false;
};

TEST(InPlace, AReadOnlyFolderLeavesTheOriginalAndNamesTheFile) {
    TScratchDir dir;
    const std::string folder = dir.Path() + "/mail";
    TReadOnlyFolder readOnly(folder);
    ASSERT_TRUE(readOnly.Ready());
    const std::string original = LargeKoi();
    // Written while the folder still takes new files; "mail/" under the scratch folder is the same
    // place as folder above.
    const std::string path = dir.Write("mail/message.eml", original);
    ASSERT_TRUE(readOnly.MakeReadOnly());
    const TVornRun run = RunVorn({"convert", "--to", "windows-1251", "-i", path});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find(path), std::string::npos) << run.Err;
    // EXPECT_TRUE on the comparison, as EXPECT_EQ would print megabyte strings when they differ.
    EXPECT_TRUE(ReadFile(path) == original);
    EXPECT_EQ(ListDir(folder), std::vector<std::string>{"message.eml"});
}

TEST(InPlace, AFileThatStaysTheSameNeedsNoTemporaryFile) {
    // Args holds the command and its options only; the loop appends -i and the path of the file
    // written for that case.
    struct TCase {
        std::vector<std::string> Args;
        std::string Text;
    };
    // Each result is the input itself: none needs to write in the folder, which is read-only.
    const TCase kCases[] = {
        {{"convert", "--to", "windows-1251"}, "plain ASCII\n"},
        {{"repair"}, Win2KOI(kSentenceWin)},
        {{"decode-qp"}, "no escapes\n"},
        {{"decode-headers"}, "Subject: plain\n\nbody\n"},
        {{"decode-utf8"}, "ASCII only\n"},
        {{"translit"}, "Latin already\n"},
    };
    TScratchDir dir;
    const std::string folder = dir.Path() + "/mail";
    TReadOnlyFolder readOnly(folder);
    ASSERT_TRUE(readOnly.Ready());
    std::vector<std::string> paths;
    // All the files, m0 to m5, are made before the folder is closed, so paths[i] belongs to
    // kCases[i] in the second loop.
    for (std::size_t i = 0; i < std::size(kCases); ++i)
        paths.push_back(dir.Write("mail/m" + std::to_string(i), kCases[i].Text));
    ASSERT_TRUE(readOnly.MakeReadOnly());
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        std::vector<std::string> args = kCases[i].Args;
        args.push_back("-i");
        args.push_back(paths[i]);
        const TVornRun run = RunVorn(args);
        EXPECT_EQ(run.Status, 0) << args[0] << ": " << run.Err;
        // With the status of 0 above, this shows the command took unchanged text as success and
        // not as a failed write.
        EXPECT_EQ(ReadFile(paths[i]), kCases[i].Text) << args[0];
    }
}

TEST(InPlace, AFullFileSystemLeavesTheOriginalAndNoTemporaryFile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a small file system of its own needs root to mount";
    TScratchDir dir;
    const std::string folder = dir.Path() + "/full";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // 1536k is 1572864 bytes: the original of just over 1048576 fits, but a second copy would need
    // about 2097152 in all.
    ASSERT_EQ(std::system(("mount -t tmpfs -o size=1536k vorn-cli-full " + folder).c_str()), 0);
    // A message of a megabyte on a file system of one and a half: its replacement cannot fit.
    const std::string original = LargeKoi();
    const std::string path = dir.Write("full/message.eml", original);
    const TVornRun run = RunVorn({"convert", "--to", "windows-1251", "--in-place", path});
    // Contents and names are read before the unmount, which takes the files away with it. The
    // checks come after it, so a failed one can't leave the file system mounted.
    const std::string after = ReadFile(path);
    const std::vector<std::string> names = ListDir(folder);
    std::system(("umount " + folder).c_str());
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find(path), std::string::npos) << run.Err;
    EXPECT_TRUE(after == original);
    EXPECT_EQ(names, std::vector<std::string>{"message.eml"});
}

// In such a name S is the size in bytes and W the size with each LF counted as CR LF. Both must
// follow the new contents, while the rest of the name, flags included, stays.
TEST(InPlace, AMaildirFileNamedWithItsSizesGetsTheNewSizes) {
    // Into UTF-8 the text grows; with LF line ends, the size with CR LF is one more a line.
    const std::string message = "Subject: test\n\n" + kPrivetKoi + "\n";
    const std::string converted = "Subject: test\n\n" + kPrivetUtf8 + "\n";
    // The three added to W are the three line ends: after the subject, the blank line, and after
    // the text. With a phrase of n bytes the message has 16 + n bytes, giving S=16+n and W=19+n.
    const std::string sizes =
        ",S=" + std::to_string(converted.size()) + ",W=" + std::to_string(converted.size() + 3);
    // Both paths are relative to the scratch folder and start with the subfolder: Name is the file
    // as written, Renamed the one expected after the run.
    struct TCase {
        std::string Name;
        std::string Renamed;
    };
    const std::string old =
        ",S=" + std::to_string(message.size()) + ",W=" + std::to_string(message.size() + 3);
    const TCase kCases[] = {
        {"cur/1700000000.M1P2.host" + old + ":2,S", "cur/1700000000.M1P2.host" + sizes + ":2,S"},
        {"new/1700000000.M3P4.host" + old, "new/1700000000.M3P4.host" + sizes},
        {"cur/1700000000.M5P6.host:2,S", "cur/1700000000.M5P6.host:2,S"},
        // Outside a Maildir's cur and new such a name is just a name.
        {"other/1700000000.M7P8.host" + old, "other/1700000000.M7P8.host" + old},
    };
    for (const TCase& c : kCases) {
        // A new folder for each case, so that the listing below holds that case's file alone.
        TScratchDir dir;
        for (const char* folder : {"cur", "new", "other"})
            ASSERT_EQ(mkdir((dir.Path() + "/" + folder).c_str(), 0755), 0);
        const std::string path = dir.Write(c.Name, message);
        const TVornRun run = RunVorn({"convert", "--to", "utf-8", "--from", "koi8-r", "-i", path});
        EXPECT_EQ(run.Status, 0) << c.Name << ": " << run.Err;
        // Cuts at the first slash: "cur/1700000000.M5P6.host:2,S" gives "cur", and the name after
        // the slash is compared with the listing. One exact entry shows that the old name is gone
        // as well.
        const std::string folder = c.Renamed.substr(0, c.Renamed.find('/'));
        EXPECT_EQ(ListDir(dir.Path() + "/" + folder),
                  std::vector<std::string>{c.Renamed.substr(folder.size() + 1)});
        EXPECT_EQ(ReadFile(dir.Path() + "/" + c.Renamed), converted) << c.Name;
    }
    // Left as it is, a file keeps its name.
    TScratchDir dir;
    ASSERT_EQ(mkdir((dir.Path() + "/cur").c_str(), 0755), 0);
    // The text has five bytes and no line end, so sizes counted afresh would be S=5,W=5. W=6
    // surviving shows that the name is not touched when the contents don't change.
    const std::string same = dir.Write("cur/1.M1P1.host,S=5,W=6:2,S", "ASCII");
    EXPECT_EQ(RunVorn({"convert", "--to", "windows-1251", "-i", same}).Status, 0);
    EXPECT_EQ(ListDir(dir.Path() + "/cur"), std::vector<std::string>{"1.M1P1.host,S=5,W=6:2,S"});
}

TEST(InPlace, StandardOutputThatCannotBeWrittenIsAnError) {
    // On Linux each write to /dev/full fails with "no space left on device", so the error arises
    // in writing the result and not in opening the output.
    const TVornRun run = RunVornTo({"convert", "--to", "windows-1251"}, LargeKoi(), "/dev/full");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err, "");
}

} // namespace
} // namespace vorn::test
