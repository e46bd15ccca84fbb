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
    // For "=?utf-8?Q?a?=" the four positions are 1, 8, 10 and 12. A search that fails gives 0 and
    // the later ones still run, because a 0 in any of the four breaks one of these comparisons. An
    // empty charset, an encoding that is not exactly one byte and an empty text fail here too.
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
    // p3 is the "?" of the closing "?=", so 2 more bytes are taken in: 12 + 2 - 1 = 13 in the
    // example above.
    word.Length = static_cast<std::int32_t>(p3 + 2 - p0);
    return true;
}

namespace {

// Whatever is not Q is decoded as Base64, so callers turn Other away before they come here.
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
    // A last line without a break sets next to the text size, which ends the callers' loops.
    if (end == std::string_view::npos) {
        next = text.size();
        return text.size();
    }
    // CR LF counts as one break: in "a\r\nb" the line ends at 1 and the next begins at 3. A lone
    // CR or a lone LF is a break of one byte.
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
        // These fields are set before the text is decoded, so a decoder that raises leaves them
        // written although the result is false.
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
        // The calls that can raise come before any change to header, which therefore keeps its old
        // values if one does.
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
    // A view into text itself, so text must not change until the final assignment, whose right
    // side is built in full first.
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
    // header has CR LF after every line, whatever breaks text had. It is thrown away when no word
    // changed, so that text keeps its own breaks.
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
        // In "A: b\r\n\r\nhi" the empty line begins at 6 and the body at 8. An empty first line
        // means that there are no fields, hence 0.
        if (line.empty())
            return first ? 0 : next;
        // The first line has nothing to continue, so a text that begins with a blank fails the
        // field test and gives 0.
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
            // Near the end of the text substr hands over fewer than three bytes, and i then steps
            // past the size, which the loop test allows for.
            out.push_back(DecodeQPTriplet(encodedText.substr(i, 3)));
            i += 3;
            continue;
        }
        out.push_back(c == '_' ? ' ' : c);
        ++i;
    }
    return out;
}

// ---- Header fields as mail readers decode them

namespace {

// A word's charset, as RecodeCharset takes it. A word in another charset whose bytes are all
// printable ASCII reads as us-ascii, as mail readers take it (RFC 2047's own examples name
// iso-8859-2 for "_b"), but for the charsets whose ASCII bytes mean something else.
std::optional<TTextCharset> WordCharset(std::string_view name, std::string_view bytes) {
    if (const auto known = TextCharsetOf(name))
        return known;
    // What follows "*" is a language tag (RFC 2231) and is cut off. The names below are compared
    // as prefixes, so "utf-16" also catches "utf-16le".
    const std::string lower = LowerCaseAscii(name.substr(0, name.find('*')));
    for (const std::string_view other : {"utf-7", "utf-16", "utf-32", "ucs-2", "ucs-4", "hz"})
        if (lower.compare(0, other.size(), other) == 0)
            return std::nullopt;
    for (const char c : bytes)
        if (c < ' ' || c > '~')
            return std::nullopt;
    return TTextCharset::UsAscii;
}

int HexValue(char c) {
    // Setting this bit folds "A" to "F" onto "a" to "f"; digits are tested on c itself.
    const char lower = static_cast<char>(c | 0x20);
    return c >= '0' && c <= '9' ? c - '0' : lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// Q as mail readers take it: "_" is a space, "=" and two hex digits a byte, any other "=" itself.
std::string DecodeLenientQ(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both digits must lie inside the text, so "=4" at its end stays as written. "=3D" gives 3
        // * 16 + 13 = 61, which is "=".
        if (c == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c == '_' ? ' ' : c;
        }
    }
    return out;
}

bool IsWordByte(char c) {
    return c > ' ' && c <= '~' && c != '?';
}

// Just the two bytes that can begin a folded line. CR and LF are not among them, so an empty line
// is not taken for a continuation.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The encoded word that begins at text[at] ("=?" is there): its bytes and their charset (not to
// be used when it fails); end is where it ends. Each part stops at the first byte that cannot be
// in it, so that the attempts from every "=?" of a text read each byte a bounded number of times.
bool DecodeWordAt(std::string_view text, std::size_t at, std::string& bytes, TTextCharset& charset,
                  std::size_t& end) {
    std::size_t i = at + 2;
    const std::size_t charsetStart = i;
    while (i < text.size() && IsWordByte(text[i]))
        ++i;
    if (i == charsetStart || i + 2 >= text.size() || text[i] != '?' || text[i + 2] != '?')
        return false;
    const std::string_view charsetName = text.substr(charsetStart, i - charsetStart);
    const char encoding = text[i + 1];
    i += 3;
    const std::size_t textStart = i;
    while (i < text.size() && IsWordByte(text[i]))
        ++i;
    if (i + 1 >= text.size() || text[i] != '?' || text[i + 1] != '=')
        return false;
    const std::string_view encoded = text.substr(textStart, i - textStart);
    if (encoding == 'q' || encoding == 'Q') {
        bytes = DecodeLenientQ(encoded);
    } else if (encoding == 'b' || encoding == 'B') {
        // Missing padding is put back, as mail readers do.
        if (encoded.size() % 4 == 1)
            return false;
        std::string padded(encoded);
        padded.append((4 - padded.size() % 4) % 4, '=');
        try {
            bytes = DecodeBase64(padded);
        } catch (const std::exception&) {
            return false;
        }
    } else {
        return false;
    }
    // A line break in a decoded word would end the field and begin another.
    if (bytes.find_first_of("\r\n") != std::string::npos)
        return false;
    const std::optional<TTextCharset> known = WordCharset(charsetName, bytes);
    if (!known)
        return false;
    charset = *known;
    end = i + 2;
    return true;
}

bool IsFieldNameByte(char c) {
    return c > ' ' && c <= '~' && c != ':';
}

} // namespace

