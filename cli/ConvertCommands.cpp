// convert and correct-headers: the streaming bodies of translators 2 to 4, from any source into
// any sink, in memory that does not grow with the message.
#include <stdexcept>

#include "cli/Commands.h"
#include "cli/Utf8Sink.h"
#include "codec/Encodings.h"
#include "mime/MessageStream.h"

namespace vorn::cli {

namespace {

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

bool ParseCustomHeader(std::string_view text, TCustomHeaderDef& header) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    const std::string_view name = text.substr(0, colon);
    // A header name is printable ASCII without blanks and colons.
    for (const char c : name)
        if (c <= ' ' || c > '~')
            return false;
    std::string_view value = text.substr(colon + 1);
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return false;
    if (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    header.Header = std::string(name);
    header.Value = std::string(value);
    return true;
}

} // namespace vorn::cli
