// The version of the module that holds the plug-in's code, from its version resource.
#pragma once

#include <cstdint>
#include <optional>

namespace vorn::platform {

// The two 32-bit halves of a file version a.b.c.d: MS = a << 16 | b, LS = c << 16 | d.
struct TFileVersion {
    std::uint32_t MS = 0;
    std::uint32_t LS = 0;

    bool operator==(const TFileVersion&) const = default;
};

// Of this module itself (the DLL, not the host's executable); nothing when the module has no
// readable version resource.
std::optional<TFileVersion> OwnModuleFileVersion();

} // namespace vorn::platform
