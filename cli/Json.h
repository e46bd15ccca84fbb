// The little JSON that `vorn analyze --json` writes.
#pragma once

#include <string>
#include <string_view>

namespace vorn::cli {

// A JSON string of the bytes. File names are bytes, not always UTF-8: a byte that begins no
// valid UTF-8 sequence is written as the character of the same number (\u0080 to \u00FF), so
// that the output stays valid JSON.
std::string JsonString(std::string_view bytes);

// The shortest decimal form that reads back as the same double.
std::string JsonNumber(double value);

} // namespace vorn::cli
