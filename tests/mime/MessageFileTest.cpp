/*
 * Checks that text splits into lines at CR LF, lone CR and lone LF alike, and that joining puts CR
 * LF after every line, first on strings in memory and then through real files. The string cases
 * are table rows, each run as its own parameterized test. The file cases share a fixture that
 * gives the running test its own directory and raw byte access, so no line end is translated
 * between the test and the disk.
 */
#include "mime/MessageFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vorn {
namespace {

using namespace std::string_literals;

// Name becomes the suffix of the generated test, so it has to be unique and hold only letters,
// digits and underscores.
struct TSplitCase {
    const char* Name;
    std::string Text;
    TLines Lines;
};

const TSplitCase kSplitCases[] = {
    {"CrLf", "one\r\ntwo\r\n", {"one", "two"}},
    {"LoneCr", "one\rtwo\r", {"one", "two"}},
    {"LoneLf", "one\ntwo\n", {"one", "two"}},
    {"LastLineWithoutEnd", "one\r\ntwo", {"one", "two"}},
    {"Empty", "", {}},
    {"OnlyALineEnd", "\r\n", {""}},
    {"EmptyLinesKept", "one\r\n\r\n\ntwo\r\n", {"one", "", "", "two"}},
    // LF then CR is two line ends, CR then CR LF too.
    {"LfCr", "one\n\rtwo", {"one", "", "two"}},
    {"CrCrLf", "one\r\r\ntwo", {"one", "", "two"}},
    {"NulByteKept", "o\0ne\r\ntw\0o"s, {"o\0ne"s, "tw\0o"s}},
};

class SplitLinesTest : public testing::TestWithParam<TSplitCase> {};

TEST_P(SplitLinesTest, SplitsAtEveryLineEnd) {
    EXPECT_EQ(SplitLines(GetParam().Text), GetParam().Lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitLinesTest, testing::ValuesIn(kSplitCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(JoinLinesTest, PutsCrLfAfterEveryLine) {
    EXPECT_EQ(JoinLines({"one", "", "tw\0o"s}), "one\r\n\r\ntw\0o\r\n"s);
    EXPECT_EQ(JoinLines({}), "");
}

class MessageFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the path, so tests of this fixture do not share a
        // directory.
        FDir = std::filesystem::temp_directory_path() /
               (std::string("vorn-messagefile-") +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed before TearDown may have left files here.
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    std::string PathOf(const char* name) const { return (FDir / name).string(); }

    void WriteBytes(const std::string& path, const std::string& bytes) const {
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // the caller reads them back.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::string ReadBytes(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path FDir;
};

TEST_F(MessageFileTest, ReadsLinesAndWritesThemWithCrLf) {
    const std::string in = PathOf("in.txt");
    const std::string out = PathOf("out.txt");
    // Four lines with three kinds of ending: the last has none, yet gets CR LF on writing, so 10
    // bytes in become 14 bytes out.
    WriteBytes(in, "a\r\nb\rc\nd\0e"s);
    const TLines lines = ReadMessageFile(in);
    EXPECT_EQ(lines, (TLines{"a", "b", "c", "d\0e"s}));
    WriteMessageFile(out, lines);
    EXPECT_EQ(ReadBytes(out), "a\r\nb\r\nc\r\nd\0e\r\n"s);
}

TEST_F(MessageFileTest, EmptyFileHasNoLines) {
    const std::string in = PathOf("empty.txt");
    WriteBytes(in, "");
    EXPECT_TRUE(ReadMessageFile(in).empty());
    WriteMessageFile(PathOf("out.txt"), {});
    EXPECT_EQ(ReadBytes(PathOf("out.txt")), "");
}

TEST_F(MessageFileTest, MissingInputRaises) {
    EXPECT_THROW(ReadMessageFile(PathOf("missing.txt")), std::runtime_error);
}

TEST_F(MessageFileTest, OutputInMissingFolderRaises) {
    EXPECT_THROW(WriteMessageFile(PathOf("no-such-folder/out.txt"), {"a"}), std::runtime_error);
}

} // namespace
} // namespace vorn
