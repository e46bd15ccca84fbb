#include "plugin/ModuleStartup.h"

#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"
#include "codec/Translit.h"
#include "plugin/Vcsstub.h"
#include "tests/plugin/ModuleFiles.h"

#include <gtest/gtest.h>

#include <regex>

namespace vorn {
namespace {

using test::kModuleFiles;

TEST(ModuleStartupTest, RegistersOneRevisionTextPerModuleInStartUpOrder) {
    StartModules();
    const std::vector<std::string> ids = VcsIds();
    StopModules();

    ASSERT_EQ(ids.size(), std::size(kModuleFiles));
    // A committed file names its number of commits and the last one's time.
    const std::regex committed(R"(\$Id: (\S+) [1-9][0-9]* \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC \$)");
    const std::regex unversioned(R"(\$Id: (\S+) unversioned \$)");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(ids[i], match, committed) ||
                    std::regex_match(ids[i], match, unversioned))
            << ids[i];
        EXPECT_EQ(match[1], kModuleFiles[i]) << "text " << i;
    }
}

TEST(ModuleStartupTest, BuildsItsTablesAndStopFreesTheTexts) {
    // Other suites of this binary build the tables themselves; only start-up may fill them here.
    Win2KOITable = {};
    KOI2WinTable = {};
    TranslitTable = {};
    StartModules();
    EXPECT_EQ(KOI2Win("\xF0\xD2\xC9\xD7\xC5\xD4"), "\xCF\xF0\xE8\xE2\xE5\xF2"); // "Привет"
    EXPECT_EQ(Win2KOI("\xCF\xF0\xE8\xE2\xE5\xF2"), "\xF0\xD2\xC9\xD7\xC5\xD4");
    EXPECT_EQ(Transliterate("\xD9\xF3\xEA\xE0 1"), "Shchuka 1"); // "Щука 1"
    StopModules();
    EXPECT_TRUE(VcsIds().empty());
}

// A command builds only the tables it reads, and with the reading tables the code tables they are
// made from; it registers no revision text.
TEST(ModuleStartupTest, BuildTablesBuildsWhatIsAskedAndWhatThatIsMadeFrom) {
    Win2KOITable = {};
    KOI2WinTable = {};
    TranslitTable = {};
    ReadingTables = {};
    BuildTables(TTables::Reading);
    EXPECT_TRUE(VcsIds().empty());
    EXPECT_EQ(KOI2Win("\xF0\xD2\xC9\xD7\xC5\xD4"), "\xCF\xF0\xE8\xE2\xE5\xF2");
    const std::string_view privet = "\xCF\xF0\xE8\xE2\xE5\xF2"; // "Привет" in Windows-1251
    EXPECT_GT(DigramScore(privet, 1), DigramScore(privet, 0));
    EXPECT_TRUE(TranslitTable[0xD9].empty()) << "the transliteration table was not asked for";

    BuildTables(TTables::Translit);
    EXPECT_EQ(Transliterate("\xD9\xF3\xEA\xE0 1"), "Shchuka 1");
    BuildTables(); // all of them, for the tests after this one
}

} // namespace
} // namespace vorn
