// The Base64 byte decoder: groups of four alphabet bytes to three bytes, with a vectorised loop
// under it.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

// Four alphabet bytes to one, two or three bytes; raises "Invalid base64 four substring" or
// "Invalid base64 char".
std::string DecodeBase64Group(std::string_view group);

// Raises "Invalid base64 string length" unless a multiple of four, and the group errors.
std::string DecodeBase64(std::string_view encodedText);
// The same into out (which must not hold the text), reusing its room; out's bytes are not to be
// used after it raises.
void DecodeBase64(std::string_view encodedText, std::string& out);

} // namespace vorn
