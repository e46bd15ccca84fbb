#include "mime/rfc1522Headers.h"

#include "mime/MessageFile.h"
#include "mime/ParseUtils.h"
#include "platform/CursorUtils.h"

#include "codec/Base64.h"
#include "codec/QuotedPrintable.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace vorn {

bool ParseEncodedWord(std::string_view line, T1522EncodedWord& word) {
    const std::size_t p0 = PosFrom("=?", line, 1);
    const std::size_t p1 = PosFrom("?", line, p0 + 2);
    const std::size_t p2 = PosFrom("?", line, p1 + 1);
    const std::size_t p3 = PosFrom("?=", line, p2 + 1);
    if (p0 == 0 || p1 <= p0 + 2 || p2 != p1 + 2 || p3 <= p2 + 1)
        return false;
    // Position and Length are 32-bit; a word ending beyond that is not taken.
    if (p3 + 1 > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return false;

    // Positions are 1-based: the byte at position p is line[p - 1].
    word.CharsetName = std::string(line.substr(p0 + 1, p1 - p0 - 2));
    word.Charset = CharsetCode(word.CharsetName);
    switch (line[p1]) {
    case 'q':
    case 'Q':
        word.Encoding = T1522Encoding::Q;
        break;
    case 'b':
    case 'B':
        word.Encoding = T1522Encoding::B;
        break;
    default:
        word.Encoding = T1522Encoding::Other;
        break;
    }
    word.EncodedText = std::string(line.substr(p2, p3 - p2 - 1));
    word.Position = static_cast<std::int32_t>(p0);
    word.Length = static_cast<std::int32_t>(p3 + 2 - p0);
    return true;
}

namespace {

std::string DecodedWordText(const T1522EncodedWord& word) {
    return word.Encoding == T1522Encoding::Q ? DecodeQText(word.EncodedText)
                                             : DecodeBase64(word.EncodedText);
}

TMimeCharset MimeCharsetOf(TTextCharset charset) {
    switch (charset) {
    case TTextCharset::UsAscii:
        return TMimeCharset::UsAscii;
    case TTextCharset::Iso8859_1:
        return TMimeCharset::Iso8859_1;
    case TTextCharset::Koi8R:
        return TMimeCharset::Koi8R;
    case TTextCharset::Windows1251:
        return TMimeCharset::Windows1251;
    default:
        return TMimeCharset::Other;
    }
}

// The end of the line that begins at pos, and where the next one begins.
std::size_t LineEnd(std::string_view text, std::size_t pos, std::size_t& next) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
        next = text.size();
        return text.size();
    }
    next = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    return end;
}

bool IsHeaderField(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos)
        return false;
    for (const char c : line.substr(0, colon))
        if (c <= ' ' || c > '~')
            return false;
    return true;
}

} // namespace

bool DecodeEncodedWord(std::string_view line, T1522DecodedHeader& header) noexcept {
    try {
        T1522EncodedWord word;
        if (!ParseEncodedWord(line, word))
            return false;
        if (word.Charset == TMimeCharset::Other || word.Encoding == T1522Encoding::Other)
            return false;
        header.Charset = word.Charset;
        header.Position = word.Position;
        header.Length = word.Length;
        header.Text = DecodedWordText(word);
        return true;
    } catch (...) {
        return false;
    }
}

bool DecodeEncodedWordInto(std::string_view line, TTextCharset into,
                           T1522DecodedHeader& header) noexcept {
    try {
        T1522EncodedWord word;
        if (!ParseEncodedWord(line, word) || word.Encoding == T1522Encoding::Other)
            return false;
        const std::optional<TTextCharset> from = TextCharsetOf(word.CharsetName);
        if (!from)
            return false;
        header.Text = RecodeCharset(DecodedWordText(word), *from, into);
        header.Charset = MimeCharsetOf(into);
        header.Position = word.Position;
        header.Length = word.Length;
        return true;
    } catch (...) {
        return false;
    }
}

bool DecodeHeaderBlock(std::string& text, TTextCharset into) {
    TWaitCursor wait;
    const std::string_view whole = text;
    std::string header;
    bool changed = false;
    std::size_t pos = 0;
    while (pos < whole.size()) {
        std::size_t next = 0;
        const std::size_t end = LineEnd(whole, pos, next);
        const std::string_view line = whole.substr(pos, end - pos);
        if (line.empty())
            break; // the end of the header block: nothing below it is decoded
        T1522DecodedHeader decoded;
        if (DecodeEncodedWordInto(line, into, decoded) && decoded.Position >= 1 &&
            static_cast<std::size_t>(decoded.Position) <= line.size() + 1) {
            std::string replaced(line);
            replaced.replace(static_cast<std::size_t>(decoded.Position - 1),
                             static_cast<std::size_t>(std::max(decoded.Length, 0)), decoded.Text);
            changed = changed || replaced != line;
            header += replaced;
        } else {
            header += line;
        }
        header += "\r\n";
        pos = next;
    }
    if (!changed)
        return false;
    // The whole text joined again by the list-of-lines rule; the header block is done already.
    text = header + JoinLines(SplitLines(whole.substr(pos)));
    return true;
}

std::size_t BodyStart(std::string_view text) {
    std::size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        std::size_t next = 0;
        const std::size_t end = LineEnd(text, pos, next);
        const std::string_view line = text.substr(pos, end - pos);
        if (line.empty())
            return first ? 0 : next;
        const bool continuation = !first && (line[0] == ' ' || line[0] == '\t');
        if (!continuation && !IsHeaderField(line))
            return 0;
        first = false;
        pos = next;
    }
    return 0; // no empty line: no header block
}

std::string DecodeQText(std::string_view encodedText) {
    std::string out;
    out.reserve(encodedText.size());
    std::size_t i = 0;
    while (i < encodedText.size()) {
        const char c = encodedText[i];
        if (c == '=') {
            out.push_back(DecodeQPTriplet(encodedText.substr(i, 3)));
            i += 3;
            continue;
        }
        out.push_back(c == '_' ? ' ' : c);
        ++i;
    }
    return out;
}

} // namespace vorn
