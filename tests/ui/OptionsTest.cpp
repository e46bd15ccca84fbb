// The Options dialog's captions and rules, and what its OK makes of the settings.
#include "ui/Options.h"

#include "platform/Registry_mem.h"
#include "tests/settings/SettingsRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <memory>

// GCC 12 at -O3 takes the strings inside these tables of cases for uninitialised (a false
// -Wmaybe-uninitialized; the Release build that make bench makes builds the tests too).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace vorn {
namespace {

using platform::RegDword;
using platform::RegSz;
namespace memreg = platform::memreg;

TEST(Options, FontButtonCaptions) {
    const TFontWords english = {"Cyrillic", ", Bold", ", Italic", ", Bold Italic"};
    // "кириллица" and ", курсив" in Windows-1251, as the Russian interface gives them.
    const TFontWords russian = {"\xEA\xE8\xF0\xE8\xEB\xEB\xE8\xF6\xE0", ", b",
                                ", \xEA\xF3\xF0\xF1\xE8\xE2", ", b i"};
    const struct {
        TFontDesc Font;
        const TFontWords& Words;
        std::string Caption;
    } cases[] = {
        // The settings' defaults.
        {{"Courier", 10, kClWindowText, 204, false, false, false, false},
         english,
         "Courier Cyrillic, 10"},
        {{"Arial", 12, 0, 204, true, true, false, false},
         english,
         "Arial Cyrillic, 12, Bold Italic"},
        {{"Arial", 9, 0, 204, true, false, false, false}, english, "Arial Cyrillic, 9, Bold"},
        {{"Tahoma", 8, 0, 204, false, true, false, false},
         russian,
         "Tahoma \xEA\xE8\xF0\xE8\xEB\xEB\xE8\xF6\xE0, 8, \xEA\xF3\xF0\xF1\xE8\xE2"},
        // Underline and strikeout show on the button itself, not in words.
        {{"Courier New", 11, 0, 204, false, false, true, true},
         english,
         "Courier New Cyrillic, 11"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FontButtonCaption(c.Font, c.Words), c.Caption);
}

TEST(Options, AMissingFaceGivesWayToAFixedPitchFaceOfTheSameCharset) {
    // The faces a system has, each in the character sets listed.
    const std::vector<std::pair<std::string, int>> system = {
        {"Courier", 0}, {"Courier New", 0}, {"Courier New", 204}, {"Lucida Console", 204}};
    const auto exists = [&](const std::string& face, int charset) {
        return std::find(system.begin(), system.end(), std::make_pair(face, charset)) !=
               system.end();
    };
    const auto noCourierNew = [&](const std::string& face, int charset) {
        return face != "Courier New" && exists(face, charset);
    };
    const struct {
        const char* Name;
        TFontDesc Font;
        std::function<bool(const std::string&, int)> Exists;
        std::string Face;
    } cases[] = {
        {"there, in its set", {"Lucida Console", 10, 0, 204}, exists, "Lucida Console"},
        // Courier has no Cyrillic here: a stand-in would be any face of the set.
        {"there, but not in its set", {"Courier", 10, 0, 204}, exists, "Courier New"},
        {"not there at all", {"Courier Cyrillic", 10, 0, 204}, exists, "Courier New"},
        {"neither: the system's fixed-pitch font", {"Courier", 10, 0, 204}, noCourierNew, ""},
        {"no set has it", {"Courier New", 10, 0, 161}, exists, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FaceInUse(c.Font, c.Exists), c.Face) << c.Name;
}

// When the first argument is true all three flags are off, whatever the second says. When it is
// false the first flag is on and the other two follow the second argument.
TEST(Options, HeaderButtonStates) {
    EXPECT_EQ(HeaderButtonStates(false, false), (THeaderButtons{true, false, false}));
    EXPECT_EQ(HeaderButtonStates(false, true), (THeaderButtons{true, true, true}));
    EXPECT_EQ(HeaderButtonStates(true, false), (THeaderButtons{false, false, false}));
    EXPECT_EQ(HeaderButtonStates(true, true), (THeaderButtons{false, false, false}));
}

class OptionsStore : public ::testing::Test {
protected:
    void SetUp() override { memreg::Reset(); }
    void TearDown() override { memreg::Reset(); }

    // Builds a new object from the registry as it stands at the call, so a test seeds first; the
    // caller owns the result.
    static std::unique_ptr<TSystemSettings> Load() {
        return std::make_unique<TSystemSettings>("Oru", "Vorn Plug-in", "2.0");
    }
};

TEST_F(OptionsStore, OkWithoutChangesRewritesEveryValue) {
    // "Font charset" and "Enable header corrector by default" are left out on purpose, so that the
    // checks below see their defaults, 204 and 1. "No" set to 0 is what makes the headers page
    // available.
    test::Seed({{"Main window", "Font name", RegSz("Arial")},
                {"Main window", "Background color", RegDword(0x00123456)},
                {"Custom headers", "No", RegDword(0)},
                {"Custom headers", "Disabled", RegDword(0)},
                {"Custom headers", "Count", RegDword(1)},
                {"Custom headers", "Header0", RegSz("X-Mailer")},
                {"Custom headers", "Value0", RegSz("\xD2\xE5\xF1\xF2")},
                {"Advanced", "Vorn default", RegDword(0)}});
    auto settings = Load();
    const TOptionsFields fields = OptionsFromSettings(*settings);
    EXPECT_TRUE(fields.HeadersPage);
    EXPECT_FALSE(fields.VornDefault);
    EXPECT_FALSE(RestartNeeded(fields, *settings));
    // Emptied after loading, so whatever is found below was written by ApplyOptions; otherwise the
    // seeded values would satisfy most checks even if it wrote nothing.
    memreg::Reset();
    ApplyOptions(fields, *settings);
    // Every value is written again, the ones that were absent with the defaults they loaded.
    EXPECT_EQ(test::Stored("Main window", "Font name"), RegSz("Arial"));
    EXPECT_EQ(test::Stored("Main window", "Background color"), RegDword(0x00123456));
    EXPECT_EQ(test::Stored("Main window", "Font charset"), RegDword(204));
    EXPECT_EQ(test::Stored("Custom headers", "Disabled"), RegDword(0));
    EXPECT_EQ(test::Stored("Custom headers", "Count"), RegDword(1));
    // Bytes above 0x7F must come through the cycle unchanged.
    EXPECT_EQ(test::Stored("Custom headers", "Value0"), RegSz("\xD2\xE5\xF1\xF2"));
    EXPECT_EQ(test::Stored("Advanced", "Vorn default"), RegDword(0));
    EXPECT_EQ(test::Stored("Advanced", "Enable header corrector by default"), RegDword(1));
    // "No" is the registry's own switch: the dialog never writes it.
    EXPECT_FALSE(test::Stored("Custom headers", "No").has_value());
}

TEST_F(OptionsStore, EditedFieldsReachTheSettings) {
    test::Seed({{"Custom headers", "No", RegDword(0)},
                {"Custom headers", "Count", RegDword(2)},
                {"Custom headers", "Header0", RegSz("A")},
                {"Custom headers", "Value0", RegSz("1")},
                {"Custom headers", "Header1", RegSz("B")},
                {"Custom headers", "Value1", RegSz("2")}});
    auto settings = Load();
    TOptionsFields fields = OptionsFromSettings(*settings);
    // The list goes from A, B to B and an empty entry. The count stays 2 while slot 0 changes from
    // A to B, so the stored entries must be rewritten, not just added to.
    fields.Headers.erase(fields.Headers.begin());
    fields.Headers.push_back({"", ""}); // nothing is checked: empty names are kept
    fields.Font = {"Arial", 12, 0x0000FF, 0, true, true, true, false};
    fields.VornDefault = false;
    fields.EnableHeaderCorrector = false;
    // Asked before ApplyOptions, while the settings still hold the old values to compare the
    // fields with.
    EXPECT_TRUE(RestartNeeded(fields, *settings));
    ApplyOptions(fields, *settings);
    EXPECT_EQ(*settings->Font, fields.Font);
    // The VornDefault field ends up in this member.
    EXPECT_FALSE(settings->KOI8Default);
    EXPECT_FALSE(settings->EnableHeaderCorrector);
    // Stops the test on a wrong count, before the items are indexed.
    ASSERT_EQ(settings->CustomHeaders->Count(), 2);
    EXPECT_EQ(settings->CustomHeaders->Items(0), (TCustomHeaderDef{"B", "2"}));
    EXPECT_EQ(settings->CustomHeaders->Items(1), (TCustomHeaderDef{"", ""}));
    EXPECT_EQ(test::Stored("Custom headers", "Count"), RegDword(2));
    EXPECT_EQ(test::Stored("Custom headers", "Header0"), RegSz("B"));
    EXPECT_EQ(test::Stored("Main window", "Font underline"), RegDword(1));
}

TEST_F(OptionsStore, HiddenHeadersPageLeavesTheHeadersAlone) {
    // "No" is true by default: no page, and neither the list nor its values are touched.
    test::Seed(
        {{"Custom headers", "Count", RegDword(1)}, {"Custom headers", "Header0", RegSz("X-Keep")}});
    auto settings = Load();
    // Added in memory only, so that the list and the registry differ: a write in either direction
    // would show up below.
    settings->CustomHeaders->Add("X-In-Memory", "1");
    TOptionsFields fields = OptionsFromSettings(*settings);
    EXPECT_FALSE(fields.HeadersPage);
    EXPECT_TRUE(fields.Headers.empty());
    ApplyOptions(fields, *settings);
    // A count of 1 also shows that the seeded X-Keep was not loaded while the page is hidden.
    ASSERT_EQ(settings->CustomHeaders->Count(), 1);
    EXPECT_EQ(settings->CustomHeaders->Items(0).Header, "X-In-Memory");
    EXPECT_EQ(test::Stored("Custom headers", "Count"), RegDword(1));
    EXPECT_EQ(test::Stored("Custom headers", "Header0"), RegSz("X-Keep"));
    // This value was never seeded, so its absence shows that the section was skipped rather than
    // filled with defaults.
    EXPECT_FALSE(test::Stored("Custom headers", "Disabled").has_value());
}

} // namespace
} // namespace vorn
