// Reads the headers of a message held as lines and writes the chosen charset into its
// Content-Type headers.
#pragma once

#include "mime/MessageFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

enum class TMimeCharset : std::uint8_t {
    UsAscii = 0, // also the empty name
    Iso8859_1 = 1,
    Koi8R = 2,
    Windows1251 = 3,
    Other = 4,
};

enum class TContentKind : std::uint8_t { Text = 0, Multipart = 1 };

// Unquoted, ASCII-lower-cased, then looked up whole.
TMimeCharset CharsetCode(std::string_view charsetName);

// The line starts with the name (any ASCII case) directly followed by a colon.
bool IsHeaderLine(std::string_view line, std::string_view headerName);

// Index of the first empty line; the number of lines when there is none.
std::size_t HeaderBlockEnd(const TLines& message);

// First header line of that name from start on; -1 at an empty line or the end of the list.
std::ptrdiff_t FindHeader(const TLines& message, std::size_t start, std::string_view headerName);

// The line at index with its continuation lines appended as they are.
std::string UnfoldHeader(const TLines& message, std::size_t index);

// What follows the first colon (the whole text without one), blanks trimmed.
std::string HeaderValue(std::string_view header);

// Raises EParseError "Unknown Content-Type".
TContentKind ContentTypeKind(std::string_view unfoldedHeader);

// Everything after "boundary=" (any case), unquoted; raises EParseError "Invalid boundary value".
std::string ContentTypeBoundary(std::string_view unfoldedHeader);

// The first "iso-8859-1" replaced by charsetName when the line also holds "charset=".
std::string ReplaceCharset(std::string_view headerLine, std::string_view charsetName);

// Rewrites the first Content-Type line of each first-level body part.
void RewritePartCharsets(TLines& message, std::string_view boundary, std::string_view charsetName);

// SetMessageCharset without the safety net: raises the parse errors, each before any line
// changes.
void RewriteMessageCharset(TLines& message, std::string_view charsetName);

// Writes charsetName (lower-cased, unquoted) where the message's Content-Type names
// "iso-8859-1". Never raises; a message it cannot parse is left exactly as it was.
void SetMessageCharset(TLines& message, std::string_view charsetName) noexcept;

} // namespace vorn
