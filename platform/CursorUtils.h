// The nested, process-wide hourglass shown around long text operations.
#pragma once

namespace vorn {

void BeginWaitCursor();
void EndWaitCursor();

// Pairs the two around a scope, so that an operation left by an exception ends its wait too.
class TWaitCursor {
public:
    TWaitCursor() { BeginWaitCursor(); }
    ~TWaitCursor() { EndWaitCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The nesting count, for tests and diagnostics.
int WaitCursorDepth();

} // namespace vorn
