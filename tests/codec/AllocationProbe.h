// Looks inside an operation through its first heap allocation: the probe records the wait
// cursor as it is at that moment and can make the allocation fail with std::bad_alloc.
#pragma once

#include <optional>

#include "platform/Cursor.h"

namespace vorn::test {

struct TCursorSnapshot {
    platform::TCursorValue Cursor;
    int Depth;
};

class TAllocationProbe {
public:
    enum TMode { kObserve, kFail };
    explicit TAllocationProbe(TMode mode);
    ~TAllocationProbe();
    TAllocationProbe(const TAllocationProbe&) = delete;
    TAllocationProbe& operator=(const TAllocationProbe&) = delete;

    // The state at the first allocation after the probe was armed, if there was one.
    std::optional<TCursorSnapshot> Seen() const;
};

} // namespace vorn::test
