/*
 * Replaces the global operator new and delete, so that a constructed probe sets a one-shot trap in
 * flags shared by the whole program. The next allocation springs it, leaving its snapshot for
 * Seen(); others go straight to malloc.
 */
#include "tests/codec/AllocationProbe.h"

#include <cstdlib>
#include <new>

#include "platform/CursorUtils.h"

namespace vorn::test {

namespace {
// The tests run on one thread; the probe is armed only around the call under test.
bool gArmed = false;
bool gFail = false;
bool gHaveSeen = false;
TCursorSnapshot gSeen{};
} // namespace

TAllocationProbe::TAllocationProbe(TMode mode) {
    gHaveSeen = false;
    gFail = mode == kFail;
    gArmed = true;
}

TAllocationProbe::~TAllocationProbe() {
    gArmed = false;
}

std::optional<TCursorSnapshot> TAllocationProbe::Seen() const {
    if (!gHaveSeen)
        return std::nullopt;
    return gSeen;
}

} // namespace vorn::test

void* operator new(std::size_t size) {
    using namespace vorn::test;
    if (gArmed) {
        // Disarmed first, so an allocation inside the two cursor calls below would not recurse
        // into the probe.
        gArmed = false;
        gHaveSeen = true;
        gSeen = {vorn::platform::GetAppCursor(), vorn::WaitCursorDepth()};
        if (gFail)
            throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like failure here.
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
