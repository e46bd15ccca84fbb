// The Win32 steps behind OwnModuleFileVersion, open to the Windows tests.
#pragma once

#include "platform/ModuleInfo.h"

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

namespace vorn::platform {

// The module that holds this code: Vorn.dll in the host, the executable in a test.
HMODULE OwnModule();

// The module's full path, however long; empty on failure. The buffer starts at
// initialCapacity characters and doubles until the path fits.
std::wstring ModuleFileName(HMODULE module, std::size_t initialCapacity = MAX_PATH);

// The fixed file version from the file's version resource; nothing when there is none.
std::optional<TFileVersion> FileVersionOf(const std::wstring& path);

} // namespace vorn::platform
