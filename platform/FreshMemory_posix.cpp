#include "platform/FreshMemory.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace vorn::platform {

namespace {
// Linux 5.14's MADV_POPULATE_WRITE, which older headers do not name; older kernels refuse it.
#if defined(__linux__) && !defined(MADV_POPULATE_WRITE)
constexpr int MADV_POPULATE_WRITE = 23;
#endif
// Below this the faults cost little and the text is likely to come from reused memory.
constexpr std::size_t kPrepareMinimum = std::size_t{8} << 20;
} // namespace

void PrepareFreshMemory(void* data, std::size_t size) {
#if defined(__linux__)
    if (size < kPrepareMinimum)
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    static_cast<void>(data);
    static_cast<void>(size);
#endif
}

} // namespace vorn::platform
