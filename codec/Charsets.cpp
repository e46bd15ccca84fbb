#include "codec/Charsets.h"

#include "codec/Encodings.h"
#include "codec/UTF8.h"
#include "platform/Windows1251.h"

namespace vorn {

namespace {

constexpr char32_t kNoChar = 0xFFFFFFFF;

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The characters of the text, one at a time.
class TCharReader {
public:
    TCharReader(std::string_view text, TTextCharset charset) : FText(text), FCharset(charset) {}

    bool AtEnd() const { return FText.empty(); }

    // kNoChar for a byte that is no character of the charset.
    char32_t Next() {
        const auto byte = static_cast<unsigned char>(FText[0]);
        if (FCharset == TTextCharset::Utf8) {
            if (const auto decoded = DecodeUTF8Char(FText)) {
                FText.remove_prefix(decoded->Length);
                return decoded->Char;
            }
            FText.remove_prefix(1);
            return kNoChar;
        }
        FText.remove_prefix(1);
        switch (FCharset) {
        case TTextCharset::UsAscii:
            return byte < 0x80 ? byte : kNoChar;
        case TTextCharset::Iso8859_1:
            return byte;
        case TTextCharset::Koi8R:
            return Windows1251Char(static_cast<unsigned char>(KOI2WinTable[byte]));
        default:
            return Windows1251Char(byte);
        }
    }

private:
    static char32_t Windows1251Char(unsigned char byte) {
        if (byte < 0x80)
            return byte;
        const char16_t c = platform::kWindows1251UpperHalf[byte - 0x80];
        return c == platform::kWindows1251Unassigned ? kNoChar : c;
    }

    std::string_view FText;
    TTextCharset FCharset;
};

void AppendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendChar(std::string& out, char32_t c, TTextCharset to) {
    if (c == kNoChar) {
        out += '?';
        return;
    }
    switch (to) {
    case TTextCharset::Utf8:
        AppendUTF8(out, c);
        return;
    case TTextCharset::UsAscii:
        out += c < 0x80 ? static_cast<char>(c) : '?';
        return;
    case TTextCharset::Iso8859_1:
        out += c < 0x100 ? static_cast<char>(c) : '?';
        return;
    default:
        break;
    }
    const int byte = c <= 0xFFFF ? platform::Windows1251Byte(static_cast<char16_t>(c)) : -1;
    if (byte < 0)
        out += '?';
    else if (to == TTextCharset::Koi8R)
        out += static_cast<char>(Win2KOITable[static_cast<unsigned char>(byte)]);
    else
        out += static_cast<char>(byte);
}

bool IsCyrillicEightBit(TTextCharset c) {
    return c == TTextCharset::Koi8R || c == TTextCharset::Windows1251;
}

} // namespace

std::optional<TTextCharset> TextCharsetOf(std::string_view name) {
    name = name.substr(0, name.find('*'));
    std::string lower;
    for (const char c : name)
        lower += LowerAscii(c);
    if (lower == "us-ascii")
        return TTextCharset::UsAscii;
    if (lower == "iso-8859-1")
        return TTextCharset::Iso8859_1;
    if (lower == "koi8-r")
        return TTextCharset::Koi8R;
    if (lower == "windows-1251")
        return TTextCharset::Windows1251;
    if (lower == "utf-8")
        return TTextCharset::Utf8;
    return std::nullopt;
}

std::string RecodeCharset(std::string_view text, TTextCharset from, TTextCharset to) {
    if (IsCyrillicEightBit(from) && IsCyrillicEightBit(to)) {
        if (from == to)
            return std::string(text);
        return from == TTextCharset::Koi8R ? KOI2Win(text) : Win2KOI(text);
    }
    std::string out;
    out.reserve(text.size());
    if (from == TTextCharset::Utf8 && to == TTextCharset::Utf8) {
        // Characters beyond 16 bits pass too.
        while (!text.empty()) {
            const auto decoded = DecodeUTF8Char(text);
            const std::size_t length = decoded ? decoded->Length : 1;
            out += decoded ? text.substr(0, length) : std::string_view("?");
            text.remove_prefix(length);
        }
        return out;
    }
    TCharReader reader(text, from);
    while (!reader.AtEnd())
        AppendChar(out, reader.Next(), to);
    return out;
}

} // namespace vorn
