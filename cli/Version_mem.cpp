/*
 * Passes the build's two version macros on as one TFileVersion.
 */
#include "cli/Version.h"

#include "platform/ModuleInfo_mem.h"

namespace vorn::cli {

void UseOwnVersion() {
    platform::modinfo::SetFileVersion(
        platform::TFileVersion{VORN_FILE_VERSION_MS, VORN_FILE_VERSION_LS});
}

} // namespace vorn::cli
