/*
 * Checks how the plug-in's settings are loaded from the registry and saved to it, using the
 * in-memory registry. A test seeds values, builds a TSystemSettings, whose constructor loads them,
 * and then looks at the fields, or calls Save and reads the stored values back. The custom headers
 * need the most care: the value "No" decides whether the rest of their key is read or written, and
 * "Count" rules how many entries are loaded, up to a guard. The registry is shared by the tests,
 * so the fixture clears it before and after each one.
 */
#include "settings/PluginDef.h"

#include "platform/Registry_mem.h"
#include "tests/settings/SettingsRegistry.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using platform::RegDword;
using platform::RegSz;
using platform::TRegRoot;
using platform::TRegValue;
namespace memreg = platform::memreg;

using test::Seed;
using test::Stored;
using test::TStoredValue;
const std::string& kBaseKey = test::kSettingsKey;

// The three names form the key path Software\Oru\Vorn Plug-in\2.0 under the current user.
// Construction already loads, so the registry has to be seeded before this call.
std::unique_ptr<TSystemSettings> NewSettings() {
    return std::make_unique<TSystemSettings>("Oru", "Vorn Plug-in", "2.0");
}

// Copies the entries in index order, so a whole list can be compared with one EXPECT_EQ.
std::vector<TCustomHeaderDef> Entries(const TCustomHeaders& headers) {
    std::vector<TCustomHeaderDef> entries;
    for (int n = 0; n < headers.Count(); ++n)
        entries.push_back(headers.Items(n));
    return entries;
}

// What Save writes for the settings that an empty registry loads.
const std::vector<TStoredValue> kDefaultsWritten = {
    {"Main window", "Toolbar", RegDword(1)},
    {"Main window", "Statusbar", RegDword(1)},
    {"Main window", "Maximized", RegDword(0)},
    {"Main window", "Background color", RegDword(0x80000005u)},
    {"Main window", "Word wrap", RegDword(1)},
    {"Main window", "Font name", RegSz("Courier")},
    {"Main window", "Font size", RegDword(10)},
    {"Main window", "Font color", RegDword(0x80000008u)},
    {"Main window", "Font charset", RegDword(204)},
    {"Main window", "Font bold", RegDword(0)},
    {"Main window", "Font italic", RegDword(0)},
    {"Main window", "Font underline", RegDword(0)},
    {"Main window", "Font strikeout", RegDword(0)},
    {"Advanced", "Auto decode RFC1522 headers", RegDword(1)},
    {"Advanced", "Analyze on open", RegDword(1)},
    {"Advanced", "Analyze on send", RegDword(1)},
    {"Advanced", "Vorn default", RegDword(1)},
    {"Advanced", "Enable header corrector by default", RegDword(1)},
};

// Clears the registry on both sides of a test, because it is global state that other suites in the
// same program may also use.
class PluginDefTest : public ::testing::Test {
protected:
    void SetUp() override { memreg::Reset(); }
    void TearDown() override { memreg::Reset(); }
};

// Missing values must fall back to the defaults without being stored: loading creates no keys, so
// the dump at the end still has just the two roots.
TEST_F(PluginDefTest, EmptyRegistryGivesTheDefaultsAndStaysEmpty) {
    const auto settings = NewSettings();
    EXPECT_TRUE(settings->Toolbar);
    EXPECT_TRUE(settings->Statusbar);
    EXPECT_FALSE(settings->Maximized);
    EXPECT_EQ(settings->BackgroundColor, static_cast<TColor>(0x80000005u));
    EXPECT_TRUE(settings->WordWrap);
    TFontDesc font;
    font.Name = "Courier";
    font.Size = 10;
    font.Color = static_cast<TColor>(0x80000008u);
    font.Charset = 204;
    EXPECT_EQ(*settings->Font, font);
    // With no "No" value stored, the custom headers count as absent.
    EXPECT_TRUE(settings->NoCustomHeaders);
    EXPECT_EQ(settings->CustomHeaders->Count(), 0);
    EXPECT_FALSE(settings->CustomHeadersDisabled);
    EXPECT_TRUE(settings->AutoDecodeRFC1522);
    EXPECT_TRUE(settings->AnalyzeOnOpen);
    EXPECT_TRUE(settings->AnalyzeOnSend);
    EXPECT_TRUE(settings->KOI8Default);
    EXPECT_TRUE(settings->EnableHeaderCorrector);
    EXPECT_EQ(memreg::Dump(), "HKEY_CURRENT_USER\nHKEY_LOCAL_MACHINE\n");
}

