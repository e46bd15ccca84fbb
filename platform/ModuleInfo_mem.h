// The portable build's stand-in for the module's version resource, set by tests.
#pragma once

#include "platform/ModuleInfo.h"

#include <optional>

namespace vorn::platform::modinfo {

// What OwnModuleFileVersion answers from now on (nothing until set), and resets the count.
void SetFileVersion(std::optional<TFileVersion> version);
// From now on OwnModuleFileVersion throws, as an unreadable resource may.
void SetFailure();
// How often OwnModuleFileVersion was called since the last Set call.
int QueryCount();

} // namespace vorn::platform::modinfo
