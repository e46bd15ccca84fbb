/*
 * Carries the system's cursor handle inside TCursorValue by casts alone, so a value read here can
 * be set again.
 */
#include "platform/Cursor.h"

#include <windows.h>

namespace vorn::platform {

TCursorValue GetAppCursor() {
    return reinterpret_cast<TCursorValue>(GetCursor());
}

void SetAppCursor(TCursorValue cursor) {
    SetCursor(reinterpret_cast<HCURSOR>(cursor));
}

TCursorValue HourglassCursor() {
    return reinterpret_cast<TCursorValue>(LoadCursor(nullptr, IDC_WAIT));
}

} // namespace vorn::platform
