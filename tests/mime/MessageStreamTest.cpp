/*
 * Holds the block-by-block conversion to the result of converting the whole text at once: the same
 * bytes must come out whatever block size is tried and however few bytes the source gives per
 * read. The line reader is compared with SplitLines in the same way, over small blocks and small
 * line caps, and a seeded random run adds inputs dense in line ends. The remaining tests cover
 * file rewriting, where a callback reads the input and writes the output, and the destination may
 * change only if the callback finishes and the input did not change size meanwhile.
 */
#include "mime/MessageStream.h"

#include "codec/Encodings.h"
#include "mime/MessageFile.h"
#include "tests/support/MemoryStreams.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>

namespace vorn {
namespace {

using namespace std::string_literals;
using test::TMemorySink;
using test::TMemorySource;

// What the whole-text version writes: the message read into lines, joined, converted, split
// into lines again and written.
std::string ListOfLinesConversion(const std::string& input, const TCodeTable& table) {
    // The inner pair turns every line end into CR LF before the recoding, and the outer pair does
    // so again after it. A last line without an end gains one: "abc\r" and "abc" both give
    // "abc\r\n", while empty input stays empty.
    return JoinLines(SplitLines(RecodeText(JoinLines(SplitLines(input)), table)));
}

// maxRead caps what a single read hands out; the default leaves blockSize as the only limit.
std::string Streamed(const std::string& input, const TCodeTable& table, TLineEnds lineEnds,
                     std::size_t blockSize, std::size_t maxRead = SIZE_MAX) {
    TMemorySource source(input, maxRead);
    TMemorySink sink;
    RecodeStream(source, sink, table, lineEnds, blockSize);
    EXPECT_FALSE(sink.Committed) << "committing is the caller's step";
    return sink.Bytes;
}

struct TBoundaryCase {
    const char* Name;
    std::string Input;
};

// With blocks of 1 to 4 bytes every case puts some line end across a block boundary.
const TBoundaryCase kBoundaryCases[] = {
    {"Empty", ""},
    {"OnlyLineEnds", "\r\n\r\n\n\r\r\r\n\n"},
    {"CrEndsBlockLfStartsNext", "ab\r\ncd\r\n"}, // with blocks of 3: "ab\r" | "\ncd"
    {"NoFinalLineEnd", "one\r\ntwo"},
    {"LoneCr", "one\rtwo\r"},
    {"LoneLf", "one\ntwo\n"},
    {"LfCrIsTwoLineEnds", "a\n\rb"},
    {"CrCrLf", "a\r\r\nb"},
    {"FinalLoneCr", "abc\r"},
    {"SingleByte", "x"},
    {"NulAndHighBytes", "\xF0\xD2\0\xC9\r\n\xFF\x80\n"s},
    {"CyrillicLines", "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2\r\n\r\nabc\n\xE1\xE2\xE3"},
};

// gtest finds this overload by argument-dependent lookup and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const TBoundaryCase& c, std::ostream* os) {
    *os << c.Name;
}

class RecodeStreamTest : public testing::TestWithParam<TBoundaryCase> {};

TEST_P(RecodeStreamTest, CrLfOutputIsTheListOfLinesOutputAtEveryBlockSize) {
    const std::string& input = GetParam().Input;
    for (const TCodeTable* table : {&KOI2WinTable, &Win2KOITable}) {
        const std::string expected = ListOfLinesConversion(input, *table);
        for (std::size_t block :
             {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4}, kMessageBlockSize})
            EXPECT_EQ(Streamed(input, *table, TLineEnds::CrLf, block), expected)
                << "block size " << block;
        // A source that hands out fewer bytes than asked for (a pipe) changes nothing.
        EXPECT_EQ(Streamed(input, *table, TLineEnds::CrLf, 4, 3), expected);
    }
}

// The expected text has not been through SplitLines and JoinLines, so a missing final line end
// must stay missing: "one\r\ntwo" may not gain a CR LF here.
TEST_P(RecodeStreamTest, KeepLeavesEveryLineEndAsItCame) {
    const std::string& input = GetParam().Input;
    for (std::size_t block : {std::size_t{1}, std::size_t{3}, kMessageBlockSize})
        EXPECT_EQ(Streamed(input, KOI2WinTable, TLineEnds::Keep, block),
                  RecodeText(input, KOI2WinTable));
}