bool DecodeHeaderField(std::string_view field, TTextCharset to, std::string& result) {
    std::size_t valueEnd = field.size();
    if (valueEnd > 0 && field[valueEnd - 1] == '\n')
        --valueEnd;
    if (valueEnd > 0 && field[valueEnd - 1] == '\r' && valueEnd < field.size())
        --valueEnd;
    const std::size_t colon = field.find(':');
    if (colon == 0 || colon >= valueEnd)
        return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!IsFieldNameByte(field[i]))
            return false;
    // Unfolded: the line breaks go, the blanks after them stay.
    std::string value;
    value.reserve(valueEnd - colon);
    for (std::size_t i = colon + 1; i < valueEnd; ++i) {
        if (field[i] == '\n')
            continue;
        if (field[i] == '\r' && i + 1 < valueEnd && field[i + 1] == '\n')
            continue;
        value += field[i];
    }
    std::string decoded;
    decoded.reserve(value.size());
    std::string word;
    // The bytes of adjacent words in one charset, recoded together: a writer that cut a
    // character of UTF-8 between two words is read as mail readers read it.
    std::string run;
    std::optional<TTextCharset> runCharset;
    const auto flush = [&] {
        if (runCharset)
            decoded += RecodeCharset(run, *runCharset, to);
        run.clear();
        runCharset.reset();
    };
    bool any = false;
    std::size_t pos = 0;
    std::size_t lastWordEnd = std::string::npos;
    for (;;) {
        const std::size_t at = value.find("=?", pos);
        if (at == std::string::npos) {
            flush();
            decoded.append(value, pos);
            break;
        }
        const std::string_view between = std::string_view(value).substr(pos, at - pos);
        std::size_t end = 0;
        word.clear();
        TTextCharset charset = TTextCharset::UsAscii;
        if (DecodeWordAt(value, at, word, charset, end)) {
            // Only blanks between two decoded words: they go.
            const bool adjacent =
                lastWordEnd == pos && std::all_of(between.begin(), between.end(), IsBlank);
            if (!adjacent || runCharset != charset)
                flush();
            if (!adjacent)
                decoded += between;
            run += word;
            runCharset = charset;
            any = true;
            pos = lastWordEnd = end;
            continue;
        }
        flush();
        decoded += between;
        decoded += "=?";
        pos = at + 2;
    }
    if (!any)
        return false;
    result.assign(field.substr(0, colon + 1));
    result += decoded;
    result += field.substr(valueEnd);
    return true;
}

