// Conversion of 16-bit characters into Windows-1251, the 8-bit text the plug-in works in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn::platform {

// Windows-1251 whatever the system's ANSI code page: on Windows with the platform's default
// replacements for a character that Windows-1251 lacks (a best-fit look-alike or "?"), in the
// portable build "?" for every such character.
std::string WideToWindows1251(std::u16string_view text);

// WideToWindows1251 into out, which has room for text.size() bytes (one byte a character).
// Returns the number of bytes written. Converting a text piece by piece gives the same bytes as
// converting it whole, as long as no piece ends between the two halves of a surrogate pair.
std::size_t WideToWindows1251Into(std::u16string_view text, char* out);

} // namespace vorn::platform
