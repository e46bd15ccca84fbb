// The module start-up sequence as built for Windows: 23 revision texts in their fixed order.
#include "plugin/ModuleStartup.h"
#include "plugin/Vcsstub.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

const char* const kModuleFiles[] = {
    "Vcsstub.cpp",        "UTF8.cpp",         "CursorUtils.cpp",  "Encodings.cpp",
    "StatAnalyzer.cpp",   "AnalyzeInfo.cpp",  "ParseUtils.cpp",   "MimeParse.cpp",
    "rfc1522Headers.cpp", "Translit.cpp",     "RegSupp.cpp",      "PluginDef.cpp",
    "Properties.cpp",     "HeaderEditor.cpp", "Options.cpp",      "VersionInfo.cpp",
    "About.cpp",          "ems_win.cpp",      "WinUtils_win.cpp", "PluginInit_win.cpp",
    "Translator.cpp",     "MainDialog.cpp",   "Vorn.cpp",
};

TEST(ModuleStartup, RegistersTwentyThreeTextsInOrder) {
    vorn::StartModules();
    const std::vector<std::string> ids = vorn::VcsIds();
    vorn::StopModules();
    ASSERT_EQ(ids.size(), std::size(kModuleFiles));
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i].rfind(std::string("$Id: ") + kModuleFiles[i] + " ", 0), 0u) << ids[i];
    EXPECT_TRUE(vorn::VcsIds().empty());
}

} // namespace
