// The charsets a text is written in or read as. Two views of them: the charsets mail names,
// recoded one into another for encoded words (whose charset is their own, not the message's),
// where koi8-r is the plug-in's own Vorn-R code table so that the window's two views stay byte
// for byte; and the Cyrillic charsets as real converters read them, each a code table over
// Unicode, for the damage model and the repair stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// The charsets mail names. Koi8R is the Vorn-R code table, not TCharsetId::KOI8R: its letters,
// Ё, ё, © and ° are koi8-r's, and every other byte reads as the Windows-1251 character of the
// byte Vorn-R turns it into, so that nothing is lost between the window's two views. The
// Cyrillic charsets after Utf8 are read with their code tables (Koi8U: koi8-r with the eight
// Ukrainian letters of RFC 2319).
enum class TTextCharset : std::uint8_t {
    UsAscii,
    Iso8859_1,
    Koi8R,
    Windows1251,
    Utf8,
    Iso8859_5,
    Cp866,
    MacCyrillic,
    Koi8U,
};

// A charset name as mail writes it, or one of the aliases mail uses ("ibm866", "cp1251",
// "cyrillic" ...), in any letter case, with RFC 2231's "*language" after it ignored; nothing for
// a charset we cannot recode.
std::optional<TTextCharset> TextCharsetOf(std::string_view name);

// Every character that the target lacks becomes "?", and so does every byte that is no
// character of the source (8-bit in us-ascii, a malformed UTF-8 sequence, 98 in Windows-1251).
// Between Vorn-R and Windows-1251 nothing is lost: the code tables are one-to-one.
std::string RecodeCharset(std::string_view text, TTextCharset from, TTextCharset to);

// The six charsets a text is written in, then Windows-1252, which only ever reads one wrongly,
// then IBM855, the other DOS Cyrillic, which the damage model takes only as a text's own charset.
enum class TCharsetId : std::uint8_t {
    UTF8,
    Windows1251,
    KOI8R,
    CP866,
    ISO88595,
    MacCyrillic,
    Windows1252,
    IBM855,
};
inline constexpr int kCharsetCount = 8;
inline constexpr int kWriterCharsetCount = 6;

// The common name: "utf-8", "windows-1251", "koi8-r", "cp866", "iso-8859-5", "x-mac-cyrillic",
// "windows-1252", "ibm855".
std::string_view CharsetName(TCharsetId charset);
// A charset by its common name or a usual alias (any letter case); nothing for others.
std::optional<TCharsetId> CharsetByName(std::string_view name);

inline constexpr bool IsSingleByte(TCharsetId charset) {
    return charset != TCharsetId::UTF8;
}

// The characters of bytes 80 to FF in koi8-u.
extern const std::array<char16_t, 128>& Koi8UUpperHalf;

// The character of byte b in a single-byte charset; every byte has one (an undefined byte is
// the C1 control of its value).
char16_t DecodeByte(TCharsetId charset, std::uint8_t b);
// The byte of a character in a single-byte charset, or -1 when the charset lacks it.
int EncodeChar(TCharsetId charset, char32_t c);

// One UTF-8 sequence at the start of bytes (one to four bytes, shortest form, no surrogates, at
// most U+10FFFF).
struct TDecodedChar {
    char32_t Char;
    std::size_t Length;
};
enum class TUtf8Status { Ok, Invalid, CutOff };
TUtf8Status DecodeUtf8Char(const unsigned char* bytes, std::size_t size, TDecodedChar& out);
// The UTF-8 bytes of c (at most 4) at out; returns the count.
std::size_t EncodeUtf8Char(char32_t c, char* out);

// The whole text decoded; nothing when UTF-8 is malformed. With allowCutOff a sequence cut off
// at the end (a text's prefix) is dropped instead.
std::optional<std::u32string> DecodeText(TCharsetId charset, std::string_view bytes,
                                         bool allowCutOff = false);
// The whole text encoded; nothing when the charset lacks a character.
std::optional<std::string> EncodeText(TCharsetId charset, std::u32string_view text);

} // namespace vorn
