// The message charset dialog's rules for reading and writing a queued message's properties.
#include "ui/Properties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

using vorn::ChoiceFromProperties;
using vorn::StoreChoice;
using vorn::TPropertiesChoice;

// The host's blocks and ours, told apart as the plug-in's allocator tells them.
class TFakeBlocks : public vorn::THostBlocks {
public:
    ~TFakeBlocks() override {
        for (char* block : FOurs)
            delete[] block;
    }
    char* Alloc(std::size_t size) override {
        if (FFail)
            throw std::bad_alloc();
        char* block = new char[size]();
        FOurs.insert(block);
        return block;
    }
    void FreeIfOwn(char* block) override {
        if (FOurs.erase(block) == 0)
            return;
        delete[] block;
        ++FFreed;
    }
    bool Ours(const char* block) const { return FOurs.count(const_cast<char*>(block)) != 0; }

    std::set<char*> FOurs;
    int FFreed = 0;
    bool FFail = false;
};

struct TLoadCase {
    const char* Text;
    std::int32_t Flag;
    bool Koi8Default;
    TPropertiesChoice Expected;
};

const TLoadCase kLoadCases[] = {
    // Flag 0: the box is checked and the group keeps "Vorn-R", whatever text and default say.
    {nullptr, 0, false, {true, true}},
    {"W", 0, false, {true, true}},
    {nullptr, 1, true, {false, true}},
    {nullptr, 1, false, {false, false}},
    {"W", 1, true, {false, false}},
    {"K", 1, false, {false, true}},
    {"", 1, false, {false, false}},
    {"k", 1, false, {false, false}},      // lower case is "any other character"
    {"Windows", 1, true, {false, false}}, // only the first character counts
    {"K", -1, false, {false, true}},      // any flag but 0 is on
};

TEST(Properties, ChoiceFromPropertiesTable) {
    for (const TLoadCase& c : kLoadCases) {
        SCOPED_TRACE(std::string(c.Text ? c.Text : "(null)") + " flag " + std::to_string(c.Flag));
        EXPECT_EQ(ChoiceFromProperties(c.Text, c.Flag, c.Koi8Default), c.Expected);
    }
}

TEST(Properties, DisabledLeavesTheTextAndSetsFlagZero) {
    TFakeBlocks blocks;
    char host[] = "W";
    char* text = host;
    std::int32_t flag = 1;
    StoreChoice({true, true}, text, flag, blocks);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(text, host);
    EXPECT_STREQ(host, "W");
    char* none = nullptr;
    StoreChoice({true, false}, none, flag, blocks);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(blocks.FOurs.empty());
}

TEST(Properties, ExistingTextIsOverwrittenInPlace) {
    TFakeBlocks blocks;
    char host[] = "Kxyz";
    char* text = host;
    std::int32_t flag = 0;
    StoreChoice({false, false}, text, flag, blocks);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(text, host);
    EXPECT_EQ(std::string(host, sizeof host), std::string("W\0yz\0", 5));
}

TEST(Properties, MissingTextGetsATwoByteBlockOfOurs) {
    TFakeBlocks blocks;
    char* text = nullptr;
    std::int32_t flag = 0;
    StoreChoice({false, true}, text, flag, blocks);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(blocks.Ours(text));
    EXPECT_STREQ(text, "K");
    EXPECT_EQ(flag, 1);
}

TEST(Properties, EmptyTextIsReplacedAndOnlyOursIsFreed) {
    TFakeBlocks blocks;
    // The host's empty text stays the host's, untouched.
    char host[] = "";
    char* text = host;
    std::int32_t flag = 1;
    StoreChoice({false, false}, text, flag, blocks);
    EXPECT_NE(text, host);
    EXPECT_STREQ(text, "W");
    EXPECT_EQ(host[0], '\0');
    EXPECT_EQ(blocks.FFreed, 0);
    // An empty block of ours is freed when it is replaced.
    text[0] = '\0';
    char* old = text;
    StoreChoice({false, true}, text, flag, blocks);
    EXPECT_NE(text, old);
    EXPECT_STREQ(text, "K");
    EXPECT_EQ(blocks.FFreed, 1);
    EXPECT_EQ(blocks.FOurs.size(), 1u);
}

TEST(Properties, FailedAllocationChangesNothing) {
    TFakeBlocks blocks;
    blocks.FFail = true;
    char* text = nullptr;
    std::int32_t flag = 0;
    EXPECT_THROW(StoreChoice({false, true}, text, flag, blocks), std::bad_alloc);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(flag, 0);
}

} // namespace
