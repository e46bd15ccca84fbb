// The scoring operations show the hourglass while they work and put the cursor back after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/StatAnalyzer.h"
#include "platform/CursorUtils.h"
#include "tests/analysis/RecordingCursor.h"

namespace vorn {
namespace {

// Runs each scoring entry point on a short text and compares the recorded cursor changes with the
// exact expected sequence. The fixture starts each case from a known cursor, an empty history and
// a wait depth of zero. One test runs the operation alone, the other inside a wait that is already
// open.
struct TOperation {
    const char* Name;
    void (*Run)(std::string_view);
    friend void PrintTo(const TOperation& op, std::ostream* os) { *os << op.Name; }
};

const TOperation kOperations[] = {
    {"DigramScore", [](std::string_view t) { (void)DigramScore(t, 1); }},
    {"ReadingScores", [](std::string_view t) { (void)ReadingScores(t); }},
    {"AnalyzeText", [](std::string_view t) { (void)AnalyzeText(t); }},
};

class WaitCursorAround : public ::testing::TestWithParam<TOperation> {
protected:
    // Any value other than the hourglass, so that a cursor left behind shows.
    static constexpr platform::TCursorValue kUserCursor = 0x5EED;
    const std::string kText = "\xF1\xF2\xEE\xEB";

    void SetUp() override {
        ASSERT_EQ(WaitCursorDepth(), 0);
        platform::SetAppCursor(kUserCursor);
        // Setting the user cursor was itself recorded, so the history is emptied here; otherwise
        // it would head every expected sequence.
        test::TakeCursorHistory();
    }
};

TEST_P(WaitCursorAround, ShowsHourglassThenRestoresTheCursor) {
    GetParam().Run(kText);
    // Exactly two changes are allowed, so any further cursor change during the operation would
    // fail here.
    const std::vector<platform::TCursorValue> expected = {platform::HourglassCursor(), kUserCursor};
    EXPECT_EQ(test::TakeCursorHistory(), expected);
    EXPECT_EQ(platform::GetAppCursor(), kUserCursor);
    EXPECT_EQ(WaitCursorDepth(), 0);
}

TEST_P(WaitCursorAround, LeavesAnOuterWaitInPlace) {
    BeginWaitCursor();
    GetParam().Run(kText);
    EXPECT_EQ(platform::GetAppCursor(), platform::HourglassCursor());
    EXPECT_EQ(WaitCursorDepth(), 1);
    EndWaitCursor();
    EXPECT_EQ(platform::GetAppCursor(), kUserCursor);
    // Both entries come from the outer Begin and End; the operation inside must add none.
    const std::vector<platform::TCursorValue> expected = {platform::HourglassCursor(), kUserCursor};
    EXPECT_EQ(test::TakeCursorHistory(), expected);
}

INSTANTIATE_TEST_SUITE_P(StatAnalyzer, WaitCursorAround, ::testing::ValuesIn(kOperations),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace
} // namespace vorn
