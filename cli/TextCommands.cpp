// decode-headers, decode-qp, decode-utf8 and translit, block by block in memory that does not
// grow with the text: decode-qp and decode-headers carry their decoder's state from block to
// block, decode-utf8 and translit cut each block where the tool gives the same bytes for the
// parts as for the whole.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "codec/Encodings.h"
#include "codec/QuotedPrintable.h"
#include "codec/Translit.h"
#include "codec/UTF8.h"
#include "mime/rfc1522Headers.h"

namespace vorn::cli {

namespace {

constexpr std::size_t kReadBlock = 1 << 20;

// The longest UTF-8 sequence the decoder takes.
constexpr std::size_t kLongestSequence = 6;

// The quoted-printable decoder knows only CR LF as a line end; the text's lines may end in LF.
// Each line decodes as it would with CR LF and keeps its own line end: a bare LF goes in as CR
// LF, and where the CR LF comes out again it goes back to LF. After a CR LF the decoder is
// always in its plain state, so that lines may be taken one after another.
class TQPLineDecoder {
public:
    void Write(std::string_view text, std::string& out) {
        Resume(out);
        std::size_t start = 0;
        for (std::size_t lf = text.find('\n'); lf != std::string_view::npos;
             lf = text.find('\n', start)) {
            const bool crlf = lf > start ? text[lf - 1] == '\r' : FLastCr;
            if (crlf) {
                Feed(text.substr(start, lf + 1 - start), out);
            } else {
                Feed(text.substr(start, lf - start), out);
                Feed("\r\n", out);
                if (FLineOutput >= 2 && out.size() >= 2 &&
                    out.compare(out.size() - 2, 2, "\r\n") == 0)
                    out.erase(out.size() - 2, 1);
            }
            FLineOutput = 0;
            FLastCr = false;
            start = lf + 1;
        }
        if (start < text.size()) {
            Feed(text.substr(start), out);
            FLastCr = text.back() == '\r';
        }
        // The last two bytes may still be a CR LF whose CR the next line end takes away.
        const std::size_t held = std::min<std::size_t>(out.size(), 2);
        FHeld.assign(out, out.size() - held, held);
        out.resize(out.size() - held);
    }

    void Finish(std::string& out) {
        Resume(out);
        FQP.Finish(out);
    }

private:
    void Resume(std::string& out) {
        out.insert(0, FHeld);
        FHeld.clear();
    }
    void Feed(std::string_view text, std::string& out) {
        const std::size_t before = out.size();
        FQP.Write(text, out);
        FLineOutput += out.size() - before;
    }

