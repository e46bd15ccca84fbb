/*
 * Finds header fields in a block of message headers, takes a field's value apart into a type and
 * parameters, and rewrites a field's charset or transfer encoding with the rest of its text kept.
 * HeaderFields marks where fields lie, and FindFieldValue builds on it to return one value
 * unfolded. That value can go to ParseFieldValue, whose parameter list ParameterValue then
 * searches, joining split values and decoding %XX. The two With functions take a whole field, name
 * included, and work on its text directly. No state is kept between calls.
 */
#include "mime/ContentType.h"

#include "mime/ParseUtils.h"

namespace vorn {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool IsBlankOrEol(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// RFC 2045 tspecials and the controls end a token.
bool IsTokenChar(char c) {
    // Unsigned, so that bytes from 80 up count as token characters; as negative chars they would
    // fall below 32 and end the token.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u == 127)
        return false;
    switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '@':
    case ',':
    case ';':
    case ':':
    case '\\':
    case '"':
    case '/':
    case '[':
    case ']':
    case '?':
    case '=':
        return false;
    default:
        return true;
    }
}

// Skips blanks, folds and comments (nested, with quoted pairs) from at.
std::size_t SkipSpace(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        if (IsBlankOrEol(text[at])) {
            ++at;
        } else if (text[at] == '(') {
            // The loop takes the opening parenthesis itself first, which makes depth 1. A comment
            // that is never closed runs to the end of the text, so the result can be text.size().
            int depth = 0;
            while (at < text.size()) {
                const char c = text[at++];
                if (c == '\\' && at < text.size())
                    ++at;
                else if (c == '(')
                    ++depth;
                else if (c == ')' && --depth == 0)
                    break;
            }
        } else {
            break;
        }
    }
    return at;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerAsciiChar(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// RFC 2231's charset'language'value of an extended value: the charset, and %XX decoded.
std::string DecodeExtended(std::string_view value, bool first, std::string* charset) {
    // Only the first piece of a value carries the charset and language. Without two apostrophes
    // the value is kept whole and charset is left untouched. The language between them is dropped:
    // "koi8-r''%C1" gives charset "koi8-r" and the single byte C1.
    if (first) {
        const std::size_t a = value.find('\'');
        const std::size_t b = a == std::string_view::npos ? a : value.find('\'', a + 1);
        if (b != std::string_view::npos) {
            if (charset)
                *charset = LowerCaseAscii(value.substr(0, a));
            value = value.substr(b + 1);
        }
    }
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A percent sign without two hex digits after it stays as it is, so "5%" and "%4" come out
        // unchanged.
        if (value[i] == '%' && i + 2 < value.size() && HexValue(value[i + 1]) >= 0 &&
            HexValue(value[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2]));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i]))
            return false;
    return true;
}

std::string WithCharset(std::string_view field, std::string_view name) {
    if (!StartsWithNoCase(field, "content-type:"))
        return std::string(field);
    const std::string lower = LowerCaseAscii(field);
    // A parameter of that name, not the end of another's ("xcharset=").
    const auto isParameter = [&](std::size_t a) {
        // a - 1 is in range, since the field begins with "content-type:" and a match can't be at
        // 0.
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
        // The quotes belong to the replaced range but not to the comparison, so "koi8-r" in quotes
        // already equals a bare koi8-r. When the names differ, the new one goes in without quotes.
        std::string_view old = field.substr(begin, end - begin);
        if (old.size() >= 2 && old.front() == '"' && old.back() == '"')
            old = old.substr(1, old.size() - 2);
        if (EqualsNoCase(old, name))
            return std::string(field); // already so: byte for byte as it came
        return std::string(field.substr(0, begin)) + std::string(name) +
               std::string(field.substr(end));
    }
    // 13 is the length of "content-type:". Only text types gain a charset; a multipart or image
    // field is returned as it came.
    const std::size_t value = field.find_first_not_of(" \t", 13);
    if (value == std::string_view::npos || !StartsWithNoCase(field.substr(value), "text/"))
        return std::string(field);
    // The parameter goes before the line end: "Content-Type: text/plain" and CR LF becomes
    // "Content-Type: text/plain; charset=koi8-r" and CR LF.
    std::size_t end = field.size();
    while (end > 0 && (field[end - 1] == '\n' || field[end - 1] == '\r'))
        --end;
    return std::string(field.substr(0, end)) + "; charset=" + std::string(name) +
           std::string(field.substr(end));
}

