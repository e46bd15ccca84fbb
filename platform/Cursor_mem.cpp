#include "platform/Cursor.h"

namespace vorn::platform {

namespace {
// 1 stands for the arrow the toolkit starts with; the hourglass is a value of its own.
constexpr TCursorValue kArrow = 1;
constexpr TCursorValue kHourglass = 2;
TCursorValue gCursor = kArrow;
} // namespace

TCursorValue GetAppCursor() {
    return gCursor;
}
void SetAppCursor(TCursorValue cursor) {
    gCursor = cursor;
}
TCursorValue HourglassCursor() {
    return kHourglass;
}

} // namespace vorn::platform
