// What the About box shows: the gesture, the revision texts, the credits document.
#include "ui/About.h"

#include <gtest/gtest.h>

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

TEST(About, CreditsAreOneRichTextDocument) {
    const std::string_view rtf = CreditsDocument();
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
    EXPECT_NE(rtf.find("{\\b\\cf1 fortunes-ru}"), std::string_view::npos);
    EXPECT_NE(rtf.find("{\\cf2\\ul https://www.winehq.org/}"), std::string_view::npos);
    EXPECT_NE(rtf.find("\\fs18"), std::string_view::npos); // 9 points
}

} // namespace
} // namespace vorn
