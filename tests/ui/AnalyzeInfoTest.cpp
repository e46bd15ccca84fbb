// What the analysis results dialog shows of an analysis.
#include "ui/AnalyzeInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn {
namespace {

TEST(AnalyzeInfo, GaugeValueRoundsHalvesToEven) {
    const struct {
        double Share;
        int Shown;
    } cases[] = {
        {12.5, 12},
        {13.5, 14},
        {99.6, 100},
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {12.49, 12},
        {12.51, 13},
        {0, 0},
        {100, 100},
        {99.5, 100},
        {33.333, 33},
        // Out of range and not a number stay on the bar.
        {-3, 0},
        {250, 100},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GaugeValue(c.Share), c.Shown) << c.Share;
}

TEST(AnalyzeInfo, TheVerdictAloneMarksARow) {
    for (std::uint8_t verdict = 0; verdict < kReadingCount; ++verdict) {
        const TAnalyzeView view = AnalyzeView({{10, 20, 30, 40}, verdict});
        EXPECT_EQ(view.MarkedRow, verdict);
        EXPECT_TRUE(view.ApplyEnabled);
        EXPECT_STREQ(view.CancelCaption, "Cancel");
    }
    // 55 against 45 is no clear winner: nothing marked, no "Apply", and "Close".
    const TAnalyzeView none = AnalyzeView({{55, 45, 0, 0}, kNoVerdict});
    EXPECT_EQ(none.MarkedRow, -1);
    EXPECT_FALSE(none.ApplyEnabled);
    EXPECT_STREQ(none.CancelCaption, "Close");
    EXPECT_EQ(none.Gauges[0], 55);
    EXPECT_EQ(none.Gauges[1], 45);
    EXPECT_EQ(AnalyzeView({{0, 0, 0, 0}, 9}).MarkedRow, -1);
}

} // namespace
} // namespace vorn