TEST_F(PluginDefTest, LoadReadsEveryStoredValueAndWritesNothing) {
    // The values differ from what a missing one would load as, so a setting that is not read shows
    // up. Bold and italic are left out and must load as off, next to underline and strikeout,
    // which are on.
    Seed({
        {"Main window", "Toolbar", RegDword(0)},
        {"Main window", "Statusbar", RegDword(0)},
        {"Main window", "Maximized", RegDword(1)},
        {"Main window", "Background color", RegDword(0x00FFEEDD)},
        {"Main window", "Word wrap", RegDword(0)},
        {"Main window", "Font name", RegSz("Lucida Console")},
        {"Main window", "Font size", RegDword(14)},
        {"Main window", "Font color", RegDword(0x000000FF)},
        {"Main window", "Font charset", RegDword(0)},
        {"Main window", "Font underline", RegDword(1)},
        {"Main window", "Font strikeout", RegDword(1)},
        {"Custom headers", "No", RegDword(0)},
        {"Custom headers", "Disabled", RegDword(0)},
        {"Custom headers", "Count", RegDword(1)},
        {"Custom headers", "Header0", RegSz("X-Mailer-Note")},
        {"Custom headers", "Value0", RegSz("hello")},
        {"Advanced", "Auto decode RFC1522 headers", RegDword(0)},
        {"Advanced", "Analyze on open", RegDword(0)},
        {"Advanced", "Analyze on send", RegDword(0)},
        {"Advanced", "Vorn default", RegDword(0)},
        {"Advanced", "Enable header corrector by default", RegDword(0)},
    });
    // Taken before the load and compared at the end, so that any write made while loading is
    // noticed.
    const std::string before = memreg::Dump();
    const auto settings = NewSettings();

    EXPECT_FALSE(settings->Toolbar);
    EXPECT_FALSE(settings->Statusbar);
    EXPECT_TRUE(settings->Maximized);
    EXPECT_EQ(settings->BackgroundColor, 0x00FFEEDD);
    EXPECT_FALSE(settings->WordWrap);
    TFontDesc font;
    font.Name = "Lucida Console";
    font.Size = 14;
    font.Color = 0x000000FF;
    font.Charset = 0;
    font.Underline = true;
    font.Strikeout = true;
    EXPECT_EQ(*settings->Font, font);
    EXPECT_FALSE(settings->NoCustomHeaders);
    EXPECT_FALSE(settings->CustomHeadersDisabled);
    EXPECT_EQ(Entries(*settings->CustomHeaders),
              (std::vector<TCustomHeaderDef>{{"X-Mailer-Note", "hello"}}));
    EXPECT_FALSE(settings->AutoDecodeRFC1522);
    EXPECT_FALSE(settings->AnalyzeOnOpen);
    EXPECT_FALSE(settings->AnalyzeOnSend);
    EXPECT_FALSE(settings->KOI8Default);
    EXPECT_FALSE(settings->EnableHeaderCorrector);
    EXPECT_EQ(memreg::Dump(), before);
}

// Stored is the registry content of a case; the last three fields are what the loaded settings
// must show.
struct THeadersCase {
    const char* What;
    std::vector<TStoredValue> Stored;
    bool NoCustomHeaders;
    bool Disabled;
    std::vector<TCustomHeaderDef> Entries;
};

