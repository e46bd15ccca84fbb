#include "platform/FreshMemory.h"

namespace vorn::platform {

// Windows has no call that maps a heap block's pages ahead in one go (PrefetchVirtualMemory
// reads in file-backed pages), and the 32-bit host's texts are small: nothing to do.
void PrepareFreshMemory(void*, std::size_t) {}

} // namespace vorn::platform
