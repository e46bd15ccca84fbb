// The subcommands' operations on one input, built from the options the parser collected. Each
// calls the plug-in's own functions; what is here is only how the command feeds them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/FileLoop.h"
#include "codec/Charsets.h"
#include "settings/PluginDef.h"

namespace vorn::cli {

enum class TCharset { KOI8R, Windows1251, UTF8 };

// convert: the whole message through the code table of translator 3 or 4 (or the identity when
// both charsets are the same), or into UTF-8 from either 8-bit charset. Crlf gives every line
// end as CR LF, as translators 3 and 4 write them; without it line ends pass as they are.
struct TConvertOptions {
    TCharset From = TCharset::KOI8R;
    TCharset To = TCharset::Windows1251;
    bool Crlf = false;
};
TOperation ConvertOperation(const TConvertOptions& options);

// analyze: the four shares and the verdict, as text or as one JSON object per line, written to
// the sink (never in place).
TOperation AnalyzeOperation(bool json);

// repair: the damage chain found at the text's start undone over the whole text, and the text
// written in To (default: the charset it was last written in); told through report. On a
// message only the body and the header values with 8-bit bytes change, and Content-Type's
// charset names the charset written.
using TReporter = std::function<void(const std::string& name, const std::string& message)>;
struct TRepairOptions {
    std::optional<TCharsetId> To;
};
TOperation RepairOperation(const TRepairOptions& options = {}, const TReporter& report = Report);

// correct-headers: translator 2 with its settings given as options. Translator 2 writes every
// line end as CR LF; the command does so with Crlf, and otherwise keeps every line end as it
// came. To standard output the result goes only once it is complete.
struct TCorrectHeadersOptions {
    std::string Charset;     // "" (none chosen), "koi8-r" or "windows-1251"
    bool Analyze = true;     // the setting "Analyze on send"
    bool KOI8Default = true; // the setting "Vorn default"
    std::vector<TCustomHeaderDef> Headers;
    bool Crlf = false;
};
TOperation CorrectHeadersOperation(const TCorrectHeadersOptions& options);

// "Name: value" as a custom header; false when the name is empty or no header name, or the text
// holds a line break (which would end the header and begin another).
bool ParseCustomHeader(std::string_view text, TCustomHeaderDef& header);

// The window's text tools, and decode-headers, which decodes as mail readers do.
enum class TTextTool { DecodeHeaders, DecodeQP, DecodeUTF8, Translit };
struct TTextToolOptions {
    TTextTool Tool = TTextTool::DecodeQP;
    TCharset From = TCharset::Windows1251; // translit: the text's charset
    TTextCharset To = TTextCharset::Utf8;  // decode-headers: the decoded words' charset
};
TOperation TextToolOperation(const TTextToolOptions& options);

} // namespace vorn::cli
