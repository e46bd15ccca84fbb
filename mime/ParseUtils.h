// Small string helpers shared by the parsers, and the MIME parser's exception.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vorn {

class EParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void RaiseParseError(const std::string& message);

// 1-based position of the first occurrence of sub in text at or after start; 0 if none.
std::size_t PosFrom(std::string_view sub, std::string_view text, std::size_t start);

// Trims bytes 0..32 at both ends, then drops one leading and one trailing double quote.
std::string Unquote(std::string_view text);

// ASCII-only case folding; Cyrillic bytes are never folded.
constexpr char LowerAsciiChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string LowerCaseAscii(std::string_view text);

// Trims bytes 0..32 at both ends.
std::string_view TrimBlanks(std::string_view text);

} // namespace vorn