std::string WithTransferEncoding(std::string_view field, std::string_view name) {
    constexpr std::string_view kName = "content-transfer-encoding:";
    if (!StartsWithNoCase(field, kName))
        return std::string(field);
    // Comments before the value are stepped over and kept. In "Content-Transfer-Encoding: 8bit"
    // the token is 27 to 31, and only that range is replaced.
    const std::size_t begin = SkipSpace(field, kName.size());
    std::size_t end = begin;
    while (end < field.size() && IsTokenChar(field[end]))
        ++end;
    if (EqualsNoCase(field.substr(begin, end - begin), name))
        return std::string(field);
    if (begin == end && begin == field.size()) { // no value and no line end
        return std::string(field) + " " + std::string(name);
    }
    std::string out(field.substr(0, begin));
    if (begin == end && (field[begin] == '\r' || field[begin] == '\n'))
        out += ' ';
    return out + std::string(name) + std::string(field.substr(end));
}

TFieldValue ParseFieldValue(std::string_view value) {
    TFieldValue result;
    std::size_t at = SkipSpace(value, 0);
    std::size_t end = at;
    while (end < value.size() && IsTokenChar(value[end]))
        ++end;
    std::string type = LowerCaseAscii(value.substr(at, end - at));
    at = SkipSpace(value, end);
    if (at < value.size() && value[at] == '/') {
        at = SkipSpace(value, at + 1);
        end = at;
        while (end < value.size() && IsTokenChar(value[end]))
            ++end;
        // Both halves are needed: "text/" or "/plain" leaves Type empty, though the parameters are
        // still read.
        if (end > at && !type.empty())
            result.Type = type + "/" + LowerCaseAscii(value.substr(at, end - at));
        at = end;
    } else if (!type.empty() && (at >= value.size() || value[at] == ';')) {
        result.Type = type; // a disposition: one token
    }
    // Parameters: after each ";" a name, "=", and a token or quoted string. Anything that does
    // not parse is skipped to the next ";".
    while (at < value.size()) {
        const std::size_t semicolon = value.find(';', at);
        if (semicolon == std::string_view::npos)
            break;
        // Moving past the semicolon guarantees progress, so each "continue" below can search again
        // from at.
        at = SkipSpace(value, semicolon + 1);
        end = at;
        while (end < value.size() && IsTokenChar(value[end]))
            ++end;
        if (end == at)
            continue;
        TMimeParameter parameter;
        // Positions are offsets into value. ValueBegin and ValueEnd enclose the quotes and
        // backslashes as written, while Value holds the text without them.
        parameter.NameBegin = at;
        parameter.Name = LowerCaseAscii(value.substr(at, end - at));
        at = SkipSpace(value, end);
        if (at >= value.size() || value[at] != '=')
            continue;
        at = SkipSpace(value, at + 1);
        parameter.ValueBegin = at;
        if (at < value.size() && value[at] == '"') {
            parameter.Quoted = true;
            ++at;
            while (at < value.size() && value[at] != '"') {
                if (value[at] == '\\' && at + 1 < value.size())
                    ++at;
                // Line ends inside quotes are dropped, which unfolds the value; the blank that
                // follows a fold stays.
                if (value[at] != '\r' && value[at] != '\n')
                    parameter.Value += value[at];
                ++at;
            }
            if (at < value.size())
                ++at; // the closing quote
        } else {
            // Readers take a bare value up to the next ";" or blank, tspecials and all.
            while (at < value.size() && value[at] != ';' && !IsBlankOrEol(value[at]))
                parameter.Value += value[at++];
        }
        parameter.ValueEnd = at;
        result.Parameters.push_back(std::move(parameter));
    }
    return result;
}

