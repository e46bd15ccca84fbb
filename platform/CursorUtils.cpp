#include "platform/CursorUtils.h"

#include "platform/Cursor.h"

namespace vorn {

namespace {
// Touched only on the host's user-interface thread, so no lock.
int gWaitCount = 0;
platform::TCursorValue gSavedCursor = 0;
} // namespace

void BeginWaitCursor() {
    if (gWaitCount == 0) {
        gSavedCursor = platform::GetAppCursor();
        platform::SetAppCursor(platform::HourglassCursor());
    }
    ++gWaitCount;
}

void EndWaitCursor() {
    if (gWaitCount <= 0)
        return;
    if (--gWaitCount == 0)
        platform::SetAppCursor(gSavedCursor);
}

int WaitCursorDepth() {
    return gWaitCount;
}

} // namespace vorn
