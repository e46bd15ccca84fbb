// A regular file read through a memory mapping, window by window: the kernel does not copy the
// bytes into the process, which makes a conversion whose other work is one table lookup per byte
// markedly faster. Where the platform or the file does not allow it, the callers read the file
// as usual.
#pragma once

#include <memory>
#include <string>

#include "platform/FileStream.h"

namespace vorn::cli {

// The file at path, or nothing when it is no regular file or cannot be mapped (the caller then
// opens it as usual, which also reports why it cannot be opened).
std::unique_ptr<platform::TByteSource> OpenMappedFile(const std::string& path);
// Standard input when it is a regular file read from its start; else nothing.
std::unique_ptr<platform::TByteSource> MapStandardInput();

} // namespace vorn::cli
