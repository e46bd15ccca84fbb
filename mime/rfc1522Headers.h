// Decoders for RFC 1522 encoded words (Q and Base64) and for quoted-printable text. They work on
// bytes only: a decoded word is returned in its own charset.
#pragma once

#include "mime/MimeParse.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vorn {

// A byte that should have been a digit.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class T1522Encoding : std::uint8_t { Q = 0, B = 1, Other = 2 };

struct T1522EncodedWord {
    TMimeCharset Charset = TMimeCharset::UsAscii;
    T1522Encoding Encoding = T1522Encoding::Other;
    std::string EncodedText;   // between the third "?" and the closing "?="
    std::int32_t Position = 0; // 1-based, of the opening "=?"
    std::int32_t Length = 0;   // from the opening "=?" through the closing "?="
};

struct T1522DecodedHeader {
    std::int32_t Position = 0;
    std::int32_t Length = 0;
    TMimeCharset Charset = TMimeCharset::UsAscii;
    std::string Text; // the decoded bytes, in Charset
};

// Only the line's first "=?" is tried. The record is filled only when the result is true.
bool ParseEncodedWord(std::string_view line, T1522EncodedWord& word);

// Decodes the line's first encoded word when it is Q or B in one of the four known charsets.
// Never raises: a word that fails to decode gives false and stays encoded in the caller's text.
// The caller replaces Length bytes at Position with Text.
bool DecodeEncodedWord(std::string_view line, T1522DecodedHeader& header) noexcept;

// 0 to 15; raises EConvertError "Not a hex char".
int HexDigitValue(char c);

// "=XY" to the byte 0xXY (the first byte is not looked at); raises "Invalid QP string" unless
// exactly three bytes long.
char DecodeQPTriplet(std::string_view triplet);

// The Q decoding of an encoded word's text.
std::string DecodeQText(std::string_view encodedText);

// Four alphabet bytes to one, two or three bytes; raises "Invalid base64 four substring" or
// "Invalid base64 char".
std::string DecodeBase64Group(std::string_view group);

// Raises "Invalid base64 string length" unless a multiple of four, and the group errors.
std::string DecodeBase64(std::string_view encodedText);
// The same into out (which must not hold the text), reusing its room; out's bytes are not to be
// used after it raises.
void DecodeBase64(std::string_view encodedText, std::string& out);

// A whole quoted-printable text, soft line breaks included. Never raises: what it cannot
// decode is dropped, so the result is never longer than the text.
std::string DecodeQuotedPrintable(std::string_view text);
// The same into out (which must not hold text), reusing its room.
void DecodeQuotedPrintable(std::string_view text, std::string& out);

} // namespace vorn
