// What the About box shows: the gesture, the revision texts, the credits documents.
#include "ui/About.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace vorn {
namespace {

TEST(About, OnlyADoubleClickWithShiftCtrlAndAltShowsTheRevisions) {
    for (int keys = 0; keys < 16; ++keys) {
        const bool shift = keys & 1, ctrl = keys & 2, alt = keys & 4, twice = keys & 8;
        EXPECT_EQ(IsVcsInfoGesture(shift, ctrl, alt, twice), keys == 15) << keys;
    }
}

TEST(About, VcsInfoTextEndsEveryTextWithCrLf) {
    EXPECT_EQ(VcsInfoText({}), "");
    EXPECT_EQ(VcsInfoText({"$Id: a.cpp 1 $", "$Id: b.cpp 2 $"}),
              "$Id: a.cpp 1 $\r\n$Id: b.cpp 2 $\r\n");
}

// The credits in each language, as the About box streams them in.
TEST(About, CreditsAreOneRichTextDocumentInEachLanguage) {
    for (const char* name : {"Credits.rtf", "Credits_ru.rtf"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(VORN_RESOURCES_DIR) + "/" + name, std::ios::binary);
        ASSERT_TRUE(in) << "cannot read " << name;
        const std::string rtf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_EQ(rtf.substr(0, 6), "{\\rtf1");
        // Balanced groups, closed exactly at the end.
        int depth = 0;
        for (std::size_t n = 0; n < rtf.size(); ++n) {
            if (rtf[n] == '{') {
                ++depth;
            } else if (rtf[n] == '}' && --depth == 0) {
                EXPECT_EQ(n, rtf.size() - 1);
            }
            ASSERT_GE(depth, 0);
        }
        EXPECT_EQ(depth, 0);
        // Where the analysis table comes from, a name in bold, an address underlined.
        EXPECT_NE(rtf.find("{\\b\\cf1 fortunes-ru}"), std::string::npos);
        EXPECT_NE(rtf.find("{\\cf2\\ul https://www.winehq.org/}"), std::string::npos);
        EXPECT_NE(rtf.find("\\fs18"), std::string::npos); // 9 points
        // Plain ASCII: anything else is written as an escape of the document's code page.
        EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    }
}

} // namespace
} // namespace vorn
