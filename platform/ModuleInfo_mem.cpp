/*
 * Answers the version query from variables that a test sets beforehand, either with a version or
 * with an exception, and counts the queries; both setters restart the count.
 */
#include "platform/ModuleInfo_mem.h"
#include "platform/ModuleInfo.h"

#include <stdexcept>

namespace vorn::platform {

namespace {
std::optional<TFileVersion> gVersion;
bool gFails = false;
int gQueries = 0;
} // namespace

std::optional<TFileVersion> OwnModuleFileVersion() {
    // Counted before the throw, so failed queries are included.
    ++gQueries;
    if (gFails)
        throw std::runtime_error("The version resource cannot be read");
    return gVersion;
}

namespace modinfo {

void SetFileVersion(std::optional<TFileVersion> version) {
    gVersion = version;
    gFails = false;
    gQueries = 0;
}

void SetFailure() {
    gVersion.reset();
    gFails = true;
    gQueries = 0;
}

int QueryCount() {
    return gQueries;
}

} // namespace modinfo

} // namespace vorn::platform