TEST_F(PluginDefTest, CustomHeadersLoadAsTheRegistryDescribesThem) {
    // The rest of the key is read only if "No" is stored as a number equal to 0; if it is absent,
    // 1 or a string, the list stays empty and Disabled keeps false. Once the key is read, a
    // missing "Disabled" means true, a missing header or value an empty string, and a "Count" that
    // is negative or of the wrong type no entries. The index in the name sets the order, not the
    // order of storing.
    const THeadersCase cases[] = {
        {"two entries in index order, no Disabled value",
         {{"Custom headers", "No", RegDword(0)},
          {"Custom headers", "Count", RegDword(2)},
          {"Custom headers", "Value1", RegSz("second value")},
          {"Custom headers", "Header1", RegSz("X-Second")},
          {"Custom headers", "Header0", RegSz("X-First")},
          {"Custom headers", "Value0", RegSz("first value")}},
         false,
         true,
         {{"X-First", "first value"}, {"X-Second", "second value"}}},
        {"Count 3 with two entries stored",
         {{"Custom headers", "No", RegDword(0)},
          {"Custom headers", "Disabled", RegDword(0)},
          {"Custom headers", "Count", RegDword(3)},
          {"Custom headers", "Header0", RegSz("A")},
          {"Custom headers", "Value0", RegSz("1")},
          {"Custom headers", "Header1", RegSz("B")},
          {"Custom headers", "Value1", RegSz("2")}},
         false,
         false,
         {{"A", "1"}, {"B", "2"}, {"", ""}}},
        {"Count -1",
         {{"Custom headers", "No", RegDword(0)},
          {"Custom headers", "Count", RegDword(0xFFFFFFFFu)},
          {"Custom headers", "Header0", RegSz("A")},
          {"Custom headers", "Value0", RegSz("1")}},
         false,
         true,
         {}},
        {"entries beyond Count are ignored",
         {{"Custom headers", "No", RegDword(0)},
          {"Custom headers", "Count", RegDword(1)},
          {"Custom headers", "Header0", RegSz("A")},
          {"Custom headers", "Header1", RegSz("B")}},
         false,
         true,
         {{"A", ""}}},
        {"Count of the wrong type reads as 0",
         {{"Custom headers", "No", RegDword(0)},
          {"Custom headers", "Count", RegSz("1")},
          {"Custom headers", "Header0", RegSz("A")}},
         false,
         true,
         {}},
        {"No = 1: nothing loaded, Disabled keeps its fresh value",
         {{"Custom headers", "No", RegDword(1)},
          {"Custom headers", "Disabled", RegDword(1)},
          {"Custom headers", "Count", RegDword(1)},
          {"Custom headers", "Header0", RegSz("A")}},
         true,
         false,
         {}},
        {"no No value: the feature is absent",
         {{"Custom headers", "Disabled", RegDword(1)},
          {"Custom headers", "Count", RegDword(1)},
          {"Custom headers", "Header0", RegSz("A")}},
         true,
         false,
         {}},
        {"No of the wrong type reads as true",
         {{"Custom headers", "No", RegSz("0")},
          {"Custom headers", "Count", RegDword(1)},
          {"Custom headers", "Header0", RegSz("A")}},
         true,
         false,
         {}},
    };
    for (const THeadersCase& c : cases) {
        // The cases share one registry, and values left by the previous one would change the
        // result.
        memreg::Reset();
        Seed(c.Stored);
        const auto settings = NewSettings();
        EXPECT_EQ(settings->NoCustomHeaders, c.NoCustomHeaders) << c.What;
        EXPECT_EQ(settings->CustomHeadersDisabled, c.Disabled) << c.What;
        EXPECT_EQ(Entries(*settings->CustomHeaders), c.Entries) << c.What;
    }
}

// One entry is stored but more than two billion are counted. Loading stops at 1000, with indexes 1
// to 999 as empty entries.
TEST_F(PluginDefTest, HugeCountIsBoundedInsteadOfStallingTheHost) {
    Seed({{"Custom headers", "No", RegDword(0)},
          {"Custom headers", "Count", RegDword(0x7FFFFFFF)},
          {"Custom headers", "Header0", RegSz("A")},
          {"Custom headers", "Value0", RegSz("1")}});
    const auto settings = NewSettings();
    // An assertion that ends the test, since Items(999) throws if the list is shorter.
    ASSERT_EQ(settings->CustomHeaders->Count(), 1000);
    EXPECT_EQ(settings->CustomHeaders->Items(0), (TCustomHeaderDef{"A", "1"}));
    EXPECT_EQ(settings->CustomHeaders->Items(999), (TCustomHeaderDef{"", ""}));
}

