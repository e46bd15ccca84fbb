// The blocks that ems_plugin_init and ems_translator_info hand to the host, when memory runs out
// half-way: the record must stay empty and no block may be left on the plug-in's heap.
#include "plugin/ems_win.h"

#include <gtest/gtest.h>

#include <new>

namespace {

TEST(HostRecords, RunningOutOfMemoryLeavesTheRecordEmptyAndNoBlockBehind) {
    const HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512)); // IDI_APPLICATION
    ASSERT_NE(icon, nullptr);
    // The first and the second of the two allocations fail in turn.
    for (int calls : {0, 1}) {
        const std::size_t before = vorn::PluginBlocksInUse();
        vorn::TPluginInfoRec info{};
        vorn::FailPluginAllocAfter(calls);
        EXPECT_THROW(vorn::StorePluginInfo(info, "Vorn Plug-in", icon), std::bad_alloc);
        vorn::TTranslatorRec translator{};
        vorn::FailPluginAllocAfter(calls);
        EXPECT_THROW(vorn::StoreTranslatorInfo(translator, "Vorn Translator", icon),
                     std::bad_alloc);
        vorn::FailPluginAllocAfter(-1);
        EXPECT_EQ(info.Description, nullptr) << calls;
        EXPECT_EQ(info.Icon, nullptr) << calls;
        EXPECT_EQ(translator.Name, nullptr) << calls;
        EXPECT_EQ(translator.Icon, nullptr) << calls;
        EXPECT_EQ(vorn::PluginBlocksInUse(), before) << calls;
    }
    // With memory, both blocks come, and go back through the allocator.
    const std::size_t before = vorn::PluginBlocksInUse();
    vorn::TPluginInfoRec info{};
    vorn::StorePluginInfo(info, "Vorn Plug-in", icon);
    ASSERT_NE(info.Description, nullptr);
    ASSERT_NE(info.Icon, nullptr);
    EXPECT_STREQ(info.Description, "Vorn Plug-in");
    EXPECT_EQ(*info.Icon, icon);
    EXPECT_EQ(vorn::PluginBlocksInUse(), before + 2);
    EXPECT_TRUE(vorn::PluginFree(info.Description));
    EXPECT_TRUE(vorn::PluginFree(info.Icon));
    EXPECT_EQ(vorn::PluginBlocksInUse(), before);
}

} // namespace
