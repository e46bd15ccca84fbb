#include "plugin/Translator.h"

#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"
#include "platform/ModuleInfo_mem.h"
#include "platform/Registry_mem.h"
#include "settings/PluginDef.h"
#include "settings/VersionInfo.h"
#include "tests/settings/SettingsRegistry.h"
#include "tests/support/ForeignTexts.h"
#include "tests/support/MemoryStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace vorn {
namespace {

using platform::RegDword;
using platform::RegSz;
using platform::TRegValue;
namespace memreg = platform::memreg;

// "Это письмо написано по-русски, чтобы проверить, как почта передаёт текст." in Windows-1251.
const std::string kRussianWin =
    "\xDD\xF2\xEE\x20\xEF\xE8\xF1\xFC\xEC\xEE\x20\xED\xE0\xEF\xE8\xF1\xE0\xED\xEE\x20\xEF\xEE"
    "\x2D\xF0\xF3\xF1\xF1\xEA\xE8\x2C\x20\xF7\xF2\xEE\xE1\xFB\x20\xEF\xF0\xEE\xE2\xE5\xF0\xE8"
    "\xF2\xFC\x2C\x20\xEA\xE0\xEA\x20\xEF\xEE\xF7\xF2\xE0\x20\xEF\xE5\xF0\xE5\xE4\xE0\xB8\xF2"
    "\x20\xF2\xE5\xEA\xF1\xF2\x2E";

const std::string kInfo = "X-Vorn-Plugin-Info: v2.0.46";

// Tests index into this fixed layout: the type is at 2, the empty line at 4, the body at 5. One
// line added at the end of the header block moves the empty line to 5 and the body to 6.
TLines TextMessage(const std::string& contentType, const std::string& body) {
    return {"From: anna@example.org",
            "Mime-Version: 1.0",
            "Content-Type: " + contentType,
            "Subject: test",
            "",
            body,
            "-- ",
            "Anna"};
}

// iso-8859-1 is the label that the corrector replaces; under us-ascii or koi8-r the tests expect
// the line to stay as it is.
TLines Latin1Message(const std::string& body) {
    return TextMessage("text/plain; charset=iso-8859-1", body);
}

// Starts a test with an empty registry, a known module version, an empty directory and no settings
// installed. Settings are loaded late, by LoadSettings or the first CorrectBytes, which leaves the
// test body time to store registry values.
class HeaderCorrectorTest : public testing::Test {
protected:
    void SetUp() override {
        memreg::Reset();
        // Version 2.0.0.46, as the DLL's resource carries it.
        platform::modinfo::SetFileVersion(platform::TFileVersion{0x00020000u, 46u});
        ClearVersionText();
        FDir = std::filesystem::temp_directory_path() /
               (std::string("vorn-corrector-") +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // An aborted run may have left files here, and an old out.eml would upset the test that
        // expects no output after an error.
        std::filesystem::remove_all(FDir);
        // The name of a parameterised test contains a slash, as in
        // WritesTheChosenCharset/WOnVornText, so the path can be two levels deep and needs
        // create_directories.
        std::filesystem::create_directories(FDir);
    }

    void TearDown() override {
        // The global goes first because it points into FSettings. A null pointer is also what
        // makes CorrectBytes load fresh settings in the next test.
        SystemSettings = nullptr;
        FSettings.reset();
        ClearVersionText();
        std::filesystem::remove_all(FDir);
    }

    // Changes the registry alone: settings that are already loaded keep their values until
    // LoadSettings runs again.
    static void Set(const std::string& section, const std::string& name, const TRegValue& value) {
        test::Seed({{section, name, value}});
    }

    // Stores the list under indexes from 0. For {X-A, first} and {X-B, empty} that is Count 2,
    // Header0, Value0, Header1 and Value1. "No" must be stored as 0, since without it the settings
    // treat custom headers as absent and skip the rest.
    static void SetCustomHeaders(const std::vector<TCustomHeaderDef>& headers, bool disabled) {
        Set("Custom headers", "No", RegDword(0));
        Set("Custom headers", "Disabled", RegDword(disabled ? 1 : 0));
        Set("Custom headers", "Count", RegDword(static_cast<std::uint32_t>(headers.size())));
        for (std::size_t n = 0; n < headers.size(); ++n) {
            Set("Custom headers", "Header" + std::to_string(n), RegSz(headers[n].Header));
            Set("Custom headers", "Value" + std::to_string(n), RegSz(headers[n].Value));
        }
    }

    // The settings as the plug-in loads them at initialisation, from the registry as it stands.
    void LoadSettings() {
        // FSettings owns the object and SystemSettings merely points to it, so a test can change
        // fields through the pointer and the next correction sees them.
        FSettings = std::make_unique<TSystemSettings>("Oru", "Vorn Plug-in", "2.0");
        SystemSettings = FSettings.get();
    }

    std::string Path(const char* name) const { return (FDir / name).string(); }

    // Binary mode keeps CR and LF as they are on disk. A file that cannot be opened reads as an
    // empty string here, not as an error.
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The message through the corrector as real files; the output as the host would read it.
    std::string CorrectBytes(const std::string& input, const char* property) {
        // Settings that are already installed are kept, so a test may load them, edit them and
        // then correct. To pick up new registry values between two corrections it has to set
        // SystemSettings to null first.
        if (!SystemSettings)
            LoadSettings();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the corrector opens it.
        std::ofstream(Path("in.eml"), std::ios::binary) << input;
        CorrectHeaders(Path("in.eml"), Path("out.eml"), property);
        const std::string out = ReadBytes(Path("out.eml"));
        // The message held as lines gives the same bytes, and so does the stream in blocks of
        // a few bytes, which puts line ends across every boundary.
        const TCorrectorSettings settings = CorrectorSettings(*SystemSettings);
        // CorrectHeaderLines changes the list in place, so it gets its own split of the input
        // rather than anything taken from the output file.
        TLines lines = SplitLines(input);
        CorrectHeaderLines(lines, property, settings);
        EXPECT_EQ(JoinLines(lines), out) << "the list of lines gives other bytes";
        test::TMemorySource source(input);
        test::TMemorySink sink;
        CorrectHeadersStream(source, sink, property, settings, 3);
        EXPECT_EQ(sink.Bytes, out) << "blocks of 3 bytes give other bytes";
        return out;
    }

    // For messages given as lines. A null property means that the user made no choice; input with
    // other line ends has to go to CorrectBytes directly, because joining here writes CR LF.
    TLines Correct(const TLines& message, const char* property = nullptr) {
        const std::string out = CorrectBytes(JoinLines(message), property);
        // JoinLines puts CR LF after each line, so a text comes through splitting and joining
        // unchanged only if it had those ends throughout, the last line included.
        EXPECT_EQ(JoinLines(SplitLines(out)), out) << "every output line ends in CR LF";
        return SplitLines(out);
    }

    std::unique_ptr<TSystemSettings> FSettings;
    std::filesystem::path FDir;
};

// The Content-Type line of a corrected text message, which sits at index 2 in these fixtures.
std::string TypeLine(const TLines& message) {
    return message.at(2);
}

// One row of the charset decision. Name becomes part of the test's name, so it must be unique in
// the table and made of letters and digits.
struct TChoiceCase {
    const char* Name;
    const char* Property; // the message's property text; null for none
    bool AnalyzeOnSend;
    bool KOI8Default;
    bool BodyInKoi; // the Russian body in Vorn-R bytes instead of Windows-1251
    const char* Expected;
};

// In each row the source that should win disagrees with the ones it should beat. In WOnVornText
// the body and the default both point to koi8-r, so windows-1251 can come from the W alone; in
// AnalyserOffDefaultVorn the body is Windows text and the default gives koi8-r.
const TChoiceCase kChoiceCases[] = {
    // The user's choice wins over the analyser and the default.
    {"WOnVornText", "W", true, true, true, "windows-1251"},
    {"KOnWindowsText", "K", true, false, false, "koi8-r"},
    {"KWithAnalyserOff", "K", false, false, false, "koi8-r"},
    // No choice: the analyser decides when it may.
    {"NoChoiceWindowsText", nullptr, true, true, false, "windows-1251"},
    {"NoChoiceVornText", nullptr, true, false, true, "koi8-r"},
    {"EmptyChoiceIsNone", "", true, true, false, "windows-1251"},
    // With the analyser off the default setting decides.
    {"AnalyserOffDefaultVorn", nullptr, false, true, false, "koi8-r"},
    {"AnalyserOffDefaultWindows", nullptr, false, false, true, "windows-1251"},
    // A property text the dialog never writes counts as no choice.
    {"UnknownChoiceUsesAnalyser", "X", true, true, false, "windows-1251"},
    {"LowerCaseChoiceIsUnknown", "w", false, true, false, "koi8-r"},
};

class CorrectorChoice : public HeaderCorrectorTest,
                        public testing::WithParamInterface<TChoiceCase> {};

TEST_P(CorrectorChoice, WritesTheChosenCharset) {
    const TChoiceCase& c = GetParam();
    // Both values must be in the registry before Correct, which loads the settings on its first
    // call.
    Set("Advanced", "Analyze on send", RegDword(c.AnalyzeOnSend));
    Set("Advanced", "Vorn default", RegDword(c.KOI8Default));
    const std::string body = c.BodyInKoi ? Win2KOI(kRussianWin) : kRussianWin;

    const TLines out = Correct(Latin1Message(body), c.Property);

    EXPECT_EQ(TypeLine(out), std::string("Content-Type: text/plain; charset=") + c.Expected);
    // The four header lines keep indexes 0 to 3, so the information header lands at 4, in front of
    // the empty line.
    EXPECT_EQ(out.at(4), kInfo);
    EXPECT_EQ(out.at(6), body) << "the body's bytes are never converted";
}

INSTANTIATE_TEST_SUITE_P(Choices, CorrectorChoice, testing::ValuesIn(kChoiceCases),
                         [](const auto& param) { return std::string(param.param.Name); });

// Pairs of bytes that score in one of the two readings only, by weight.
struct TOneSidedPairs {
    // Keyed by weight, with one sample pair for a weight: emplace keeps the first pair found and
    // drops later ones of the same weight.
    std::map<std::int32_t, std::string> VornOnly;
    std::map<std::int32_t, std::string> WindowsOnly;
};

// Tries all 128 x 128 pairs of bytes from 0x80 up. Reading 0 is the Vorn one and reading 1 the
// Windows one. A pair that scores in just one of them lets a test raise that score and leave the
// other at zero.
TOneSidedPairs FindOneSidedPairs() {
    TOneSidedPairs pairs;
    for (int a = 0x80; a < 0x100; ++a)
        for (int b = 0x80; b < 0x100; ++b) {
            const std::string pair{static_cast<char>(a), static_cast<char>(b)};
            const std::int32_t k = DigramScore(pair, 0);
            const std::int32_t w = DigramScore(pair, 1);
            if (k > 0 && w == 0)
                pairs.VornOnly.emplace(k, pair);
            if (w > 0 && k == 0)
                pairs.WindowsOnly.emplace(w, pair);
        }
    return pairs;
}

// A run of whole pairs whose weights add up to exactly target.
std::string PairsScoring(const std::map<std::int32_t, std::string>& byWeight, int target) {
    // from[t] is the weight of the last pair in a run that totals t, or -1 if no run reaches t.
    // With weights 2 and 3 and target 5 the table becomes 0, -1, 2, 3, 2, 2.
    std::vector<int> from(static_cast<std::size_t>(target) + 1, -1);
    // The empty run reaches 0. Without this seed no total could be reached, as each one builds on
    // a smaller one.
    from[0] = 0;
    for (int total = 1; total <= target; ++total)
        for (const auto& [weight, pair] : byWeight)
            if (weight <= total && from[static_cast<std::size_t>(total - weight)] >= 0) {
                from[static_cast<std::size_t>(total)] = weight;
                // The map is in ascending order, so the lightest weight that works is kept; one
                // way to reach a total is enough.
                break;
            }
    // An unreachable target gives an empty text, which the caller's score assertion then reports
    // as a bad fixture.
    if (from[static_cast<std::size_t>(target)] < 0)
        return {};
    std::string text;
    // Walks back from the target, taking off the weight just used. In the example with 2 and 3 it
    // goes 5, 3, 0 and appends the pair of weight 2, then that of weight 3. It ends because the
    // weights are all above zero.
    for (int total = target; total > 0; total -= from[static_cast<std::size_t>(total)])
        text += byWeight.at(from[static_cast<std::size_t>(total)]);
    return text;
}

// K and W are the scores the text must reach in reading 0 and reading 1.
struct TThresholdCase {
    int K;
    int W;
    const char* Expected; // null: the analyser gives no name
};

TEST_F(HeaderCorrectorTest, DetectCharsetNeedsOneAndAHalfTimesTheOtherScore) {
    LoadSettings();
    const TOneSidedPairs pairs = FindOneSidedPairs();
    // 300 is exactly 1.5 times 200 and still gives a name, while 299 does not; the swapped rows
    // check the same limit for the other charset. Two zero scores give no name, though 0 is 1.5
    // times 0, and any lead over zero, such as 50, is enough.
    const TThresholdCase cases[] = {
        {300, 200, "koi8-r"}, {299, 200, nullptr}, {200, 300, "windows-1251"},
        {200, 299, nullptr},  {0, 0, nullptr},     {50, 0, "koi8-r"},
    };
    for (const TThresholdCase& c : cases) {
        const std::string text =
            PairsScoring(pairs.VornOnly, c.K) + PairsScoring(pairs.WindowsOnly, c.W);
        // Checks the fixture before the result: the pairs must add up as planned, with nothing
        // extra scored where two of them meet.
        ASSERT_EQ(DigramScore(text, 0), c.K) << "fixture for K=" << c.K;
        ASSERT_EQ(DigramScore(text, 1), c.W) << "fixture for W=" << c.W;
        const auto name = DetectCharset(TLines{text});
        if (c.Expected)
            EXPECT_EQ(name, std::optional<std::string_view>(c.Expected))
                << "K=" << c.K << " W=" << c.W;
        else
            EXPECT_FALSE(name.has_value()) << "K=" << c.K << " W=" << c.W;
    }
}

TEST_F(HeaderCorrectorTest, UndecidedAnalysisFallsBackToTheDefault) {
    // An empty registry would load this default as true, so windows-1251 in the result shows that
    // the stored 0 was used.
    Set("Advanced", "Vorn default", RegDword(0));
    const TLines out = Correct(Latin1Message("Plain Latin text scores the same in both readings."));
    EXPECT_EQ(TypeLine(out), "Content-Type: text/plain; charset=windows-1251");
}

TEST_F(HeaderCorrectorTest, AnalyserSeesOnlyTheFirst10240Bytes) {
    Set("Advanced", "Vorn default", RegDword(1));
    const TLines head = {"Mime-Version: 1.0", "Content-Type: text/plain; charset=iso-8859-1", ""};
    // Joined, the head takes 19 + 46 + 2 = 67 bytes, CR LF included, and the filler line needs 2
    // more for its own end. With a cap of 10240 that leaves 10171 letters.
    const std::size_t fill = kAnalysisCap - JoinLines(head).size() - 2;

    // Latin filler up to byte 10240, the Russian text after it: only the default can decide.
    TLines late = head;
    late.push_back(std::string(fill, 'a'));
    ASSERT_EQ(JoinLines(late).size(), kAnalysisCap);
    late.push_back(kRussianWin);
    // The type is at index 1 in this shorter head. Had the Russian text been analysed, the result
    // would be windows-1251, as in the second half.
    EXPECT_EQ(Correct(late).at(1), "Content-Type: text/plain; charset=koi8-r");

    // The same lines with the Russian text first: the analyser sees it.
    TLines early = head;
    early.push_back(kRussianWin);
    early.push_back(std::string(fill, 'a'));
    EXPECT_EQ(Correct(early).at(1), "Content-Type: text/plain; charset=windows-1251");
}

// With no custom headers in the registry and no charset rewritten, the information header is not
// added either, so the lines come out as they went in.
TEST_F(HeaderCorrectorTest, LabelOtherThanLatin1StaysAndOutputEqualsInput) {
    for (const char* type : {"text/plain; charset=us-ascii", "text/plain; charset=koi8-r"}) {
        // Makes CorrectBytes load the settings anew for each label.
        SystemSettings = nullptr;
        const TLines in = TextMessage(type, kRussianWin);
        // Lone LF line ends in the input: the output is the input with CR LF after each line.
        std::string lf;
        for (const auto& line : in)
            lf += line + "\n";
        EXPECT_EQ(CorrectBytes(lf, nullptr), JoinLines(in)) << type;
    }
}

// Mail in another language keeps the label it came with: written over with the default, the
// recipient reads a French "Voilà" as "Voilю". Nothing changes, so no information header.
TEST_F(HeaderCorrectorTest, TextInAnotherLanguageKeepsItsLabel) {
    for (const bool analyse : {true, false}) {
        Set("Advanced", "Analyze on send", RegDword(analyse ? 1 : 0));
        for (const test::TForeignText& t : test::ForeignTexts()) {
            SystemSettings = nullptr;
            const std::string label =
                std::string("text/plain; charset=") +
                (std::string_view(t.Charset) == "windows-1252" ? "iso-8859-1" : t.Charset);
            const TLines in = TextMessage(label, test::EncodeIn(t.Charset, t.Text).value());
            EXPECT_EQ(Correct(in), in) << t.Name << (analyse ? "" : ", analyser off");
        }
    }
}

struct TForeignLabelCase {
    const char* Name;
    TLines Message;
    const char* Property;
    TLines Expected;
};

TEST_F(HeaderCorrectorTest, OnlyTheLabelOfAnotherLanguageStays) {
    SetCustomHeaders({{"X-A", "first"}}, false);
    const std::string french =
        test::EncodeIn("windows-1252", U"Voilà une lettre écrite en français, à bientôt.").value();
    // Too short for the damage model: one Russian word.
    const std::string shortRussian = "\xE4\xE0"; // "да" in Windows-1251
    const TForeignLabelCase kCases[] = {
        // Custom headers still come, with the information header; the label stays.
        {"CustomHeadersAdded",
         Latin1Message(french),
         nullptr,
         {"From: anna@example.org", "Mime-Version: 1.0",
          "Content-Type: text/plain; charset=iso-8859-1", "Subject: test", kInfo, "X-A: first", "",
          french, "-- ", "Anna"}},
        // The user's choice for the message wins over the text.
        {"ChoiceWins",
         Latin1Message(french),
         "W",
         {"From: anna@example.org", "Mime-Version: 1.0",
          "Content-Type: text/plain; charset=windows-1251", "Subject: test", kInfo, "X-A: first",
          "", french, "-- ", "Anna"}},
        // A Russian text too short to judge as a language is still labelled.
        {"ShortRussianIsLabelled",
         Latin1Message(shortRussian),
         nullptr,
         {"From: anna@example.org", "Mime-Version: 1.0",
          "Content-Type: text/plain; charset=windows-1251", "Subject: test", kInfo, "X-A: first",
          "", shortRussian, "-- ", "Anna"}},
    };
    for (const TForeignLabelCase& c : kCases) {
        SystemSettings = nullptr;
        EXPECT_EQ(Correct(c.Message, c.Property), c.Expected) << c.Name;
    }
}

TEST_F(HeaderCorrectorTest, InformationAndCustomHeadersEndTheHeaderBlock) {
    // A header with an empty value is still written, as its name, a colon and a space.
    SetCustomHeaders({{"X-A", "first"}, {"X-B", ""}}, false);
    const TLines out = Correct(Latin1Message(kRussianWin));
    const TLines expected = {"From: anna@example.org",
                             "Mime-Version: 1.0",
                             "Content-Type: text/plain; charset=windows-1251",
                             "Subject: test",
                             kInfo,
                             "X-A: first",
                             "X-B: ",
                             "",
                             kRussianWin,
                             "-- ",
                             "Anna"};
    EXPECT_EQ(out, expected);
}

// One message before and after correction, with K as the user's choice in all rows.
struct TPlacementCase {
    const char* Name;
    TLines Input;
    bool CustomEnabled;
    TLines Expected;
};

// The information header is expected when custom headers are on or a charset was rewritten, and is
// absent when neither holds, as in NotMimeWithoutCustomHeaders. The rows use kInfo while the table
// is initialised, so kInfo has to stay defined above it.
const TPlacementCase kPlacementCases[] = {
    // Not MIME: the charset stays, the headers still come when custom headers are on.
    {"NotMimeWithCustomHeaders",
     {"Subject: hi", "Content-Type: text/plain; charset=iso-8859-1", "", "body"},
     true,
     {"Subject: hi", "Content-Type: text/plain; charset=iso-8859-1", kInfo, "X-A: 1", "", "body"}},
    {"NotMimeWithoutCustomHeaders",
     {"Subject: hi", "Content-Type: text/plain; charset=iso-8859-1", "", "body"},
     false,
     {"Subject: hi", "Content-Type: text/plain; charset=iso-8859-1", "", "body"}},
    // No Content-Type at all.
    {"NoContentType",
     {"Mime-Version: 1.0", "Subject: hi", "", "body"},
     true,
     {"Mime-Version: 1.0", "Subject: hi", kInfo, "X-A: 1", "", "body"}},
    // Disabled custom headers and a rewritten charset: the information header alone.
    {"DisabledButChanged",
     {"Mime-Version: 1.0", "Content-Type: text/plain; charset=\"iso-8859-1\"", "", "body"},
     false,
     {"Mime-Version: 1.0", "Content-Type: text/plain; charset=\"koi8-r\"", kInfo, "", "body"}},
    // No empty line: the added lines follow the last line.
    {"NoEmptyLine",
     {"Subject: hi", "X-Other: 1"},
     true,
     {"Subject: hi", "X-Other: 1", kInfo, "X-A: 1"}},
    // No lines at all: the added lines are the message.
    {"NoLines", {}, true, {kInfo, "X-A: 1"}},
    // First-level parts are rewritten, the top-level Content-Type is not.
    {"MultipartTwoParts",
     {"Mime-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"xyz\"", "", "preamble",
      "--xyz", "Content-Type: text/plain; charset=iso-8859-1", "", "one", "--xyz",
      "Content-Type: text/html; charset=iso-8859-1", "", "two", "--xyz--", ""},
     false,
     {"Mime-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"xyz\"", kInfo, "", "preamble",
      "--xyz", "Content-Type: text/plain; charset=koi8-r", "", "one", "--xyz",
      "Content-Type: text/html; charset=koi8-r", "", "two", "--xyz--", ""}},
};

class CorrectorPlacement : public HeaderCorrectorTest,
                           public testing::WithParamInterface<TPlacementCase> {};

TEST_P(CorrectorPlacement, AddsLinesAtTheEndOfTheHeaderBlock) {
    const TPlacementCase& c = GetParam();
    // X-A is stored in both branches, so when it does not show up in the output the Disabled flag
    // is the reason, not an empty list.
    if (c.CustomEnabled)
        SetCustomHeaders({{"X-A", "1"}}, false);
    else
        SetCustomHeaders({{"X-A", "1"}}, true);
    EXPECT_EQ(Correct(c.Input, "K"), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Placement, CorrectorPlacement, testing::ValuesIn(kPlacementCases),
                         [](const auto& param) { return std::string(param.param.Name); });

// The corrector does not look for headers it added before. In the second pass the label is already
// windows-1251, so the additions come from custom headers being on, not from a rewrite.
TEST_F(HeaderCorrectorTest, SecondPassAddsTheHeadersAgain) {
    SetCustomHeaders({{"X-A", "1"}}, false);
    const TLines once = Correct(Latin1Message("text"), "W");
    const TLines twice = Correct(once, "W");
    EXPECT_EQ(std::count(twice.begin(), twice.end(), kInfo), 2);
    EXPECT_EQ(std::count(twice.begin(), twice.end(), std::string("X-A: 1")), 2);
}

TEST_F(HeaderCorrectorTest, SettingsAreReadAtEveryCall) {
    LoadSettings();
    // The fields are changed on the loaded object and not in the registry. CorrectBytes keeps this
    // object because the global is set, so both corrections see the edits.
    SystemSettings->AnalyzeOnSend = false;
    SystemSettings->KOI8Default = true;
    EXPECT_EQ(TypeLine(Correct(Latin1Message(kRussianWin))),
              "Content-Type: text/plain; charset=koi8-r");
    SystemSettings->KOI8Default = false;
    EXPECT_EQ(TypeLine(Correct(Latin1Message(kRussianWin))),
              "Content-Type: text/plain; charset=windows-1251");
}

TEST_F(HeaderCorrectorTest, FileErrorsRaiseAndLeaveNoOutput) {
    LoadSettings();
    EXPECT_THROW(CorrectHeaders(Path("missing.eml"), Path("out.eml"), nullptr), std::runtime_error);
    // An input that cannot be read must fail before the output file is created.
    EXPECT_FALSE(std::filesystem::exists(Path("out.eml")));
    std::ofstream(Path("in.eml"), std::ios::binary) << "Subject: x\r\n";
    // The corrector does not create the folder of its output; a path into one that does not exist
    // is an error.
    EXPECT_THROW(CorrectHeaders(Path("in.eml"), Path("no-such-dir/out.eml"), nullptr),
                 std::runtime_error);
}

TEST_F(HeaderCorrectorTest, WithoutSettingsTheCorrectorFails) {
    std::ofstream(Path("in.eml"), std::ios::binary) << "Subject: x\r\n";
    // Calls CorrectHeaders directly, since CorrectBytes would load settings. A missing settings
    // object is reported as a logic_error, unlike the runtime_error of a file problem, and even a
    // choice of K does not get round it.
    EXPECT_THROW(CorrectHeaders(Path("in.eml"), Path("out.eml"), "K"), std::logic_error);
}

} // namespace
} // namespace vorn
