/*
 * Checks that nested wait sections show the hourglass from the first begin to the last end and
 * then bring back the cursor shown before. The depth and the application cursor are shared by all
 * the tests, so the fixture requires depth 0 at the start and closes leftover sections at the end.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/Cursor.h"
#include "platform/CursorUtils.h"

namespace vorn {
namespace {

class WaitCursor : public ::testing::Test {
protected:
    // Cursor values the user might have; neither is the hourglass.
    static constexpr platform::TCursorValue kUserCursor = 0x5EED;
    static constexpr platform::TCursorValue kOtherCursor = 0xBEEF;

    static platform::TCursorValue Shown() { return platform::GetAppCursor(); }
    static platform::TCursorValue Hourglass() { return platform::HourglassCursor(); }

    void SetUp() override {
        ASSERT_EQ(WaitCursorDepth(), 0);
        ASSERT_NE(Hourglass(), kUserCursor);
        ASSERT_NE(Hourglass(), kOtherCursor);
        previous_ = Shown();
        platform::SetAppCursor(kUserCursor);
    }
    void TearDown() override {
        // A failed test may leave sections open. They are closed before the cursor is put back,
        // because the last end sets the cursor itself.
        while (WaitCursorDepth() > 0)
            EndWaitCursor();
        platform::SetAppCursor(previous_);
    }

private:
    platform::TCursorValue previous_ = 0;
};

TEST_F(WaitCursor, NestedSectionsKeepHourglassUntilTheLastEnd) {
    BeginWaitCursor();
    EXPECT_EQ(Shown(), Hourglass());
    BeginWaitCursor();
    EXPECT_EQ(WaitCursorDepth(), 2);
    EndWaitCursor();
    EXPECT_EQ(Shown(), Hourglass()) << "the inner end must not restore the cursor";
    EXPECT_EQ(WaitCursorDepth(), 1);
    EndWaitCursor();
    EXPECT_EQ(Shown(), kUserCursor);
    EXPECT_EQ(WaitCursorDepth(), 0);
}

TEST_F(WaitCursor, RestoresTheCursorFromBeforeTheFirstBegin) {
    BeginWaitCursor();
    // A cursor change in the middle is not what the inner Begin saves.
    platform::SetAppCursor(kOtherCursor);
    // The depth is already 1 here, so 0xBEEF is not saved and the last end gives 0x5EED.
    BeginWaitCursor();
    EndWaitCursor();
    EndWaitCursor();
    EXPECT_EQ(Shown(), kUserCursor);
}

// Were the depth to drop to -2 here, the next begin would not count as the first and would save no
// cursor.
TEST_F(WaitCursor, UnmatchedEndChangesNothing) {
    EndWaitCursor();
    EndWaitCursor();
    EXPECT_EQ(Shown(), kUserCursor);
    EXPECT_EQ(WaitCursorDepth(), 0);

    platform::SetAppCursor(kOtherCursor);
    BeginWaitCursor();
    EXPECT_EQ(Shown(), Hourglass());
    EXPECT_EQ(WaitCursorDepth(), 1);
    EndWaitCursor();
    EXPECT_EQ(Shown(), kOtherCursor) << "the later Begin must save the cursor anew";
    EXPECT_EQ(WaitCursorDepth(), 0);
}

TEST_F(WaitCursor, GuardEndsTheWaitWhenTheOperationThrows) {
    try {
        TWaitCursor outer;
        {
            TWaitCursor inner;
            EXPECT_EQ(Shown(), Hourglass());
            EXPECT_EQ(WaitCursorDepth(), 2);
            // Unwinding destroys inner and then outer, so the depth goes from 2 to 0 before the
            // handler runs.
            throw std::runtime_error("operation failed");
        }
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Shown(), kUserCursor);
    EXPECT_EQ(WaitCursorDepth(), 0);
}

} // namespace
} // namespace vorn
