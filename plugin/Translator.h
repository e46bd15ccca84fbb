// The translators' bodies: what each translator does to a message file.
#pragma once

#include <string>

namespace vorn {

// Translators 3 and 4: the whole message through the code table, every line ending in CR LF.
// Raise std::runtime_error when the input cannot be read or the output cannot be written;
// a missing input leaves no output file behind.
void TranslateKOI2Win(const std::string& inputPath, const std::string& outputPath);
void TranslateWin2KOI(const std::string& inputPath, const std::string& outputPath);

// Translator 2, the header corrector (CorrectHeaders), belongs here beside them.

} // namespace vorn