// A line may be cut anywhere between two calls: its pieces gather in FLine until the LF comes.
// LongLine passes bytes through up to the LF, and LongField then waits for the first byte of the
// next line to tell whether the long field goes on.
void THeaderBlockDecoder::Write(std::string_view bytes, std::string& out) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (FState == TState::Body) {
            out.append(bytes.substr(i));
            return;
        }
        const std::size_t lf = bytes.find('\n', i);
        const std::size_t take = lf == std::string_view::npos ? bytes.size() : lf + 1;
        if (FState == TState::LongLine) {
            out.append(bytes.substr(i, take - i));
            i = take;
            if (lf != std::string_view::npos)
                FState = TState::LongField;
            continue;
        }
        if (FState == TState::LongField && FLine.empty()) {
            // A line that goes on a field too long to be held passes as it came.
            if (IsBlank(bytes[i])) {
                // Nothing is consumed yet: the next turn of the loop passes this line on, blank
                // included.
                FState = TState::LongLine;
                continue;
            }
            FState = TState::Fields;
        }
        FLine.append(bytes.substr(i, take - i));
        i = take;
        // The limit is tested on unfinished lines too, so a line that never ends cannot make the
        // held text grow with the message.
        if (lf != std::string_view::npos)
            TakeLine(out);
        else if (FField.size() + FLine.size() > kFieldLimit)
            PassLong(out, false);
    }
}

void THeaderBlockDecoder::TakeLine(std::string& out) {
    if (FLine == "\n" || FLine == "\r\n") {
        // The held field goes out before the empty line, or the output would be out of order.
        EndField(out);
        out += FLine;
        FLine.clear();
        FState = TState::Body;
        return;
    }
    // A line that begins with a blank continues the held field; any other line completes that
    // field, which is decoded and written first. With nothing held, a line with a leading blank
    // begins a field of its own.
    if (!(IsBlank(FLine.front()) && !FField.empty()))
        EndField(out);
    // After EndField nothing is held, so a new field is measured by its first line alone.
    if (FField.size() + FLine.size() > kFieldLimit) {
        PassLong(out, true);
        return;
    }
    FField += FLine;
    FLine.clear();
}

void THeaderBlockDecoder::PassLong(std::string& out, bool lineDone) {
    // Write can come here with a complete field held and a new one in FLine. The complete one is
    // still decoded, and only the new one passes as it came.
    if (!(IsBlank(FLine.front()) && !FField.empty()))
        EndField(out);
    out += FField;
    out += FLine;
    FField.clear();
    FLine.clear();
    // Counted once a field, because its further lines pass through LongLine without coming back
    // here.
    ++FLongFields;
    FState = lineDone ? TState::LongField : TState::LongLine;
}

// Empties FField whether or not a word was decoded, which is what lets the callers begin the next
// field.
void THeaderBlockDecoder::EndField(std::string& out) {
    if (FField.empty())
        return;
    std::string decoded;
    if (DecodeHeaderField(FField, FTo, decoded)) {
        out += decoded;
        FChanged = true;
    } else {
        out += FField;
    }
    FField.clear();
}

void THeaderBlockDecoder::Finish(std::string& out) {
    // In LongLine and Body nothing is held, so there is nothing to write.
    if (FState == TState::Fields || FState == TState::LongField) {
        if (!FLine.empty()) {
            // A last line without LF follows the same rule as in TakeLine: it joins the held field
            // or comes after it.
            if (!(IsBlank(FLine.front()) && !FField.empty()))
                EndField(out);
            FField += FLine;
            FLine.clear();
        }
        EndField(out);
    }
    FState = TState::Body;
}

} // namespace vorn