std::optional<std::string> ParameterValue(const std::vector<TMimeParameter>& parameters,
                                          std::string_view name, std::string* charset) {
    // Names are compared exactly, so name must be in lower case, as ParseFieldValue stores them. A
    // plain parameter wins over "name*", and that over numbered pieces; among duplicates the first
    // wins.
    for (const TMimeParameter& p : parameters)
        if (p.Name == name)
            return p.Value;
    const std::string star = std::string(name) + "*";
    for (const TMimeParameter& p : parameters)
        if (p.Name == star)
            return DecodeExtended(p.Value, true, charset);
    std::string joined;
    bool found = false;
    // Pieces are sought by number, so their order in the field doesn't matter, and the first gap
    // ends the value: with title*0, title*1 and title*3, the last is ignored. Each piece is
    // decoded only if its own name ends in a star.
    for (int n = 0;; ++n) {
        const std::string plain = star + std::to_string(n);
        const TMimeParameter* piece = nullptr;
        bool extended = false;
        for (const TMimeParameter& p : parameters) {
            if (p.Name == plain) {
                piece = &p;
                break;
            }
            if (p.Name == plain + "*") {
                piece = &p;
                extended = true;
                break;
            }
        }
        if (!piece)
            break;
        found = true;
        joined += extended ? DecodeExtended(piece->Value, n == 0, charset) : piece->Value;
    }
    if (!found)
        return std::nullopt;
    return joined;
}

// Ranges include the line end and any folded lines: "A: b", CR LF, " c", CR LF is one field with
// Begin 0, ValueBegin 2 and End 10.
std::vector<TFieldRange> HeaderFields(std::string_view headers) {
    std::vector<TFieldRange> fields;
    std::size_t at = 0;
    bool inField = false;
    while (at < headers.size()) {
        std::size_t next = headers.find('\n', at);
        next = next == std::string_view::npos ? headers.size() : next + 1;
        const std::string_view line = headers.substr(at, next - at);
        if (line == "\n" || line == "\r\n") {
            // A blank line closes the field but not the scan, so fields after it are listed too.
            inField = false;
        } else if (line[0] == ' ' || line[0] == '\t') {
            if (inField)
                fields.back().End = next;
        } else {
            const std::size_t colon = line.find(':');
            std::size_t name = 0;
            // The two bounds together reject bytes from 80 up whether char is signed or not. A
            // name must reach its colon unbroken, so "Subject : x" is no field, and folded lines
            // after it are dropped.
            while (name < line.size() && line[name] > ' ' && line[name] < 0x7F && line[name] != ':')
                ++name;
            inField = colon != std::string_view::npos && colon == name && name > 0;
            if (inField)
                fields.push_back({at, at + colon + 1, next});
        }
        at = next;
    }
    return fields;
}

std::optional<std::string> FindFieldValue(std::string_view headers, std::string_view name) {
    for (const TFieldRange& field : HeaderFields(headers)) {
        // The difference counts the colon, hence the plus 1.
        if (field.ValueBegin - field.Begin != name.size() + 1 ||
            !EqualsNoCase(headers.substr(field.Begin, name.size()), name))
            continue;
        std::string value;
        // Only CR and LF are removed, so the blank after the colon and those of folds remain. The
        // first field of that name decides; an empty one gives an empty string, not nullopt.
        for (std::size_t i = field.ValueBegin; i < field.End; ++i) {
            const char c = headers[i];
            if (c != '\r' && c != '\n')
                value += c;
        }
        return value;
    }
    return std::nullopt;
}

} // namespace vorn
