// The application cursor of the portable build, keeping every value it was set to.
#pragma once

#include <vector>

#include "platform/Cursor.h"

namespace vorn::test {

// The values passed to SetAppCursor since the last call, oldest first.
std::vector<platform::TCursorValue> TakeCursorHistory();

} // namespace vorn::test
