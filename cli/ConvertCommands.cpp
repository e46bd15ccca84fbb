// convert and correct-headers: the streaming bodies of translators 2 to 4, from any source into
// any sink, in memory that does not grow with the message.
#include <CLI/CLI.hpp>

#include <memory>
#include <stdexcept>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Utf8Sink.h"
#include "codec/Encodings.h"
#include "mime/MessageStream.h"

namespace vorn::cli {

namespace {

// Maps every byte to itself, so that a conversion between equal charsets still runs through
// RecodeStream and gets its line ends or its UTF-8 output. The table is static because callers
// keep a reference to it long after this returns.
const TCodeTable& IdentityTable() {
    static const TCodeTable table = [] {
        TCodeTable t{};
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<std::uint8_t>(i);
        return t;
    }();
    return table;
}

// The table that takes the input's bytes to the output's 8-bit charset (Windows-1251 for UTF-8).
const TCodeTable& ConversionTable(TCharset from, TCharset to) {
    // UTF-8 is reached in two steps: the table brings the bytes to Windows-1251, and TUtf8Sink
    // takes them from there. From koi8-r to utf-8 this gives KOI2WinTable, from windows-1251 to
    // utf-8 the identity table.
    const TCharset eightBit = to == TCharset::UTF8 ? TCharset::Windows1251 : to;
    if (from == eightBit)
        return IdentityTable();
    return from == TCharset::KOI8R ? KOI2WinTable : Win2KOITable;
}

} // namespace

TOperation ConvertOperation(const TConvertOptions& options) {
    const TCodeTable& table = ConversionTable(options.From, options.To);
    const TLineEnds lineEnds = options.Crlf ? TLineEnds::CrLf : TLineEnds::Keep;
    const bool utf8 = options.To == TCharset::UTF8;
    // The options may be gone when the operation runs, so it captures plain values and a reference
    // to a table that outlives it.
    return [&table, lineEnds, utf8](const TInput& input, platform::TByteSink& sink) {
        if (utf8) {
            TUtf8Sink utf8Sink(sink);
            RecodeStream(input.Source, utf8Sink, table, lineEnds);
        } else {
            RecodeStream(input.Source, sink, table, lineEnds);
        }
        return TOutcome::Written;
    };
}

void AddConvertCommand(CLI::App& app, TCommandLine& line) {
    struct TParsed {
        std::string To, From;
        bool Crlf = false;
    };
    // The options write into this struct while the command line is parsed, after this function has
    // returned. The callback's copy of the pointer keeps it alive until then.
    auto parsed = std::make_shared<TParsed>();
    CLI::App& command = AddCommand(
        app, "convert", "Convert whole messages between koi8-r and Windows-1251, or into UTF-8");
    AddCharsetOption(command, "--to", parsed->To, kAllCharsets,
                     "koi8-r, windows-1251 or utf-8: the charset to write")
        ->required()
        ->option_text("CHARSET REQUIRED");
    AddCharsetOption(command, "--from", parsed->From, kEightBitCharsets,
                     "koi8-r or windows-1251: the input's charset (default: the other one; "
                     "needed with --to utf-8)");
    command.add_flag("--crlf", parsed->Crlf,
                     "end every line with CR LF, as the plug-in's translators write "
                     "(default: line ends as they come)");
    AddFiles(command, line.Run, true);
    command.callback([parsed, &line] {
        TConvertOptions options;
        options.To = CharsetOf(parsed->To);
        // An empty From means that the option was not given. An 8-bit target then implies the
        // other 8-bit charset, so --to koi8-r reads windows-1251, but UTF-8 can come from either
        // and the user has to say which.
        if (!parsed->From.empty())
            options.From = CharsetOf(parsed->From);
        else if (options.To == TCharset::UTF8)
            throw TUsageError("convert --to utf-8 needs --from koi8-r or --from windows-1251");
        else
            options.From = options.To == TCharset::KOI8R ? TCharset::Windows1251 : TCharset::KOI8R;
        options.Crlf = parsed->Crlf;
        line.Operation = ConvertOperation(options);
    });
}

} // namespace vorn::cli
