// Base64: the strict decoder of encoded words (groups of four, errors raised), and the forgiving
// decoder and the line-breaking encoder of mail bodies, with vectorised loops under them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "codec/LineEnd.h"

namespace vorn {

// Four alphabet bytes to one, two or three bytes; raises "Invalid base64 four substring" or
// "Invalid base64 char".
std::string DecodeBase64Group(std::string_view group);

// Raises "Invalid base64 string length" unless a multiple of four, and the group errors.
std::string DecodeBase64(std::string_view encodedText);
// The same into out (which must not hold the text), reusing its room; out's bytes are not to be
// used after it raises.
void DecodeBase64(std::string_view encodedText, std::string& out);

// A Base64 body as mail readers take it: never raises. CR, LF, blanks and tabs anywhere are line
// layout and skipped. Padding is optional: "=" after two or three digits of a group ends that
// group (what follows starts a new one, as in bodies that are several encodings in a row), and
// the rest of the group's padding may follow. Every other byte (outside the alphabet, or an
// "=" where no group can end) is skipped and counted, and so is a last group of a single digit,
// which holds no whole byte: a count above zero tells the caller the body was damaged.
class TBase64BodyDecoder {
public:
    // Appends to out what piece completes; a group cut between pieces is carried to the next.
    void Feed(std::string_view piece, std::string& out);
    // Appends the bytes of a last group left without padding; returns Skipped(). The decoder
    // then starts a new body.
    std::size_t Finish(std::string& out);
    // The bytes skipped and counted so far.
    std::size_t Skipped() const { return skipped_; }

private:
    unsigned bits_ = 0;         // the digits of the group begun, six bits each
    unsigned char digits_ = 0;  // how many (0 to 3)
    unsigned char padding_ = 0; // the "=" still allowed after a group that padding ended
    std::size_t skipped_ = 0;
};

// A whole body into out (which must not hold it; what out held is replaced). Returns the count of
// skipped bytes, as TBase64BodyDecoder::Finish.
std::size_t DecodeBase64Body(std::string_view in, std::string& out);

// Base64 for a mail body: lines of 76 characters, each (the last too) followed by lineEnd; the
// last group padded with "=". Nothing for no data.
class TBase64BodyEncoder {
public:
    explicit TBase64BodyEncoder(TLineEnd lineEnd = TLineEnd::CRLF) : lineEnd_(lineEnd) {}
    // Appends to out the lines data completes; bytes of a group or line not yet full are carried.
    void Feed(std::string_view data, std::string& out);
    // Appends the last group and line; the encoder then starts a new body.
    void Finish(std::string& out);

private:
    void FeedOne(unsigned char c, std::string& out);

    TLineEnd lineEnd_;
    unsigned char held_[2] = {}; // bytes of a group not yet complete
    unsigned char heldCount_ = 0;
    unsigned char column_ = 0; // characters on the line begun
};

// A whole body into out (what out held is replaced).
void EncodeBase64Body(std::string_view data, std::string& out, TLineEnd lineEnd = TLineEnd::CRLF);
std::string EncodeBase64Body(std::string_view data, TLineEnd lineEnd = TLineEnd::CRLF);

// The longest line EncodeBase64Body writes, its line end left out.
inline constexpr std::size_t kBase64BodyLineLength = 76;

} // namespace vorn
