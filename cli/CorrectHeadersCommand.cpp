// correct-headers: translator 2's streamed body with its settings from the command line.
#include <memory>

#include "cli/Commands.h"
#include "cli/LineEnds.h"
#include "cli/Spool.h"
#include "plugin/Translator.h"

namespace vorn::cli {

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
    const bool crlf = options.Crlf;
    return [settings, property, crlf](const TInput& input, platform::TByteSink& sink) {
        // The corrector reads its input more than once; a pipe is kept in a file first.
        std::unique_ptr<TSpooledInput> spooled;
        platform::TByteSource* source = &input.Source;
        if (!input.CanRewind) {
            spooled = std::make_unique<TSpooledInput>(input.Source);
            source = &spooled->Source();
        }
        const char* propertyText = property.empty() ? nullptr : property.c_str();
        if (!crlf && HasUnixLineEnds(*source)) {
            TLfSink lf(sink);
            CorrectHeadersStream(*source, lf, propertyText, settings);
            lf.Commit();
        } else {
            CorrectHeadersStream(*source, sink, propertyText, settings);
        }
        return TOutcome::Written;
    };
}

} // namespace vorn::cli
