// The module start-up sequence as built for Windows: 23 revision texts in their fixed order.
#include "plugin/ModuleStartup.h"
#include "plugin/Vcsstub.h"
#include "tests/plugin/ModuleFiles.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

using vorn::test::kModuleFiles;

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
