/*
 * Checks the two file translators, KOI8-R to Windows-1251 and back, by writing a file, translating
 * it and comparing the bytes of the result. The table covers both directions with the different
 * line ends, which all come out as CR LF. Further tests send the byte values through both
 * directions in turn and check the errors for files that cannot be opened.
 */
#include "plugin/Translator.h"

#include "codec/Encodings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vorn {
namespace {

// "Привет" and "мир" in both encodings.
constexpr char kHelloKoi[] = "\xF0\xD2\xC9\xD7\xC5\xD4";
constexpr char kHelloWin[] = "\xCF\xF0\xE8\xE2\xE5\xF2";
constexpr char kWorldKoi[] = "\xCD\xC9\xD2";
constexpr char kWorldWin[] = "\xEC\xE8\xF0";

using TTranslate = void (*)(const std::string&, const std::string&);

// Translate is the function under test, so one test body serves both directions. Name ends up in
// the test's name and must be unique.
struct TTranslatorCase {
    const char* Name;
    TTranslate Translate;
    std::string Input;
    std::string Output;
};

// These two strings hold the same text in the two encodings. They must stay above the case table,
// which is built from them during initialisation.
const std::string kKoiLines = std::string(kHelloKoi) + ", " + kWorldKoi;
const std::string kWinLines = std::string(kHelloWin) + ", " + kWorldWin;

// A lone CR or a lone LF counts as one line end and a CR LF pair as one, not two. A last line
// without an end gains one, an empty line stays, and an empty file stays empty.
const TTranslatorCase kTranslatorCases[] = {
    {"KOI2WinCrLf", TranslateKOI2Win, kKoiLines + "\r\nabc\r\n", kWinLines + "\r\nabc\r\n"},
    {"KOI2WinLoneCr", TranslateKOI2Win, kKoiLines + "\rabc\r", kWinLines + "\r\nabc\r\n"},
    {"KOI2WinLoneLf", TranslateKOI2Win, kKoiLines + "\nabc\n", kWinLines + "\r\nabc\r\n"},
    {"KOI2WinLastLineWithoutEnd", TranslateKOI2Win, "abc\n" + kKoiLines,
     "abc\r\n" + kWinLines + "\r\n"},
    {"KOI2WinEmpty", TranslateKOI2Win, "", ""},
    {"Win2KOICrLf", TranslateWin2KOI, kWinLines + "\r\n\r\nabc\r\n", kKoiLines + "\r\n\r\nabc\r\n"},
    {"Win2KOILoneCr", TranslateWin2KOI, kWinLines + "\r" + kWinLines,
     kKoiLines + "\r\n" + kKoiLines + "\r\n"},
    {"Win2KOILoneLf", TranslateWin2KOI, "abc\n" + kWinLines + "\n", "abc\r\n" + kKoiLines + "\r\n"},
};

class TranslatorFiles : public testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() /
               (std::string("vorn-translator-") +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(FDir);
        // Parameterised test names contain a slash, so more than one level may have to be created.
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    std::string PathOf(const char* name) const { return (FDir / name).string(); }

    static void WriteBytes(const std::string& path, const std::string& bytes) {
        // The stream is a temporary, closed at the end of the statement, so the translator finds
        // the complete file.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path FDir;
};

class TranslatorTest : public TranslatorFiles,
                       public testing::WithParamInterface<TTranslatorCase> {};

TEST_P(TranslatorTest, ConvertsEveryByteAndEndsEveryLineWithCrLf) {
    const auto& c = GetParam();
    WriteBytes(PathOf("in.txt"), c.Input);
    c.Translate(PathOf("in.txt"), PathOf("out.txt"));
    EXPECT_EQ(ReadBytes(PathOf("out.txt")), c.Output);
}

INSTANTIATE_TEST_SUITE_P(Cases, TranslatorTest, testing::ValuesIn(kTranslatorCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(TranslatorFiles, KOI2WinThenWin2KOIGivesBackEveryByte) {
    // Every byte value except the line ends, 16 to a line.
    std::string text;
    for (int b = 0; b < 256; ++b) {
        // A CR or LF inside the text would be taken for a line end and come back as CR LF, which
        // would break the comparison. Both fall in the first row, so that line has 14 bytes and
        // the other fifteen have 16.
        if (b != '\r' && b != '\n')
            text += static_cast<char>(b);
        if (b % 16 == 15)
            text += "\r\n";
    }
    WriteBytes(PathOf("in.txt"), text);
    TranslateKOI2Win(PathOf("in.txt"), PathOf("win.txt"));
    // Without this check, two translators that merely copied the file would pass.
    EXPECT_NE(ReadBytes(PathOf("win.txt")), text);
    TranslateWin2KOI(PathOf("win.txt"), PathOf("back.txt"));
    EXPECT_EQ(ReadBytes(PathOf("back.txt")), text);
}

// The input has to be opened before the output is created, or a failed call would leave an empty
// file behind.
TEST_F(TranslatorFiles, MissingInputRaisesAndLeavesNoOutput) {
    for (TTranslate translate : {TranslateKOI2Win, TranslateWin2KOI}) {
        EXPECT_THROW(translate(PathOf("missing.txt"), PathOf("out.txt")), std::runtime_error);
        EXPECT_FALSE(std::filesystem::exists(PathOf("out.txt")));
    }
}

// The input is valid here, so the error can come only from the output path.
TEST_F(TranslatorFiles, OutputThatCannotBeCreatedRaises) {
    WriteBytes(PathOf("in.txt"), kKoiLines);
    for (TTranslate translate : {TranslateKOI2Win, TranslateWin2KOI})
        EXPECT_THROW(translate(PathOf("in.txt"), PathOf("no-such-folder/out.txt")),
                     std::runtime_error);
}

} // namespace
} // namespace vorn
