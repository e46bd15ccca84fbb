// decode-headers, decode-qp, decode-utf8 and translit: the interactive window's own text tools,
// run on a text as the window would run them on a message. All but decode-headers go block by
// block, each block cut where the tool gives the same bytes for the parts as for the whole.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "codec/QuotedPrintable.h"
#include "codec/UTF8.h"
#include "ui/MainDialog.h"

namespace vorn::cli {

namespace {

constexpr std::size_t kReadBlock = 1 << 20;

// The longest UTF-8 sequence the decoder takes.
constexpr std::size_t kLongestSequence = 6;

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
        while (window.DecodeHeaders() && options.AllWords) {
        }
        break;
    case TTextTool::DecodeUTF8:
        // Byte for byte, block by block: the window's refusal of a text without UTF-8 would
        // depend on where a block is cut.
        return DecodeUTF8(message);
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

namespace {

// How many bytes from the start of the text the tool can take now, so that the rest, together
// with what follows, gives what the whole text would give.
std::size_t SafeCut(TTextTool tool, std::string_view text) {
    switch (tool) {
    case TTextTool::DecodeQP: {
        // Lines decode by themselves; a line longer than a block waits for its end.
        const std::size_t lf = text.rfind('\n');
        return lf == std::string_view::npos ? 0 : lf + 1;
    }
    case TTextTool::DecodeUTF8: {
        // The decoder steps onto every byte that is no continuation byte, and what it makes of
        // a sequence depends on at most the next five bytes: hold back a lead byte near the end.
        const std::size_t from =
            text.size() > kLongestSequence ? text.size() - kLongestSequence : 0;
        for (std::size_t i = text.size(); i > from; --i)
            if ((static_cast<unsigned char>(text[i - 1]) & 0xC0) != 0x80)
                return i - 1;
        return text.size();
    }
    default:
        return text.size(); // byte by byte
    }
}

std::string ApplyTool(const TTextToolOptions& options, std::string_view text) {
    return options.Tool == TTextTool::DecodeQP ? DecodeQPKeepingLineEnds(text)
                                               : RunTool(options, text);
}

} // namespace

TOperation TextToolOperation(const TTextToolOptions& options) {
    return [options](const TInput& input, platform::TByteSink& sink) {
        if (options.Tool == TTextTool::DecodeHeaders) {
            const std::string text = ReadWhole(input.Source);
            std::string result = RunTool(options, text);
            // Decoded header lines are joined by CR LF, the window's line end; a Unix file gets
            // LF back.
            if (result != text && text.find("\r\n") == std::string::npos)
                result = CrLfToLf(result);
            if (input.InPlace && result == text)
                return TOutcome::Unchanged;
            sink.Write(result.data(), result.size());
            return TOutcome::Written;
        }
        bool changed = false;
        std::string pending;
        std::vector<char> buffer(kReadBlock);
        for (;;) {
            const std::size_t n = input.Source.Read(buffer.data(), buffer.size());
            pending.append(buffer.data(), n);
            const std::size_t cut = n == 0 ? pending.size() : SafeCut(options.Tool, pending);
            const std::string_view piece = std::string_view(pending).substr(0, cut);
            if (!piece.empty()) {
                const std::string result = ApplyTool(options, piece);
                changed = changed || result != piece;
                sink.Write(result.data(), result.size());
            }
            pending.erase(0, cut);
            if (n == 0)
                break;
        }
        return changed || !input.InPlace ? TOutcome::Written : TOutcome::Unchanged;
    };
}

void AddTextToolCommands(CLI::App& app, TCommandLine& line) {
    auto options = std::make_shared<TTextToolOptions>();
    auto translitFrom = std::make_shared<std::string>("windows-1251");
    // Each command's callback picks its tool out of the options they share.
    const auto use = [options, translitFrom, &line](TTextTool tool) {
        return [options, translitFrom, &line, tool] {
            options->Tool = tool;
            options->From = CharsetOf(*translitFrom);
            line.Operation = TextToolOperation(*options);
            if (tool == TTextTool::Translit)
                line.Tables = TTables::Code | TTables::Translit;
        };
    };

    CLI::App& headers =
        AddCommand(app, "decode-headers", "Decode RFC 1522 encoded words in the header block");
    headers.add_flag("--all", options->AllWords,
                     "decode every encoded word of a line (default: the first, as the window's "
                     "command does)");
    AddFiles(headers, line.Run, true);
    headers.callback(use(TTextTool::DecodeHeaders));

    CLI::App& qp = AddCommand(app, "decode-qp", "Decode a quoted-printable text");
    AddFiles(qp, line.Run, true);
    qp.callback(use(TTextTool::DecodeQP));

    CLI::App& utf8 =
        AddCommand(app, "decode-utf8",
                   "Decode a UTF-8 text into Windows-1251 (on Windows: the system's code page)");
    AddFiles(utf8, line.Run, true);
    utf8.callback(use(TTextTool::DecodeUTF8));

    CLI::App& translit =
        AddCommand(app, "translit", "Write the Russian letters of a text in Latin ones");
    AddCharsetOption(translit, "--from", *translitFrom, kEightBitCharsets,
                     "koi8-r or windows-1251: the text's charset (default: windows-1251)");
    AddFiles(translit, line.Run, true);
    translit.callback(use(TTextTool::Translit));
}

} // namespace vorn::cli
