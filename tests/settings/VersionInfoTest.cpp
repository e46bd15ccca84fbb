/*
 * Checks how a file version held as two 32-bit halves becomes text, and that this text is worked
 * out once and then kept. A test sets the version or a failure through modinfo, calls
 * GetVersionText and compares the result. The kept text outlives a test, so the fixture clears it
 * before and after each one, and a test that changes the version midway sees the change only after
 * ClearVersionText. The help page test needs no fixture: it formats the build's own version
 * constants and looks for the result in the HTML titles.
 */
#include "settings/VersionInfo.h"

#include "platform/ModuleInfo_mem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace vorn {
namespace {

using platform::TFileVersion;
namespace modinfo = platform::modinfo;

struct TVersionCase {
    TFileVersion Version;
    std::string Expected;
};

// The second number is never shown; the third and fourth appear as one 32-bit number.
const TVersionCase kVersionCases[] = {
    {{0x00020000, 0x0000002E}, "2.0.46"},    {{0x00030005, 0x00000007}, "3.0.7"},
    {{0x00020000, 0x00010005}, "2.0.65541"}, {{0xFFFFFFFF, 0xFFFFFFFF}, "65535.0.4294967295"},
    {{0x00000000, 0x00000000}, "0.0.0"},
};

class VersionInfoTest : public ::testing::Test {
protected:
    void SetUp() override { ClearVersionText(); }
    void TearDown() override {
        ClearVersionText();
        modinfo::SetFileVersion(std::nullopt);
    }
};

TEST_F(VersionInfoTest, FormatShowsMajorThenTheWholeLowHalf) {
    for (const TVersionCase& c : kVersionCases)
        EXPECT_EQ(FormatVersionText(c.Version.MS, c.Version.LS), c.Expected);
}

TEST_F(VersionInfoTest, TextComesFromTheModulesFileVersion) {
    for (const TVersionCase& c : kVersionCases) {
        ClearVersionText();
        modinfo::SetFileVersion(c.Version);
        EXPECT_EQ(GetVersionText(), c.Expected);
    }
}

TEST_F(VersionInfoTest, UnreadableVersionGivesTheFallback) {
    modinfo::SetFileVersion(std::nullopt);
    EXPECT_EQ(GetVersionText(), "2.0.xx");
    ClearVersionText();
    modinfo::SetFailure();
    EXPECT_EQ(GetVersionText(), "2.0.xx");
}

TEST_F(VersionInfoTest, SecondCallDoesNotAskAgain) {
    modinfo::SetFileVersion(TFileVersion{0x00020000, 0x0000002E});
    EXPECT_EQ(GetVersionText(), "2.0.46");
    modinfo::SetFileVersion(TFileVersion{0x00030000, 0x00000001});
    EXPECT_EQ(GetVersionText(), "2.0.46");
    // Setting a version also restarts the query count, so 0 here means that the call after the
    // second SetFileVersion did not ask, not that nobody ever did.
    EXPECT_EQ(modinfo::QueryCount(), 0);

    ClearVersionText();
    EXPECT_EQ(GetVersionText(), "3.0.1");
    EXPECT_EQ(modinfo::QueryCount(), 1);
}

TEST_F(VersionInfoTest, FallbackCountsAsComputed) {
    modinfo::SetFileVersion(std::nullopt);
    EXPECT_EQ(GetVersionText(), "2.0.xx");
    EXPECT_EQ(GetVersionText(), "2.0.xx");
    EXPECT_EQ(modinfo::QueryCount(), 1);
    modinfo::SetFailure();
    EXPECT_EQ(GetVersionText(), "2.0.xx");
    EXPECT_EQ(modinfo::QueryCount(), 0);
}

// The help pages' title names the version as About shows it, in both languages.
TEST(HelpPages, NameTheVersionAsAboutShowsIt) {
    const std::string version = FormatVersionText(VORN_VERSION_MS, VORN_VERSION_LS);
    for (const char* page : {"/index.html", "/ru/index.html"}) {
        SCOPED_TRACE(page);
        std::ifstream file(std::string(VORN_HELP_DIR) + page, std::ios::binary);
        ASSERT_TRUE(file);
        const std::string html{std::istreambuf_iterator<char>(file), {}};
        const auto start = html.find("<h1>");
        const auto end = html.find("</h1>", start);
        // One check covers both tags: if the opening tag is missing, start is npos, the search
        // from there finds nothing and end is npos too.
        ASSERT_NE(end, std::string::npos);
        const std::string title = html.substr(start + 4, end - start - 4);
        EXPECT_TRUE(title.ends_with(" " + version)) << title;
    }
}

} // namespace
} // namespace vorn
