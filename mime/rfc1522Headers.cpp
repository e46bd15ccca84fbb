#include "mime/rfc1522Headers.h"

#include "mime/ParseUtils.h"

#include "codec/Base64.h"
#include "codec/QuotedPrintable.h"

#include <limits>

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
