// Conversion of 16-bit characters into the system's 8-bit ANSI code page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn::platform {

// On Windows the system's ANSI code page with the platform's default replacements (a best-fit
// look-alike or the default character). The portable build targets Windows-1251 directly and
// writes "?" for every character that Windows-1251 lacks.
std::string WideToAnsi(std::u16string_view text);

// True when the system's ANSI code page gives at most one byte per character (always in the
// portable build), so that WideToAnsiInto may be used.
bool AnsiIsSingleByte();

// WideToAnsi into out, which has room for text.size() bytes; only when AnsiIsSingleByte().
// Returns the number of bytes written. Converting a text piece by piece gives the same bytes as
// converting it whole, as long as no piece ends between the two halves of a surrogate pair.
std::size_t WideToAnsiInto(std::u16string_view text, char* out);

} // namespace vorn::platform