// What is stored and how many entries must be loaded from it.
struct TLargeCountCase {
    const char* What;
    std::uint32_t Count; // "Count" as stored
    int Stored;          // entries 0 to Stored - 1 are there, and no other
    int Loaded;
};

TEST_F(PluginDefTest, EntriesPastTheGuardAreLoadedWhileTheyAreThere) {
    // Up to 1000 entries the count alone rules, and gaps become empty entries. Beyond that,
    // loading goes on only while entries are found: 1200 counted with 1100 stored gives 1100, with
    // 500 stored it gives 1000. A stored entry past the count is not loaded, so 1000 counted with
    // 1200 stored gives 1000.
    const TLargeCountCase cases[] = {
        {"1,200 counted, 1,200 there", 1200, 1200, 1200},
        {"1,200 counted, 1,100 there: empty up to the guard, then the first missing ends", 1200,
         1100, 1100},
        {"1,200 counted, 500 there: empty entries up to the guard", 1200, 500, 1000},
        {"a damaged count with 1,001 there", 0x7FFFFFFF, 1001, 1001},
        {"1,000 counted, 1,200 there: the count rules", 1000, 1200, 1000},
    };
    for (const TLargeCountCase& c : cases) {
        // Adds the row's text to any failure in this turn of the loop, the fatal one included.
        SCOPED_TRACE(c.What);
        memreg::Reset();
        std::vector<TStoredValue> stored = {{"Custom headers", "No", RegDword(0)},
                                            {"Custom headers", "Count", RegDword(c.Count)}};
        for (int n = 0; n < c.Stored; ++n) {
            // Header n is "X-n" and its value "n", so an entry loaded from the wrong index would
            // not match.
            stored.push_back(
                {"Custom headers", "Header" + std::to_string(n), RegSz("X-" + std::to_string(n))});
            stored.push_back(
                {"Custom headers", "Value" + std::to_string(n), RegSz(std::to_string(n))});
        }
        Seed(stored);
        auto settings = NewSettings();
        // Must hold before Items(last) is called, which would otherwise go past the end.
        ASSERT_EQ(settings->CustomHeaders->Count(), c.Loaded);
        const int last = c.Loaded - 1;
        // In the row with 500 stored, last is 999, beyond the stored entries, so an empty one is
        // expected. In the other rows the last loaded entry is one of those stored.
        EXPECT_EQ(settings->CustomHeaders->Items(last),
                  last < c.Stored
                      ? (TCustomHeaderDef{"X-" + std::to_string(last), std::to_string(last)})
                      : (TCustomHeaderDef{"", ""}));
        // Saved again, no entry that was there is lost.
        settings->Save();
        EXPECT_EQ(Stored("Custom headers", "Count"),
                  RegDword(static_cast<std::uint32_t>(c.Loaded)));
        // Save wrote the number of entries actually loaded, so a damaged count is replaced, and a
        // second load gives the same list.
        EXPECT_EQ(NewSettings()->CustomHeaders->Count(), c.Loaded);
    }
}

