// Memory that a text is about to be written into for the first time.
#pragma once

#include <cstddef>

namespace vorn::platform {

// Asks the system to map the pages of [data, data + size) at once, before they are written: on a
// large text, taking a page fault at every 4 KiB costs more than writing the text. Best effort: a
// system that cannot does nothing, and small sizes are left alone.
void PrepareFreshMemory(void* data, std::size_t size);

} // namespace vorn::platform
