/*
 * Byte-wise string helpers for the parsers: searches count from 1 and answer 0 for nothing found,
 * and the character tests depend on no locale.
 */
#include "mime/ParseUtils.h"

namespace vorn {

void RaiseParseError(const std::string& message) {
    throw EParseError(message);
}

std::size_t PosFrom(std::string_view sub, std::string_view text, std::size_t start) {
    // A start of 0 finds nothing. PosFrom("?", "a?b", 1) gives 2.
    if (start == 0 || start > text.size())
        return 0;
    const std::size_t found = text.find(sub, start - 1);
    return found == std::string_view::npos ? 0 : found + 1;
}

namespace {
bool IsBlank(char c) {
    // Without the cast, Cyrillic bytes would be negative where char is signed, and would be
    // trimmed.
    return static_cast<unsigned char>(c) <= 32;
}
} // namespace

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string Unquote(std::string_view text) {
    text = TrimBlanks(text);
    // A lone quote stays; a pair gives an empty string.
    if (text.size() > 1) {
        if (text.front() == '"')
            text.remove_prefix(1);
        if (!text.empty() && text.back() == '"')
            text.remove_suffix(1);
    }
    return std::string(text);
}

std::string LowerCaseAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = LowerAsciiChar(c);
    return out;
}

} // namespace vorn
