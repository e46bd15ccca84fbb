#include "mime/ContentType.h"

#include "mime/ParseUtils.h"

namespace vorn {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (LowerAsciiChar(text[i]) != LowerAsciiChar(prefix[i]))
            return false;
    return true;
}

} // namespace

std::string WithCharset(std::string_view field, std::string_view name) {
    if (!StartsWithNoCase(field, "content-type:"))
        return std::string(field);
    const std::string lower = LowerCaseAscii(field);
    // A parameter of that name, not the end of another's ("xcharset=").
    const auto isParameter = [&](std::size_t a) {
        const char before = lower[a - 1];
        return before == ';' || before == ' ' || before == '\t' || before == '\n';
    };
    std::size_t at = lower.find("charset=");
    while (at != std::string::npos && !isParameter(at))
        at = lower.find("charset=", at + 1);
    if (at != std::string::npos) {
        const std::size_t begin = at + 8;
        std::size_t end = begin;
        if (end < field.size() && field[end] == '"') {
            const std::size_t close = field.find('"', end + 1);
            end = close == std::string_view::npos ? field.size() : close + 1;
        } else {
            while (end < field.size() && field[end] != ';' && field[end] != ' ' &&
                   field[end] != '\t' && field[end] != '\r' && field[end] != '\n' &&
                   field[end] != '(')
                ++end;
        }
        std::string_view old = field.substr(begin, end - begin);
        if (old.size() >= 2 && old.front() == '"' && old.back() == '"')
            old = old.substr(1, old.size() - 2);
        if (old.size() == name.size() && StartsWithNoCase(old, name))
            return std::string(field); // already so: byte for byte as it came
        return std::string(field.substr(0, begin)) + std::string(name) +
               std::string(field.substr(end));
    }
    const std::size_t value = field.find_first_not_of(" \t", 13);
    if (value == std::string_view::npos || !StartsWithNoCase(field.substr(value), "text/"))
        return std::string(field);
    std::size_t end = field.size();
    while (end > 0 && (field[end - 1] == '\n' || field[end - 1] == '\r'))
        --end;
    return std::string(field.substr(0, end)) + "; charset=" + std::string(name) +
           std::string(field.substr(end));
}

} // namespace vorn
