// The quoted-printable byte decoder and its hex-digit helpers, with a vectorised loop under it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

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

} // namespace vorn
