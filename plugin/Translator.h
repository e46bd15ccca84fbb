// The translators' bodies: what each translator does to a message file.
#pragma once

#include "mime/MessageFile.h"
#include "mime/MessageStream.h"
#include "settings/PluginDef.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// Translators 3 and 4: the whole message through the code table, every line ending in CR LF,
// streamed block by block (RecodeStream). Raise std::runtime_error when the input cannot be
// read or the output cannot be written; a failure leaves no output file behind and the input
// untouched, also when both paths name the same file.
void TranslateKOI2Win(const std::string& inputPath, const std::string& outputPath);
void TranslateWin2KOI(const std::string& inputPath, const std::string& outputPath);

// The settings the header corrector reads. The plug-in takes them from SystemSettings at every
// call; a tool without a registry fills them from its own options.
struct TCorrectorSettings {
    bool AnalyzeOnSend = true;
    bool KOI8Default = true;
    bool CustomHeadersDisabled = true;
    std::vector<TCustomHeaderDef> CustomHeaders;
};

TCorrectorSettings CorrectorSettings(const TSystemSettings& settings);

// Translator 2, the header corrector for outgoing mail: writes the charset (the user's choice
// for this message, else the analyser's, else the default) into the Content-Type headers and
// adds the information and custom headers. Without the user's choice, a message whose text
// reads as another language keeps its labels. Reads SystemSettings at every call; raises
// std::runtime_error on file errors, and leaves no output and the input untouched then.
void CorrectHeaders(const std::string& inputPath, const std::string& outputPath,
                    const char* propertyText);

// The corrector's body on a message streamed from input to output, in memory that does not grow
// with the message. The input is read three times at most (Rewind). Does not Commit the output.
// Raises std::runtime_error for a message whose Content-Type header or a part's Content-Type
// line is longer than 512 KiB, which no mail carries. With TLineEnds::CrLf every line ends in
// CR LF, as the translator writes; with TLineEnds::Keep each line keeps the line end it came
// with (the lines added take the line end of the line before them), so that no byte of the
// message changes but the rewritten charsets and the added lines.
void CorrectHeadersStream(TByteSource& input, TByteSink& output, const char* propertyText,
                          const TCorrectorSettings& settings,
                          std::size_t blockSize = kMessageBlockSize,
                          TLineEnds lineEnds = TLineEnds::CrLf);

// The same on a message held as lines.
void CorrectHeaderLines(TLines& message, const char* propertyText,
                        const TCorrectorSettings& settings);

// The analyser sees at most this many bytes of an outgoing message, headers included.
inline constexpr std::size_t kAnalysisCap = 10240;

// "koi8-r" or "windows-1251" when one reading scores at least 1.5 times the other; else none.
// The first on the message's first kAnalysisCap bytes, the second on at most that many of head.
std::optional<std::string_view> DetectCharset(const TLines& message);
std::optional<std::string_view> DetectCharsetInHead(std::string_view head);

// Whether the body in head (the text after its first empty line, all of it without one) reads
// as another language with the damage model's full margin: its label is then right as it
// stands, and the corrector leaves it.
bool ReadsAsAnotherLanguage(std::string_view head);

// The information header (when changed, or when custom headers are added) and the custom
// headers whose names mail can carry, a value's CR and LF written as blanks.
TLines InfoHeaderLines(const TCorrectorSettings& settings, bool changed);

// Inserts InfoHeaderLines of SystemSettings at the end of the header block.
void InsertInfoHeaders(TLines& message, bool changed);

} // namespace vorn