    TQuotedPrintableStream FQP;
    std::size_t FLineOutput = 0; // bytes the current line has given
    bool FLastCr = false;        // the last byte fed was a CR
    std::string FHeld;           // the last bytes given, not yet passed on
};

// How many bytes from the start of the text decode-utf8 can take now, so that the rest,
// together with what follows, gives what the whole text would give.
std::size_t Utf8SafeCut(std::string_view text) {
    // The decoder steps onto every byte that is no continuation byte, and what it makes of a
    // sequence depends on at most the next five bytes: hold back a lead byte near the end.
    const std::size_t from = text.size() > kLongestSequence ? text.size() - kLongestSequence : 0;
    for (std::size_t i = text.size(); i > from; --i)
        if ((static_cast<unsigned char>(text[i - 1]) & 0xC0) != 0x80)
            return i - 1;
    return text.size();
}

// The tool on one piece of the text; a Vorn-R text is transliterated as the window's Vorn-R
// view shows it.
std::string ApplyTool(const TTextToolOptions& options, std::string_view text) {
    if (options.Tool == TTextTool::DecodeUTF8)
        return DecodeUTF8(text);
    if (options.From == TCharset::KOI8R)
        return Win2KOI(Transliterate(KOI2Win(text)));
    return Transliterate(text);
}

// Reads the source block by block through decode(block, out), then finish(out); each block's
// result goes to the sink.
template <class TDecode, class TFinish>
void Stream(platform::TByteSource& source, platform::TByteSink& sink, TDecode decode,
            TFinish finish) {
    std::vector<char> buffer(kReadBlock);
    std::string out;
    for (;;) {
        const std::size_t n = source.Read(buffer.data(), buffer.size());
        out.clear();
        if (n == 0)
            finish(out);
        else
            decode(std::string_view(buffer.data(), n), out);
        sink.Write(out.data(), out.size());
        if (n == 0)
            return;
    }
}

TOutcome DecodeHeaders(const TTextToolOptions& options, const TInput& input,
                       platform::TByteSink& sink) {
    THeaderBlockDecoder decoder(options.To);
    Stream(
        input.Source, sink,
        [&](std::string_view block, std::string& out) { decoder.Write(block, out); },
        [&](std::string& out) { decoder.Finish(out); });
    if (decoder.LongFields() > 0)
        Report(input.Name, "warning: a header field of more than 1 MiB is left as it came");
    return decoder.Changed() || !input.InPlace ? TOutcome::Written : TOutcome::Unchanged;
}

TOutcome DecodeQP(const TInput& input, platform::TByteSink& sink) {
    TQPLineDecoder decoder;
    std::size_t in = 0;
    std::size_t out = 0;
    Stream(
        input.Source, sink,
        [&](std::string_view block, std::string& result) {
            decoder.Write(block, result);
            in += block.size();
            out += result.size();
        },
        [&](std::string& result) {
            decoder.Finish(result);
            out += result.size();
        });
    // Decoding never lengthens a text, and a text it leaves as long as it was is unchanged.
    return out != in || !input.InPlace ? TOutcome::Written : TOutcome::Unchanged;
}

TOutcome CutAndApply(const TTextToolOptions& options, const TInput& input,
                     platform::TByteSink& sink) {
    std::string pending;
    bool changed = false;
    const auto apply = [&](std::string_view piece, std::string& out) {
        out = ApplyTool(options, piece);
        changed = changed || out != piece;
    };
    Stream(
        input.Source, sink,
        [&](std::string_view block, std::string& out) {
            pending.append(block);
            const std::size_t cut =
                options.Tool == TTextTool::DecodeUTF8 ? Utf8SafeCut(pending) : pending.size();
            apply(std::string_view(pending).substr(0, cut), out);
            pending.erase(0, cut);
        },
        [&](std::string& out) { apply(pending, out); });
    return changed || !input.InPlace ? TOutcome::Written : TOutcome::Unchanged;
}

} // namespace

TOperation TextToolOperation(const TTextToolOptions& options) {
    return [options](const TInput& input, platform::TByteSink& sink) {
        switch (options.Tool) {
        case TTextTool::DecodeHeaders:
            return DecodeHeaders(options, input, sink);
        case TTextTool::DecodeQP:
            return DecodeQP(input, sink);
        default:
            return CutAndApply(options, input, sink);
        }
    };
}

void AddTextToolCommands(CLI::App& app, TCommandLine& line) {
    auto options = std::make_shared<TTextToolOptions>();
    auto translitFrom = std::make_shared<std::string>("windows-1251");
    auto to = std::make_shared<std::string>("utf-8");
    // Each command's callback picks its tool out of the options they share.
    const auto use = [options, translitFrom, to, &line](TTextTool tool) {
        return [options, translitFrom, to, &line, tool] {
            options->Tool = tool;
            options->From = CharsetOf(*translitFrom);
            options->To = *to == "koi8-r"         ? TTextCharset::Koi8R
                          : *to == "windows-1251" ? TTextCharset::Windows1251
                                                  : TTextCharset::Utf8;
            line.Operation = TextToolOperation(*options);
            if (tool == TTextTool::Translit)
                line.Tables = TTables::Code | TTables::Translit;
        };
    };

    CLI::App& headers = AddCommand(
        app, "decode-headers",
        "Decode the RFC 2047 encoded words of the header block, as mail readers show them");
    AddCharsetOption(headers, "--to", *to, kAllCharsets,
                     "utf-8, koi8-r or windows-1251: the charset to write decoded words in "
                     "(default: utf-8)");
    // Every word is decoded now; the flag that asked for it is still taken.
    headers.add_flag("--all")->group("");
    AddFiles(headers, line.Run, true);
    headers.callback(use(TTextTool::DecodeHeaders));

    CLI::App& qp = AddCommand(app, "decode-qp", "Decode a quoted-printable text");
    AddFiles(qp, line.Run, true);
    qp.callback(use(TTextTool::DecodeQP));

    CLI::App& utf8 = AddCommand(app, "decode-utf8", "Decode a UTF-8 text into Windows-1251");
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
