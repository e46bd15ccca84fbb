/*
 * Builds JSON strings and numbers as text, sharing no state between calls. A string's bytes are
 * taken left to right: plain ASCII runs are copied whole, and any other byte is escaped unless the
 * UTF-8 check accepts a sequence starting there.
 */
#include "cli/Json.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace vorn::cli {

namespace {

// The length of the valid UTF-8 sequence (RFC 3629: shortest form, no surrogates, at most
// U+10FFFF) that starts the text, or 0.
std::size_t ValidUtf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    // The text must not be empty: the lead byte is read before any size check.
    const std::uint8_t lead = byte(0);
    std::size_t length;
    std::uint32_t value;
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only begin overlong forms, so the check at the end need not cover length 2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (byte(i) & 0x3Fu);
    }
    // E0 80 AF gives 0x2F, below 0x800, and is refused; F4 90 80 80 gives 0x110000, just past the
    // limit.
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    return overlong || surrogate || value > 0x10FFFF ? 0 : length;
}

} // namespace

std::string JsonString(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 2);
    out += '"';
    std::size_t i = 0;
    while (i < bytes.size()) {
        // A run of ASCII that needs no escape, as a file name mostly is, goes in at once.
        std::size_t plain = i;
        while (plain < bytes.size() && static_cast<std::uint8_t>(bytes[plain]) >= 0x20 &&
               static_cast<std::uint8_t>(bytes[plain]) < 0x80 && bytes[plain] != '"' &&
               bytes[plain] != '\\')
            ++plain;
        if (plain > i) {
            out.append(bytes.substr(i, plain - i));
            i = plain;
            continue;
        }
        const auto c = static_cast<std::uint8_t>(bytes[i]);
        char escape[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            ++i;
        } else if (const std::size_t n = ValidUtf8Length(bytes.substr(i)); n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            std::snprintf(escape, sizeof escape, "\\udc%02x", c);
            out += escape;
            ++i;
        }
    }
    return out + '"';
}

std::string JsonNumber(double value) {
    char buffer[32];
    // to_chars writes no terminating null, so result.ptr marks the end; it ignores the locale,
    // which keeps the decimal point a dot.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace vorn::cli
