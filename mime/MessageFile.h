// A message as a list of lines: the one implementation of the reading and writing rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorn {

using TLines = std::vector<std::string>;

// Splits at CR LF, lone CR and lone LF; a final line end adds no empty line.
TLines SplitLines(std::string_view text);
// Every line followed by CR LF, the last one included.
std::string JoinLines(const TLines& lines);

// Raise std::runtime_error when the file cannot be opened, read or written. The writer goes
// through platform::TAtomicFileWriter: a failed write leaves no file and an old one untouched.
TLines ReadMessageFile(const std::string& path);
void WriteMessageFile(const std::string& path, const TLines& lines);

} // namespace vorn