TEST_P(RecodeStreamTest, LineReaderGivesTheLinesOfSplitLinesWhateverItHolds) {
    const std::string& input = GetParam().Input;
    for (std::size_t block = 1; block <= 4; ++block)
        for (std::size_t cap = 1; cap <= 4; ++cap) {
            // The reader uses up its source, so each pair of block and cap needs a new one.
            TMemorySource source(input);
            TLineReader reader(source, block, cap);
            TLines lines;
            while (reader.Next()) {
                TMemorySink rest;
                // Read before PassRest, so it describes the line as Next left it.
                const bool truncated = reader.Truncated();
                // A truncated line holds exactly cap bytes, a whole one at most cap.
                EXPECT_TRUE(truncated ? reader.Line().size() == cap : reader.Line().size() <= cap);
                // PassRest hands over what did not fit in the cap. For "one" with cap 2, Line() is
                // "on" and the rest is "e"; with cap 3 the line fits exactly, counts as whole and
                // leaves no rest. Line() must still be valid afterwards, because the two are put
                // together below.
                reader.PassRest(&rest);
                EXPECT_EQ(truncated, !rest.Bytes.empty());
                lines.push_back(reader.Line() + rest.Bytes);
            }
            EXPECT_TRUE(reader.AtEnd());
            EXPECT_EQ(lines, SplitLines(input)) << "block " << block << ", cap " << cap;
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecodeStreamTest, testing::ValuesIn(kBoundaryCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(RecodeStreamRandomTest, MatchesTheListOfLinesOnTextDenseInLineEnds) {
    // A fixed seed makes each run produce the same 200 inputs, so a failure can be repeated.
    std::mt19937 random(7);
    // Mostly line-end bytes, so that runs of CR and LF meet every boundary position.
    const char alphabet[] = {'\r', '\n', '\r', '\n', 'a', '\xC1', '\0'};
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 39 and blocks from 1 to 8, so empty inputs and inputs shorter than
        // one block occur too.
        std::string input(random() % 40, ' ');
        for (auto& c : input)
            c = alphabet[random() % sizeof alphabet];
        const std::size_t block = 1 + random() % 8;
        // ASSERT ends the test at the first mismatch, where EXPECT could report up to 200.
        ASSERT_EQ(Streamed(input, KOI2WinTable, TLineEnds::CrLf, block),
                  ListOfLinesConversion(input, KOI2WinTable))
            << "block size " << block;
    }
}

class RewriteFileTest : public testing::Test {
protected:
    test::TTestFolder FFolder;
};

TEST_F(RewriteFileTest, SamePathIsReplacedOnlyWhenTheNewFileIsComplete) {
    const std::string path = FFolder.PathOf("message.txt");
    const std::string original(100000, 'x');
    test::WriteBytes(path, original);
    // Throws only after the whole output has been written, the latest moment the callback can
    // fail. Had the output gone straight into the input's path, the original would be lost by
    // then.
    const auto copyThenFail = [](TByteSource& input, TByteSink& output) {
        RecodeStream(input, output, KOI2WinTable, TLineEnds::Keep, 4096);
        throw std::runtime_error("disk full");
    };
    EXPECT_THROW(RewriteFile(path, path, copyThenFail), std::runtime_error);
    EXPECT_EQ(test::ReadBytes(path), original);
    // The folder listing also shows that no temporary file stays behind after the failure.
    EXPECT_EQ(test::FileNames(FFolder.Dir()), std::set<std::string>{"message.txt"});

    RewriteFile(path, path, [](TByteSource& input, TByteSink& output) {
        RecodeStream(input, output, KOI2WinTable, TLineEnds::CrLf, 4096);
    });
    // The original has no line end at all, so CrLf mode adds exactly one.
    EXPECT_EQ(test::ReadBytes(path), original + "\r\n");
    EXPECT_EQ(test::FileNames(FFolder.Dir()), std::set<std::string>{"message.txt"});
}

// The input changes while the body reads it, as when the host is still writing the message.
TEST_F(RewriteFileTest, InputThatChangesWhileReadRaisesAndCreatesNoOutput) {
    const std::string path = FFolder.PathOf("message.txt");
    const std::string output = FFolder.PathOf("out.txt");
    const std::string original(100000, 'x');
    // Marks the row that reads to the end before the change. It is tested before ReadBefore is
    // used as a buffer size, so no string of that length is ever requested.
    constexpr std::size_t kToTheEnd = SIZE_MAX;
    struct TCase {
        const char* Name;
        std::size_t ReadBefore; // bytes the body reads before the change
        std::uintmax_t NewSize;
    };
    const TCase cases[] = {
        {"cut", 4096, 50000},
        {"cut where the body has read to", 50000, 50000},
        {"emptied", 4096, 0},
        {"grown", 4096, 200000},
        {"grown by a byte once all was read", 100000, 100001},
        // Nothing is read after the change: only the check at the end can see it.
        {"grown after the body met the end", kToTheEnd, 100001},
    };
    for (const TCase& c : cases) {
        // Restores the 100000 bytes, since the previous row left the file at another size.
        test::WriteBytes(path, original);
        const auto readChangeRead = [&](TByteSource& input, TByteSink& sink) {
            if (c.ReadBefore == kToTheEnd) {
                RecodeStream(input, sink, KOI2WinTable, TLineEnds::Keep, 4096);
                std::filesystem::resize_file(path, c.NewSize);
                return;
            }
            std::string block(c.ReadBefore, '\0');
            // A read may return fewer bytes than asked for, hence the loop. It ends because no row
            // that gets here asks for more than the file's 100000 bytes.
            for (std::size_t at = 0; at < block.size();)
                at += input.Read(block.data() + at, block.size() - at);
            sink.Write(block.data(), block.size());
            std::filesystem::resize_file(path, c.NewSize);
            // Reading goes on after the change, so these rows allow the change to be noticed
            // either here or at the end.
            RecodeStream(input, sink, KOI2WinTable, TLineEnds::Keep, 4096);
        };
        // EXPECT_THROW would accept any runtime_error; the text is checked so that an unrelated
        // I/O failure does not pass for the detected change.
        try {
            RewriteFile(path, output, readChangeRead);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("changed while it was read"),
                      std::string::npos)
                << c.Name << ": " << error.what();
        }
        // Neither out.txt nor a temporary file may exist, even though the callback had already
        // written to the sink.
        EXPECT_EQ(test::FileNames(FFolder.Dir()), std::set<std::string>{"message.txt"}) << c.Name;
    }
}

TEST_F(RewriteFileTest, MissingInputCreatesNoOutput) {
    // The callback does nothing, so the error can only come from RewriteFile itself.
    EXPECT_THROW(RewriteFile(FFolder.PathOf("missing.txt"), FFolder.PathOf("out.txt"),
                             [](TByteSource&, TByteSink&) {}),
                 std::runtime_error);
    EXPECT_TRUE(test::FileNames(FFolder.Dir()).empty());
}

} // namespace
} // namespace vorn
