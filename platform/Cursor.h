// The application-wide mouse cursor, as the wait cursor needs it.
#pragma once

#include <cstdint>

namespace vorn::platform {

// An opaque cursor value: a cursor handle on Windows, a plain number in the portable build.
using TCursorValue = std::uintptr_t;

TCursorValue GetAppCursor();
void SetAppCursor(TCursorValue cursor);
// The system's busy cursor (the hourglass).
TCursorValue HourglassCursor();

} // namespace vorn::platform
