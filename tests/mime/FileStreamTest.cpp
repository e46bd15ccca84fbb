/*
 * Runs the file classes on real files in a folder made for each test: the writer that replaces its
 * target only on commit, the source that can be rewound, and the scratch file. Besides the bytes
 * read back, the tests list the folder, since a leftover temporary file would show only there. The
 * scratch file test first points the system's temporary folder at the test's own, so that this
 * listing covers it too.
 */
#include "platform/FileStream.h"

#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace vorn {
namespace {

using platform::TAtomicFileWriter;
using platform::TFileSource;
using platform::TScratchFile;
using test::FileNames;
using test::ReadBytes;
using test::WriteBytes;

class FileStreamTest : public testing::Test {
protected:
    test::TTestFolder FFolder;
};

TEST_F(FileStreamTest, CommitPutsTheWholeFileInPlaceAndNothingElse) {
    const std::string target = FFolder.PathOf("out.txt");
    // Null stands for no earlier file. The old text is longer than the new one, so overwriting it
    // in place would leave its tail behind.
    for (const char* old : {static_cast<const char*>(nullptr), "an older and longer text"}) {
        if (old)
            WriteBytes(target, old);
        {
            // The writer's scope ends before the folder is listed, so anything its destructor
            // leaves behind is found.
            TAtomicFileWriter writer(target);
            writer.Write("new ", 4);
            // Until the commit the target is what it was.
            EXPECT_EQ(std::filesystem::exists(target), old != nullptr);
            writer.Write("text", 4);
            writer.Commit();
        }
        EXPECT_EQ(ReadBytes(target), "new text");
        EXPECT_EQ(FileNames(FFolder.Dir()), std::set<std::string>{"out.txt"});
    }
}

TEST_F(FileStreamTest, WriterGivenUpLeavesNoFileAndTheOldOneAsItWas) {
    const std::string fresh = FFolder.PathOf("fresh.txt");
    const std::string kept = FFolder.PathOf("kept.txt");
    WriteBytes(kept, "old text");
    for (const std::string& target : {fresh, kept}) {
        // Destroyed at the end of each pass without a Commit, which is what gives the text up.
        TAtomicFileWriter writer(target);
        writer.Write("partial", 7);
    }
    EXPECT_EQ(FileNames(FFolder.Dir()), std::set<std::string>{"kept.txt"});
    EXPECT_EQ(ReadBytes(kept), "old text");
}

TEST_F(FileStreamTest, TargetInAMissingFolderRaisesAndCreatesNothing) {
    EXPECT_THROW(TAtomicFileWriter(FFolder.PathOf("no-such-folder/out.txt")), std::runtime_error);
    EXPECT_TRUE(FileNames(FFolder.Dir()).empty());
}

TEST_F(FileStreamTest, SourceReadsToTheEndAndAgainAfterRewind) {
    const std::string path = FFolder.PathOf("in.txt");
    WriteBytes(path, "abcdef");
    TFileSource source(path);
    char buffer[4];
    std::string first;
    // Six bytes through a buffer of four take more than one read; a read of 0 bytes ends the loop,
    // so Rewind starts from the end of the file.
    while (const std::size_t n = source.Read(buffer, sizeof buffer))
        first.append(buffer, n);
    source.Rewind();
    const std::size_t n = source.Read(buffer, sizeof buffer);
    EXPECT_EQ(first, "abcdef");
    EXPECT_EQ(std::string(buffer, n), "abcd");
    EXPECT_THROW(TFileSource(FFolder.PathOf("missing.txt")), std::runtime_error);
}

// The system's temporary folder is the test's own folder while this lives; then it is the one
// before again.
class TTemporaryFolderAt {
public:
    explicit TTemporaryFolderAt(const std::filesystem::path& folder) {
        // The value is copied before the variable is changed, because the pointer from getenv may
        // not survive that.
        if (const char* before = std::getenv(kVariable))
            FBefore = before;
#ifdef _WIN32
        SetEnvironmentVariableA(kVariable, folder.string().c_str());
#else
        setenv(kVariable, folder.string().c_str(), 1);
#endif
    }
    ~TTemporaryFolderAt() {
#ifdef _WIN32
        // A null value removes the variable, so one that was unset does not come back as an empty
        // one.
        SetEnvironmentVariableA(kVariable, FBefore ? FBefore->c_str() : nullptr);
#else
        if (FBefore)
            setenv(kVariable, FBefore->c_str(), 1);
        else
            unsetenv(kVariable);
#endif
    }

private:
#ifdef _WIN32
    static constexpr const char* kVariable = "TMP";
#else
    static constexpr const char* kVariable = "TMPDIR";
#endif
    std::optional<std::string> FBefore;
};

TEST_F(FileStreamTest, ScratchFileReadsBackWhatWasWrittenToNobodyElseAndLeavesNothing) {
    const TTemporaryFolderAt temporary(FFolder.Dir());
    std::string text;
    // Well over the 4096-byte buffer, with a CR LF after every seventh number (0, 7, 14), so a
    // changed line end or a lost block shows.
    for (int i = 0; text.size() < 300000; ++i)
        text += std::to_string(i) + (i % 7 ? " " : "\r\n");
    {
        TScratchFile file;
        // A single byte first makes the large write start off any block boundary.
        file.Write(text.data(), 1);
        file.Write(text.data() + 1, text.size() - 1);
        file.Commit();
        // The second pass shows that Rewind also works after the file was read to its end.
        for (int pass = 0; pass < 2; ++pass) {
            file.Rewind();
            std::string back;
            char buffer[4096];
            while (const std::size_t n = file.Read(buffer, sizeof buffer))
                back.append(buffer, n);
            // Compared inside EXPECT_TRUE so that a failure reports the size and not 300000 bytes
            // of text.
            EXPECT_TRUE(back == text) << "pass " << pass << ": " << back.size() << " bytes";
        }
        const std::set<std::string> names = FileNames(FFolder.Dir());
#ifdef _WIN32
        // Its name stands in the folder, but no one can open it.
        ASSERT_EQ(names.size(), 1u);
        const std::wstring path = (FFolder.Dir() / *names.begin()).wstring();
        const HANDLE other =
            CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(other, INVALID_HANDLE_VALUE);
        if (other != INVALID_HANDLE_VALUE)
            CloseHandle(other);
#else
        // It has no name: no one can open it.
        EXPECT_TRUE(names.empty()) << *names.begin();
#endif
    }
    EXPECT_TRUE(FileNames(FFolder.Dir()).empty());
}

#ifndef _WIN32
TEST_F(FileStreamTest, NewFileGetsTheUmasksPermissionsAReplacedOneKeepsItsOwn) {
    struct TCase {
        mode_t Umask;
        int Existing; // the old file's mode, or -1 for none
        mode_t Expected;
    };
    // A new file gets 0666 without the umask's bits, so 027 gives 0640. A replaced file keeps its
    // mode even where the umask would forbid it: 0664 stays under 077.
    const TCase kCases[] = {
        {022, -1, 0644}, {077, -1, 0600}, {027, -1, 0640}, {022, 0600, 0600}, {077, 0664, 0664},
    };
    const std::string target = FFolder.PathOf("mode.txt");
    // The umask can only be read by setting it, and it holds for the whole process, so the old one
    // is kept for the end.
    const mode_t saved = umask(022);
    for (const TCase& c : kCases) {
        std::filesystem::remove(target);
        if (c.Existing >= 0) {
            WriteBytes(target, "old");
            // chmod ignores the umask, so the old file has exactly the mode in the table.
            chmod(target.c_str(), static_cast<mode_t>(c.Existing));
        }
        // Set only after the old file is ready, so that it bears on the writer alone.
        umask(c.Umask);
        {
            TAtomicFileWriter writer(target);
            writer.Write("new", 3);
            writer.Commit();
        }
        struct stat st {};
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        // The mask drops the file type: a regular file's 0100644 compares as 0644.
        EXPECT_EQ(st.st_mode & 07777, c.Expected)
            << "umask " << std::oct << c.Umask << std::dec << ", existing " << c.Existing;
    }
    umask(saved);
}
#endif

} // namespace
} // namespace vorn
