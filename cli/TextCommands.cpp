// decode-headers, decode-qp, decode-utf8 and translit: the interactive window's own text tools,
// run on a whole text as the window would run them on a message.
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "mime/rfc1522Headers.h"
#include "ui/MainDialog.h"

namespace vorn::cli {

namespace {

constexpr std::size_t kReadBlock = 1 << 16;

std::string CrLfToLf(std::string_view text) {
    std::string lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lf += text[i];
    return lf;
}

std::string ReadWhole(platform::TByteSource& source) {
    std::string text;
    std::vector<char> buffer(kReadBlock);
    while (const std::size_t n = source.Read(buffer.data(), buffer.size()))
        text.append(buffer.data(), n);
    return text;
}

// The window's text after the tool, given the message bytes; in the Vorn-R view for a Vorn-R
// text, as a user reading it there would run the tool.
std::string RunTool(const TTextToolOptions& options, std::string_view message) {
    TMainDialogText window;
    window.SetText(std::string(message));
    if (options.From == TCharset::KOI8R)
        window.SetView(true);
    switch (options.Tool) {
    case TTextTool::DecodeHeaders:
        // Each run decodes the first encoded word of every header line.
        while (window.DecodeHeaders(false) && options.AllWords) {
        }
        break;
    case TTextTool::DecodeUTF8:
        window.DecodeUTF8();
        break;
    case TTextTool::DecodeQP:
        break; // the window's QP(M), line by line: DecodeQPKeepingLineEnds
    case TTextTool::Translit:
        window.Transliterate();
        break;
    }
    return window.Message();
}

} // namespace

std::string DecodeQPKeepingLineEnds(std::string_view text) {
    // After a CR LF the decoder is always back in its plain state, so the text decodes line by
    // line as it would whole. Each line goes in with CR LF, and a line end that comes out again
    // takes back the form it had.
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            result += DecodeQuotedPrintable(text.substr(start));
            break;
        }
        const bool crlf = lf > start && text[lf - 1] == '\r';
        std::string line(text.substr(start, lf - start - (crlf ? 1 : 0)));
        line += "\r\n";
        std::string decoded = DecodeQuotedPrintable(line);
        if (!crlf && decoded.size() >= 2 && decoded.compare(decoded.size() - 2, 2, "\r\n") == 0)
            decoded.erase(decoded.size() - 2, 1);
        result += decoded;
        start = lf + 1;
    }
    return result;
}

TOperation TextToolOperation(const TTextToolOptions& options) {
    return [options](const TInput& input, platform::TByteSink& sink) {
        const std::string text = ReadWhole(input.Source);
        std::string result = options.Tool == TTextTool::DecodeQP ? DecodeQPKeepingLineEnds(text)
                                                                 : RunTool(options, text);
        // Decoded header lines are joined by CR LF, the window's line end; a Unix file gets LF
        // back.
        if (options.Tool == TTextTool::DecodeHeaders && result != text &&
            text.find("\r\n") == std::string::npos)
            result = CrLfToLf(result);
        if (input.InPlace && result == text)
            return TOutcome::Unchanged;
        sink.Write(result.data(), result.size());
        return TOutcome::Written;
    };
}

} // namespace vorn::cli
