// The little JSON that `vorn analyze --json` writes.
#pragma once

#include <string>
#include <string_view>

namespace vorn::cli {

// A JSON string of the bytes. File names are bytes, not always UTF-8: valid UTF-8 is written as
// it is, and each byte XX that is no part of a valid sequence as the escape \udcXX, a lone
// surrogate that no valid UTF-8 holds, so that the output stays UTF-8 and the bytes can be had
// back (Python's "surrogateescape": os.fsencode).
std::string JsonString(std::string_view bytes);

// The shortest decimal form that reads back as the same double.
std::string JsonNumber(double value);

} // namespace vorn::cli
