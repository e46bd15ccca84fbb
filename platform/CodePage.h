// Conversion of 16-bit characters into the system's 8-bit ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace vorn::platform {

// On Windows the system's ANSI code page with the platform's default replacements (a best-fit
// look-alike or the default character). The portable build targets Windows-1251 directly and
// writes "?" for every character that Windows-1251 lacks.
std::string WideToAnsi(std::u16string_view text);

} // namespace vorn::platform
