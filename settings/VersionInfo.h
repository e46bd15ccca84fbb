// The plug-in's own version text, read once from the module's version resource.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// "2.0.46" for file version 2.0.0.46; "2.0.xx" when the resource cannot be read.
std::string GetVersionText();
// Forgets the cached text (module unload).
void ClearVersionText();

// major of the most-significant half, ".0.", then the whole least-significant half.
std::string FormatVersionText(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS);

} // namespace vorn
