// Defines the platform cursor for this test binary, so the linker takes it instead of
// platform/Cursor_mem.cpp; it behaves the same and also records each change.
#include "tests/analysis/RecordingCursor.h"

#include <utility>

namespace vorn {

namespace {
constexpr platform::TCursorValue kArrow = 1;
constexpr platform::TCursorValue kHourglass = 2;
platform::TCursorValue gCursor = kArrow;
std::vector<platform::TCursorValue> gHistory;
} // namespace

namespace platform {

TCursorValue GetAppCursor() {
    return gCursor;
}
void SetAppCursor(TCursorValue cursor) {
    gCursor = cursor;
    gHistory.push_back(cursor);
}
TCursorValue HourglassCursor() {
    return kHourglass;
}

} // namespace platform

namespace test {

std::vector<platform::TCursorValue> TakeCursorHistory() {
    return std::exchange(gHistory, {});
}

} // namespace test

} // namespace vorn
