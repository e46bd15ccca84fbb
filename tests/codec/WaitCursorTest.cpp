// The whole-text operations show the hourglass while they work and always put the cursor back.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "codec/Encodings.h"
#include "codec/Translit.h"
#include "platform/CursorUtils.h"
#include "tests/codec/AllocationProbe.h"

namespace vorn {
namespace {

using test::TAllocationProbe;

struct TOperation {
    const char* Name;
    std::string (*Run)(std::string_view);
    friend void PrintTo(const TOperation& row, std::ostream* os) { *os << row.Name; }
};

class WaitCursorAround : public ::testing::TestWithParam<TOperation> {
protected:
    // Any value other than the hourglass, so that a cursor left behind shows.
    static constexpr platform::TCursorValue kUserCursor = 0x5EED;
    // Long enough that the result cannot live inside the string object.
    const std::string kText = std::string(64, '\xC0') + "\r\ntext";

    // The tests compare with absolute values, so each must start at depth 0 and with a cursor that
    // differs from the hourglass.
    void SetUp() override {
        ASSERT_EQ(WaitCursorDepth(), 0);
        ASSERT_NE(platform::HourglassCursor(), kUserCursor);
        previous_ = platform::GetAppCursor();
        platform::SetAppCursor(kUserCursor);
    }
    // gtest calls this even after a fatal failure in the test body, so the marker cursor does not
    // leak into later tests.
    void TearDown() override { platform::SetAppCursor(previous_); }

private:
    platform::TCursorValue previous_ = 0;
};

// The cursor can't be watched from outside a synchronous call, so the snapshot is taken by the
// probe at an allocation the operation makes itself.
TEST_P(WaitCursorAround, ShowsHourglassWhileWorking) {
    std::optional<test::TCursorSnapshot> during;
    std::string result;
    {
        TAllocationProbe probe(TAllocationProbe::kObserve);
        result = GetParam().Run(kText);
        // Read while the probe still exists; the block then ends it before the assertions, which
        // may allocate too.
        during = probe.Seen();
    }
    EXPECT_FALSE(result.empty());
    ASSERT_TRUE(during.has_value()) << "the operation made no allocation to look through";
    EXPECT_EQ(during->Cursor, platform::HourglassCursor());
    // SetUp established depth 0, so one wait opened by the operation gives exactly 1.
    EXPECT_EQ(during->Depth, 1);
    EXPECT_EQ(platform::GetAppCursor(), kUserCursor);
    EXPECT_EQ(WaitCursorDepth(), 0);
}

// Here the allocation fails, so the cursor must be restored while std::bad_alloc leaves the
// operation.
TEST_P(WaitCursorAround, PutsCursorBackWhenItFails) {
    std::optional<test::TCursorSnapshot> during;
    bool threw = false;
    {
        TAllocationProbe probe(TAllocationProbe::kFail);
        try {
            (void)GetParam().Run(kText);
        } catch (const std::bad_alloc&) {
            // Only a flag is set here, since an assertion could allocate while the failing probe
            // is still alive.
            threw = true;
        }
        during = probe.Seen();
    }
    ASSERT_TRUE(threw);
    ASSERT_TRUE(during.has_value());
    EXPECT_EQ(during->Cursor, platform::HourglassCursor());
    EXPECT_EQ(platform::GetAppCursor(), kUserCursor);
    EXPECT_EQ(WaitCursorDepth(), 0);
}

// Inside a longer operation the hourglass must stay after the inner one ends.
TEST_P(WaitCursorAround, NestedInsideAnotherWaitKeepsHourglass) {
    // Raises the depth from 0 to 1; the operation's own wait must return to 1, not to 0.
    BeginWaitCursor();
    (void)GetParam().Run(kText);
    EXPECT_EQ(platform::GetAppCursor(), platform::HourglassCursor());
    EXPECT_EQ(WaitCursorDepth(), 1);
    // Ends the outermost wait, and only now may the user's cursor come back.
    EndWaitCursor();
    EXPECT_EQ(platform::GetAppCursor(), kUserCursor);
}

INSTANTIATE_TEST_SUITE_P(Codec, WaitCursorAround,
                         ::testing::Values(TOperation{"Win2KOI", Win2KOI},
                                           TOperation{"KOI2Win", KOI2Win},
                                           TOperation{"Transliterate", Transliterate}),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace
} // namespace vorn