TEST_F(PluginDefTest, SaveWritesEverySettingWithItsTypeUnderTheFullPath) {
    auto settings = NewSettings();
    // While NoCustomHeaders is true, Save skips this key, and the checks on it below would find
    // nothing.
    settings->NoCustomHeaders = false;
    settings->CustomHeadersDisabled = true;
    settings->CustomHeaders->Add("X-One", "1");
    settings->Save();

    // The settings outside the custom headers were not touched, so their defaults are expected,
    // with the exact registry type as well as the value.
    for (const TStoredValue& v : kDefaultsWritten)
        EXPECT_EQ(Stored(v.Section, v.Name), v.Value) << v.Section << " / " << v.Name;
    EXPECT_EQ(Stored("Custom headers", "Disabled"), RegDword(1));
    EXPECT_EQ(Stored("Custom headers", "Count"), RegDword(1));
    EXPECT_EQ(Stored("Custom headers", "Header0"), RegSz("X-One"));
    EXPECT_EQ(Stored("Custom headers", "Value0"), RegSz("1"));
    // Save does not write "No", even when the field has been changed to false. A later load
    // therefore still treats the headers as absent unless the value is in the registry already.
    EXPECT_EQ(Stored("Custom headers", "No"), std::nullopt);

    // Walks down the path one level at a time; each level must hold exactly the listed keys, so a
    // key saved in the wrong place is found too.
    EXPECT_EQ(memreg::SubKeyNames(TRegRoot::CurrentUser, ""), std::vector<std::string>{"Software"});
    EXPECT_EQ(memreg::SubKeyNames(TRegRoot::CurrentUser, "Software"),
              std::vector<std::string>{"Oru"});
    EXPECT_EQ(memreg::SubKeyNames(TRegRoot::CurrentUser, "Software\\Oru"),
              std::vector<std::string>{"Vorn Plug-in"});
    EXPECT_EQ(memreg::SubKeyNames(TRegRoot::CurrentUser, "Software\\Oru\\Vorn Plug-in"),
              std::vector<std::string>{"2.0"});
    EXPECT_EQ(memreg::SubKeyNames(TRegRoot::CurrentUser, kBaseKey),
              (std::vector<std::string>{"Advanced", "Custom headers", "Main window"}));
    // The 13 and 5 match the rows of kDefaultsWritten for these two keys, so nothing beyond the
    // table was stored.
    EXPECT_EQ(memreg::ValueNames(TRegRoot::CurrentUser, kBaseKey + "\\Main window").size(), 13u);
    EXPECT_EQ(memreg::ValueNames(TRegRoot::CurrentUser, kBaseKey + "\\Advanced").size(), 5u);
    // Settings belong to the user; nothing may reach the machine-wide root.
    EXPECT_TRUE(memreg::SubKeyNames(TRegRoot::LocalMachine, "").empty());
}

// A full round trip through the registry with a second object. It covers the fields that the
// default values alone would not prove.
TEST_F(PluginDefTest, EverySettingSurvivesSaveAndLoad) {
    auto saved = NewSettings();
    saved->Toolbar = false;
    saved->Statusbar = false;
    saved->Maximized = true;
    saved->BackgroundColor = 0x00112233;
    saved->WordWrap = false;
    TFontDesc font;
    font.Name = "Arial Cyr";
    font.Size = 9;
    font.Color = kClWindowText;
    font.Charset = 238;
    font.Bold = true;
    font.Strikeout = true;
    // SetFont takes the whole description, so the italic and underline flags not set above are
    // saved as off.
    saved->SetFont(font);
    saved->NoCustomHeaders = false;
    saved->CustomHeadersDisabled = false;
    // X-B is added before X-A, so a list sorted by name on the way through the registry would fail
    // the comparison below.
    saved->CustomHeaders->Add("X-B", "second added");
    saved->CustomHeaders->Add("X-A", "");
    saved->AutoDecodeRFC1522 = false;
    saved->AnalyzeOnOpen = false;
    saved->AnalyzeOnSend = true;
    saved->KOI8Default = false;
    saved->EnableHeaderCorrector = false;
    saved->Save();
    // "No" is never written, so only a registry that already says 0 keeps the headers.
    Seed({{"Custom headers", "No", RegDword(0)}});

    const auto loaded = NewSettings();
    EXPECT_EQ(loaded->Toolbar, saved->Toolbar);
    EXPECT_EQ(loaded->Statusbar, saved->Statusbar);
    EXPECT_EQ(loaded->Maximized, saved->Maximized);
    EXPECT_EQ(loaded->BackgroundColor, saved->BackgroundColor);
    EXPECT_EQ(loaded->WordWrap, saved->WordWrap);
    // Compared with the description built above and not with the saved object, which also checks
    // that SetFont kept all of it.
    EXPECT_EQ(*loaded->Font, font);
    EXPECT_FALSE(loaded->NoCustomHeaders);
    EXPECT_EQ(loaded->CustomHeadersDisabled, saved->CustomHeadersDisabled);
    EXPECT_EQ(Entries(*loaded->CustomHeaders),
              (std::vector<TCustomHeaderDef>{{"X-B", "second added"}, {"X-A", ""}}));
    EXPECT_EQ(loaded->AutoDecodeRFC1522, saved->AutoDecodeRFC1522);
    EXPECT_EQ(loaded->AnalyzeOnOpen, saved->AnalyzeOnOpen);
    EXPECT_EQ(loaded->AnalyzeOnSend, saved->AnalyzeOnSend);
    EXPECT_EQ(loaded->KOI8Default, saved->KOI8Default);
    EXPECT_EQ(loaded->EnableHeaderCorrector, saved->EnableHeaderCorrector);
}

