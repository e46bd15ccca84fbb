#include "mime/rfc1522Headers.h"

#include "mime/ParseUtils.h"

#include <limits>

namespace vorn {

namespace {

// A byte's value is its index here minus 1: "=" is -1, "A" 0, "/" 63; -2 for any other byte.
constexpr std::string_view kBase64Alphabet =
    "=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    const std::size_t at = kBase64Alphabet.find(c);
    return at == std::string_view::npos ? -2 : static_cast<int>(at) - 1;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsQPBlank(char c) {
    return (c >= 9 && c <= 13) || c == ' ';
}

} // namespace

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
    word.Charset = CharsetCode(line.substr(p0 + 1, p1 - p0 - 2));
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
        header.Text = word.Encoding == T1522Encoding::Q ? DecodeQText(word.EncodedText)
                                                        : DecodeBase64(word.EncodedText);
        return true;
    } catch (...) {
        return false;
    }
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    throw EConvertError("Not a hex char");
}

char DecodeQPTriplet(std::string_view triplet) {
    if (triplet.size() != 3)
        throw std::runtime_error("Invalid QP string");
    return static_cast<char>(16 * HexDigitValue(triplet[1]) + HexDigitValue(triplet[2]));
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

std::string DecodeBase64Group(std::string_view group) {
    if (group.size() != 4)
        throw std::runtime_error("Invalid base64 four substring");
    const int a = Base64Value(group[0]);
    const int b = Base64Value(group[1]);
    const int c = Base64Value(group[2]);
    const int d = Base64Value(group[3]);
    // A value after a padding "=" would make its byte out of the padding, so such a group
    // fails and its word stays encoded.
    if (a < 0 || b < 0 || c == -2 || d == -2 || (c == -1 && d != -1))
        throw std::runtime_error("Invalid base64 char");
    std::string out;
    out.push_back(static_cast<char>(a * 4 + b / 16));
    if (c != -1)
        out.push_back(static_cast<char>((b % 16) * 16 + c / 4));
    if (d != -1)
        out.push_back(static_cast<char>((c % 4) * 64 + d));
    return out;
}

std::string DecodeBase64(std::string_view encodedText) {
    if (encodedText.size() % 4 != 0)
        throw std::runtime_error("Invalid base64 string length");
    std::string out;
    out.reserve(encodedText.size() / 4 * 3);
    for (std::size_t i = 0; i < encodedText.size(); i += 4)
        out += DecodeBase64Group(encodedText.substr(i, 4));
    return out;
}

std::string DecodeQuotedPrintable(std::string_view text) {
    enum class TState { Plain, AfterEquals, FirstDigit, SoftBreak };
    std::string out;
    out.reserve(text.size());
    TState state = TState::Plain;
    char previous = '\0';
    for (const char c : text) {
        switch (state) {
        case TState::Plain:
            if (c == '=')
                state = TState::AfterEquals;
            else
                out.push_back(c);
            break;
        case TState::AfterEquals:
            if (IsHexDigit(c))
                state = TState::FirstDigit;
            else if (IsQPBlank(c))
                state = TState::SoftBreak;
            else
                state = TState::Plain;
            break;
        case TState::FirstDigit:
            if (IsHexDigit(c))
                out.push_back(static_cast<char>(16 * HexDigitValue(previous) + HexDigitValue(c)));
            state = TState::Plain;
            break;
        case TState::SoftBreak:
            // Only CR LF ends a soft break; the first byte that is no blank is dropped.
            if ((c == '\n' && previous == '\r') || !IsQPBlank(c))
                state = TState::Plain;
            break;
        }
        previous = c;
    }
    return out;
}

} // namespace vorn
