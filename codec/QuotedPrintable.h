// Quoted-printable: the window's byte decoder and its hex-digit helpers, and the decoder and
// encoder of mail bodies, with vectorised loops under them.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "codec/LineEnd.h"

namespace vorn {

// A byte that should have been a digit.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// 0 to 15; raises EConvertError "Not a hex char".
int HexDigitValue(char c);

// "=XY" to the byte 0xXY (the first byte is not looked at); raises "Invalid QP string" unless
// exactly three bytes long.
char DecodeQPTriplet(std::string_view triplet);

// A whole quoted-printable text, soft line breaks included. Never raises: what it cannot
// decode is dropped, so the result is never longer than the text.
std::string DecodeQuotedPrintable(std::string_view text);
// The same into out (which must not hold text), reusing its room.
void DecodeQuotedPrintable(std::string_view text, std::string& out);

// Quoted-printable text decoded piece by piece as it comes, exactly as DecodeQuotedPrintable
// decodes the whole: what the pieces so far decode to is written at once, but for the bytes of
// an escape or soft line break that the next piece completes.
class TQuotedPrintableStream {
public:
    void Write(std::string_view text, std::string& out);
    void Finish(std::string& out);

private:
    std::string FHeld;
};

// A quoted-printable body as mail readers take it: never raises. "=" and two hex digits (either
// case) is the byte; "=" followed by blanks or tabs and a line end (CR LF or a lone LF), or by
// the end of the body, is a soft line break and vanishes; blanks and tabs at the end of a line
// were added on the way and go; line ends stay as they are. An "=" that begins anything else is
// kept with what follows it, and counted, so the caller can tell a damaged body.
class TQuotedPrintableBodyDecoder {
public:
    // Appends to out what piece decodes to; an escape, soft break or run of blanks that the next
    // piece decides is carried.
    void Feed(std::string_view piece, std::string& out);
    // Appends what was carried; returns Malformed(). The decoder then starts a new body.
    std::size_t Finish(std::string& out);
    // The "=" so far that began neither an escape nor a soft break.
    std::size_t Malformed() const { return malformed_; }

private:
    std::string held_;
    std::size_t malformed_ = 0;
};

// A whole body into out (which must not hold it; what out held is replaced). Returns the count of
// malformed "=", as TQuotedPrintableBodyDecoder::Finish.
std::size_t DecodeQuotedPrintableBody(std::string_view in, std::string& out);

// Quoted-printable for a text body. A line end of the text (CR LF or a lone LF) is written as
// lineEnd; bytes from 33 to 126 but "=" stand for themselves, and so do blanks and tabs but at
// the end of a line; every other byte is "=XX" (upper-case hex). A line longer than 76
// characters is cut by a soft break ("=" and lineEnd) so that no line, the "=" included, is
// longer, and no escape is cut.
class TQuotedPrintableBodyEncoder {
public:
    explicit TQuotedPrintableBodyEncoder(TLineEnd lineEnd = TLineEnd::CRLF) : lineEnd_(lineEnd) {}
    // Appends to out what data encodes to; a blank or CR whose form the next byte decides is
    // carried.
    void Feed(std::string_view data, std::string& out);
    // Appends what was carried; the encoder then starts a new body.
    void Finish(std::string& out);

private:
    void FeedOne(unsigned char c, std::string& out);
    void Put(unsigned char c, bool escaped, std::string& out);
    void PutHeldBlank(bool endsLine, std::string& out);

    TLineEnd lineEnd_;
    std::size_t column_ = 0; // characters on the line begun
    char heldBlank_ = 0;     // a blank or tab that the next bytes may show to end its line, or 0
    bool heldCR_ = false;    // a CR that is a line end if LF follows
};

// A whole body into out (what out held is replaced).
void EncodeQuotedPrintableBody(std::string_view data, std::string& out,
                               TLineEnd lineEnd = TLineEnd::CRLF);
std::string EncodeQuotedPrintableBody(std::string_view data, TLineEnd lineEnd = TLineEnd::CRLF);

// The longest line EncodeQuotedPrintableBody writes, its line end left out.
inline constexpr std::size_t kQuotedPrintableLineLength = 76;

} // namespace vorn