TEST_F(PluginDefTest, BoldItalicFontLoadsBackWithExactlyThoseStyles) {
    auto saved = NewSettings();
    // Works on a copy of the current font and hands it back through SetFont, so name, size, colour
    // and charset stay at their defaults.
    TFontDesc font = *saved->Font;
    font.Bold = true;
    font.Italic = true;
    saved->SetFont(font);
    saved->Save();
    EXPECT_EQ(Stored("Main window", "Font bold"), RegDword(1));
    EXPECT_EQ(Stored("Main window", "Font italic"), RegDword(1));
    // A style that is off is stored as 0 rather than left out, so it replaces a 1 from an earlier
    // save.
    EXPECT_EQ(Stored("Main window", "Font underline"), RegDword(0));
    EXPECT_EQ(Stored("Main window", "Font strikeout"), RegDword(0));

    const auto loaded = NewSettings();
    EXPECT_TRUE(loaded->Font->Bold);
    EXPECT_TRUE(loaded->Font->Italic);
    EXPECT_FALSE(loaded->Font->Underline);
    EXPECT_FALSE(loaded->Font->Strikeout);
}

// Save overwrites the indexes it has and leaves higher ones alone. A list cut from three entries
// to one keeps Header1 and Header2 in the registry.
TEST_F(PluginDefTest, SaveNeverDeletesEntriesOfALongerList) {
    Seed({{"Custom headers", "No", RegDword(0)},
          {"Custom headers", "Count", RegDword(3)},
          {"Custom headers", "Header0", RegSz("A")},
          {"Custom headers", "Value0", RegSz("1")},
          {"Custom headers", "Header1", RegSz("B")},
          {"Custom headers", "Value1", RegSz("2")},
          {"Custom headers", "Header2", RegSz("C")},
          {"Custom headers", "Value2", RegSz("3")}});
    auto settings = NewSettings();
    ASSERT_EQ(settings->CustomHeaders->Count(), 3);
    settings->CustomHeaders->Clear();
    settings->CustomHeaders->Add("Z", "26");
    settings->Save();

    EXPECT_EQ(Stored("Custom headers", "Count"), RegDword(1));
    EXPECT_EQ(Stored("Custom headers", "Header0"), RegSz("Z"));
    EXPECT_EQ(Stored("Custom headers", "Value0"), RegSz("26"));
    EXPECT_EQ(Stored("Custom headers", "Header1"), RegSz("B"));
    EXPECT_EQ(Stored("Custom headers", "Value1"), RegSz("2"));
    EXPECT_EQ(Stored("Custom headers", "Header2"), RegSz("C"));
    EXPECT_EQ(Stored("Custom headers", "Value2"), RegSz("3"));
    // The stored "No" is left as it was, which is what lets the load below read the list at all.
    EXPECT_EQ(Stored("Custom headers", "No"), RegDword(0));
    // The leftover entries have no effect, because "Count" is now 1 and loading does not go past
    // it.
    EXPECT_EQ(Entries(*NewSettings()->CustomHeaders), (std::vector<TCustomHeaderDef>{{"Z", "26"}}));
}

