#include "cli/MappedSource.h"

namespace vorn::cli {

// Windows reads every file through the platform's own source.
std::unique_ptr<platform::TByteSource> OpenMappedFile(const std::string&) {
    return nullptr;
}

std::unique_ptr<platform::TByteSource> MapStandardInput() {
    return nullptr;
}

} // namespace vorn::cli
