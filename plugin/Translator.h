// The translators' bodies: what each translator does to a message file.
#pragma once

#include "mime/MessageFile.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// Translators 3 and 4: the whole message through the code table, every line ending in CR LF,
// streamed block by block (RecodeStream). Raise std::runtime_error when the input cannot be
// read or the output cannot be written; a failure leaves no output file behind and the input
// untouched, also when both paths name the same file.
void TranslateKOI2Win(const std::string& inputPath, const std::string& outputPath);
void TranslateWin2KOI(const std::string& inputPath, const std::string& outputPath);

// Translator 2, the header corrector for outgoing mail: writes the charset (the user's choice
// for this message, else the analyser's, else the default) into the Content-Type headers and
// adds the information and custom headers. Reads SystemSettings at every call; raises
// std::runtime_error on file errors.
void CorrectHeaders(const std::string& inputPath, const std::string& outputPath,
                    const char* propertyText);

// The analyser sees at most this many bytes of an outgoing message, headers included.
inline constexpr std::size_t kAnalysisCap = 10240;

// "koi8-r" or "windows-1251" when one reading scores at least 1.5 times the other; else none.
std::optional<std::string_view> DetectCharset(const TLines& message);

// Inserts "X-Vorn-Plugin-Info" (when changed, or when custom headers are added) and the custom
// headers at the end of the header block.
void InsertInfoHeaders(TLines& message, bool changed);

} // namespace vorn