// While the feature is absent, Save must not touch its key at all: entries and flags changed in
// memory are dropped, and the key is not even created.
TEST_F(PluginDefTest, SaveWithoutTheFeatureLeavesCustomHeadersAlone) {
    auto settings = NewSettings();
    ASSERT_TRUE(settings->NoCustomHeaders);
    settings->CustomHeaders->Add("X-Never", "saved");
    settings->CustomHeadersDisabled = true;
    settings->Save();
    EXPECT_FALSE(memreg::KeyExists(TRegRoot::CurrentUser, kBaseKey + "\\Custom headers"));
    EXPECT_TRUE(memreg::KeyExists(TRegRoot::CurrentUser, kBaseKey + "\\Main window"));
    EXPECT_TRUE(memreg::KeyExists(TRegRoot::CurrentUser, kBaseKey + "\\Advanced"));

    // An existing key keeps exactly what it held.
    memreg::Reset();
    // "No" is 1 this time, which counts as absent as well. The count of 4 has no entries behind
    // it, so any write by Save would be visible.
    Seed({{"Custom headers", "No", RegDword(1)}, {"Custom headers", "Count", RegDword(4)}});
    auto absent = NewSettings();
    absent->CustomHeaders->Add("X-Never", "saved");
    absent->Save();
    // No Header0 or Value0 appeared, though the list in memory had one entry.
    EXPECT_EQ(memreg::ValueNames(TRegRoot::CurrentUser, kBaseKey + "\\Custom headers"),
              (std::vector<std::string>{"Count", "No"}));
    EXPECT_EQ(Stored("Custom headers", "Count"), RegDword(4));
}

TEST_F(PluginDefTest, FontCharsetOutsideOneByteKeepsTheDefault) {
    // Cutting the value down to one byte would turn 256 into 0 and 0xFFFFFFFF into 255. The
    // expected 204 shows that the range is checked on the full number; 0 and 255 are the ends of
    // what is accepted.
    const struct {
        std::uint32_t Stored;
        std::uint8_t Expected;
    } cases[] = {{0, 0}, {255, 255}, {256, 204}, {0xFFFFFFFFu, 204}};
    for (const auto& c : cases) {
        // Each value starts from an empty registry, so the font's other settings are the defaults.
        memreg::Reset();
        Seed({{"Main window", "Font charset", RegDword(c.Stored)}});
        EXPECT_EQ(NewSettings()->Font->Charset, c.Expected) << c.Stored;
    }
}

// Load has to clear the old list and styles first. If it only added, the header A would be there
// twice after the second load.
TEST_F(PluginDefTest, LoadAgainReplacesHeadersAndStylesInsteadOfAddingToThem) {
    Seed({{"Custom headers", "No", RegDword(0)},
          {"Custom headers", "Count", RegDword(1)},
          {"Custom headers", "Header0", RegSz("A")}});
    auto settings = NewSettings();
    TFontDesc font = *settings->Font;
    font.Bold = true;
    // Changes the object but not the registry, so the next Load must drop it: no "Font bold" is
    // stored, and a missing style means off.
    settings->SetFont(font);
    settings->Load();
    EXPECT_EQ(Entries(*settings->CustomHeaders), (std::vector<TCustomHeaderDef>{{"A", ""}}));
    EXPECT_FALSE(settings->Font->Bold);
}

TEST(CustomHeadersTest, KeepInsertionOrderAndCopyByAssign) {
    TCustomHeaders headers;
    // Add returns a reference to the new entry. It is read before the next Add, so the test does
    // not depend on it staying valid while the list grows.
    TCustomHeaderDef& first = headers.Add("X-1", "one");
    EXPECT_EQ(first, (TCustomHeaderDef{"X-1", "one"}));
    headers.Add("X-2", "two");
    ASSERT_EQ(headers.Count(), 2);
    EXPECT_EQ(headers.Items(1).Header, "X-2");
    // With two entries the valid indexes are 0 and 1. The one just past the end and a negative one
    // must both throw instead of reading outside the list.
    EXPECT_THROW(headers.Items(2), std::out_of_range);
    EXPECT_THROW(headers.Items(-1), std::out_of_range);

    TCustomHeaderDef copy;
    copy.Assign(headers.Items(0));
    EXPECT_EQ(copy, (TCustomHeaderDef{"X-1", "one"}));
    headers.Clear();
    EXPECT_EQ(headers.Count(), 0);
}

} // namespace
} // namespace vorn
