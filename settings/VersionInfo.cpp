#include "settings/VersionInfo.h"

#include "platform/ModuleInfo.h"

namespace vorn {

namespace {
// Set on the first call, the fallback included, so that a module without a version
// resource is not asked again.
std::string VersionText;
const char* const kFallbackVersion = "2.0.xx";
} // namespace

std::string FormatVersionText(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS) {
    return std::to_string(fileVersionMS >> 16) + ".0." + std::to_string(fileVersionLS);
}

std::string GetVersionText() {
    if (!VersionText.empty())
        return VersionText;
    VersionText = kFallbackVersion;
    try {
        if (const auto version = platform::OwnModuleFileVersion())
            VersionText = FormatVersionText(version->MS, version->LS);
    } catch (...) {
        // The fallback stays.
    }
    return VersionText;
}

void ClearVersionText() {
    VersionText.clear();
}

} // namespace vorn
