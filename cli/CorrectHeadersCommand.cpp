// correct-headers: translator 2's streamed body with its settings from the command line.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Spool.h"
#include "plugin/Translator.h"

namespace vorn::cli {

// The returned operation holds copies of the settings and the property text, so it can run on many
// inputs after the options are gone.
TOperation CorrectHeadersOperation(const TCorrectHeadersOptions& options) {
    TCorrectorSettings settings;
    settings.AnalyzeOnSend = options.Analyze;
    settings.KOI8Default = options.KOI8Default;
    settings.CustomHeadersDisabled = options.Headers.empty();
    settings.CustomHeaders = options.Headers;
    // The property text the message charset dialog would have stored.
    const std::string property = options.Charset == "koi8-r"         ? "K"
                                 : options.Charset == "windows-1251" ? "W"
                                                                     : "";
    const TLineEnds lineEnds = options.Crlf ? TLineEnds::CrLf : TLineEnds::Keep;
    return [settings, property, lineEnds](const TInput& input, platform::TByteSink& sink) {
        // The corrector reads its input more than once; a pipe is kept in a file first.
        std::unique_ptr<TSpooledInput> spooled;
        // Points at the input itself or at its spooled copy. The copy is declared outside the
        // branch because it must live until the corrector has finished reading.
        platform::TByteSource* source = &input.Source;
        if (!input.CanRewind) {
            spooled = std::make_unique<TSpooledInput>(input.Source);
            source = &spooled->Source();
        }
        // A null pointer tells the corrector that no charset was chosen. Otherwise the pointer
        // leads into the captured string, which lives as long as the operation.
        const char* propertyText = property.empty() ? nullptr : property.c_str();
        if (input.InPlace) {
            // The file is replaced only when the corrector finished.
            CorrectHeadersStream(*source, sink, propertyText, settings, kMessageBlockSize,
                                 lineEnds);
            return TOutcome::Written;
        }
        // The corrector may find a line it cannot rewrite only late in the message: the result
        // is kept until it is complete, so that a failure passes on nothing of it.
        platform::TScratchFile result;
        CorrectHeadersStream(*source, result, propertyText, settings, kMessageBlockSize, lineEnds);
        // The scratch file was just written to its end, so it has to go back to its start before
        // the copy can read it.
        result.Rewind();
        CopyAll(result, sink);
        return TOutcome::Written;
    };
}

// Splits at the first colon, so later colons belong to the value: "X-Note: a:b" gives the name
// "X-Note" and the value "a:b". The header is assigned only after every check has passed, and a
// false return leaves it as it was.
bool ParseCustomHeader(std::string_view text, TCustomHeaderDef& header) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    // The range test below also refuses bytes above 0x7F: they are negative where char is signed
    // and greater than '~' where it is not.
    const std::string_view name = text.substr(0, colon);
    // A header name is printable ASCII without blanks and colons.
    for (const char c : name)
        if (c <= ' ' || c > '~')
            return false;
    std::string_view value = text.substr(colon + 1);
    // A line break in the value would end the header early and let the rest pass as a line of its
    // own in the message.
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return false;
    // Just one blank after the colon counts as the separator, and further ones stay in the value:
    // "X-A:  b" gives " b". An empty value is accepted.
    if (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    header.Header = std::string(name);
    header.Value = std::string(value);
    return true;
}

void AddCorrectHeadersCommand(CLI::App& app, TCommandLine& line) {
    struct TParsed {
        TCorrectHeadersOptions Options;
        std::vector<std::string> Headers;
        bool NoAnalyze = false;
        // Holds the default as text, so that without --default the comparison in the callback
        // makes KOI8Default true.
        std::string DefaultCharset = "koi8-r";
    };
    // Shared with the callback, because the options bound below fill these fields only when the
    // command line is parsed, after this function has ended.
    auto parsed = std::make_shared<TParsed>();
    CLI::App& command = AddCommand(app, "correct-headers",
                                   "Label outgoing mail's charset in Content-Type, add "
                                   "X-Vorn-Plugin-Info and custom headers");
    AddCharsetOption(command, "--charset", parsed->Options.Charset, kEightBitCharsets,
                     "koi8-r or windows-1251: the message's charset, chosen by the user "
                     "(default: the analyser's verdict, else --default)");
    command.add_flag("--no-analyze", parsed->NoAnalyze,
                     "do not ask the analyser: without --charset use --default");
    AddCharsetOption(command, "--default", parsed->DefaultCharset, kEightBitCharsets,
                     "koi8-r or windows-1251: the charset when nothing else decides (default: "
                     "koi8-r)");
    // An option bound to a vector would otherwise take several arguments in a row, and the file
    // names after --header would be read as headers. With one value for each use, the option is
    // repeated for more.
    command
        .add_option("--header", parsed->Headers,
                    "add the custom header \"Name: value\" (repeatable, kept in order)")
        ->allow_extra_args(false)
        ->option_text("\"NAME: VALUE\"");
    command.add_flag("--crlf", parsed->Options.Crlf,
                     "end every line with CR LF, as the plug-in writes (default: every line end "
                     "as it came)");
    AddFiles(command, line.Run, true);
    command.callback([parsed, &line] {
        // The headers are added to a copy, in command-line order, and the first malformed one ends
        // the run with a usage error before an operation is set.
        TCorrectHeadersOptions options = parsed->Options;
        for (const std::string& text : parsed->Headers) {
            TCustomHeaderDef header;
            if (!ParseCustomHeader(text, header))
                throw TUsageError("--header \"" + text +
                                  "\" is not \"Name: value\" with a header name and no line "
                                  "break");
            options.Headers.push_back(header);
        }
        options.Analyze = !parsed->NoAnalyze;
        options.KOI8Default = parsed->DefaultCharset == "koi8-r";
        // The operation copies what it needs out of the options, so they have to be complete by
        // now.
        line.Operation = CorrectHeadersOperation(options);
        line.Tables = TTables::Reading;
    });
}

} // namespace vorn::cli
