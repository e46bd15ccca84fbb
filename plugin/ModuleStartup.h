// Module start-up and shut-down in their fixed order (not static-initialiser order).
#pragma once

namespace vorn {

// Every module's start-up step, in order: registers its revision text and builds its tables.
void StartModules();
// The reverse order; the revision texts go last.
void StopModules();

} // namespace vorn
