/*
 * Splits the start of a text into header fields and body by byte offsets, without copying any of
 * it. JudgeHead uses those offsets to judge the body first and falls back to the 8-bit header
 * values when the body is plain ASCII. The offsets are valid only for the text that was split, so
 * both calls need the same head. WithCharset works on one field at a time, line ends included, and
 * rewrites just the charset parameter.
 */
#include "cli/DamageCommands.h"

#include <algorithm>

#include "mime/ParseUtils.h"

namespace vorn::cli {

namespace {

// Without the cast, bytes from 0x80 up would compare as negative numbers where char is signed.
bool HasEightBit(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool IsFieldNameChar(char c) {
    return c > ' ' && c < 0x7F && c != ':';
}

// Only the text is lowered, so the prefix has to be in lower case already.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (LowerAsciiChar(text[i]) != prefix[i])
            return false;
    return true;
}

} // namespace

// For "A: b\r\n\r\nhi" the field has Begin 0, ValueBegin 2 and End 6, and BodyStart is 8. A line
// that is neither a field, a continuation nor a leading mbox line makes the whole text no message.
std::optional<TMessageHead> SplitMessage(std::string_view head) {
    TMessageHead message;
    std::size_t at = 0;
    bool first = true;
    // The limit is tested at line starts, so a line that begins below it may still end beyond it.
    while (at < head.size() && at < kMostHeaderBytes) {
        const std::size_t newline = head.find('\n', at);
        if (newline == std::string_view::npos)
            return std::nullopt; // the header block does not end in what was read
        const std::string_view line = head.substr(at, newline - at);
        const std::size_t next = newline + 1;
        if (line.empty() || line == "\r") {
            if (first)
                return std::nullopt;
            message.BodyStart = next;
            return message;
        }
        // A continuation line extends the field before it. The first line cannot be one, which
        // also guarantees that back() has a field to return.
        if (line[0] == ' ' || line[0] == '\t') {
            if (first)
                return std::nullopt;
            message.Fields.back().End = next;
            message.Fields.back().EightBit = message.Fields.back().EightBit || HasEightBit(line);
        } else if (first && line.rfind("From ", 0) == 0) {
            message.Fields.push_back({at, at, next, false}); // the mbox line stays as it is
        } else {
            std::size_t name = 0;
            while (name < line.size() && IsFieldNameChar(line[name]))
                ++name;
            if (name == 0 || name >= line.size() || line[name] != ':')
                return std::nullopt;
            // The name was just found to be ASCII, so an 8-bit byte in this line lies in the
            // value.
            message.Fields.push_back({at, at + name + 1, next, HasEightBit(line)});
        }
        first = false;
        at = next;
    }
    return std::nullopt;
}

TJudgement JudgeHead(std::string_view head, const std::optional<TMessageHead>& message) {
    if (!message)
        return JudgeDamage(head);
    const std::string_view body = head.substr(message->BodyStart);
    const TJudgement judgement = JudgeDamage(body);
    if (judgement.Kind != TTextKind::Ascii)
        return judgement;
    // The flagged values are joined and judged as one text, since a single header may hold too few
    // 8-bit bytes to tell much.
    std::string values;
    for (const THeaderField& field : message->Fields)
        if (field.EightBit)
            values.append(head.substr(field.ValueBegin, field.End - field.ValueBegin));
    return values.empty() ? judgement : JudgeDamage(values);
}

std::string WithCharset(std::string_view field, std::string_view name) {
    if (!StartsWithNoCase(field, "content-type:"))
        return std::string(field);
    // Positions found in the lowered copy are used on the field itself, so the two must match byte
    // for byte in length.
    const std::string lower = LowerCaseAscii(field);
    // A parameter of that name, not the end of another's ("xcharset=").
    const auto isParameter = [&](std::size_t a) {
        // There is a byte before each match, because the field begins with "content-type:" and the
        // parameter can only follow that.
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
        // The quotes are dropped for the comparison only. A replacement covers them too:
        // charset="koi8-r" becomes charset=windows-1251.
        if (old.size() >= 2 && old.front() == '"' && old.back() == '"')
            old = old.substr(1, old.size() - 2);
        // With equal sizes the prefix test is a test for equality regardless of case, given a name
        // in lower case.
        if (old.size() == name.size() && StartsWithNoCase(old, name))
            return std::string(field); // already so: byte for byte as it came
        return std::string(field.substr(0, begin)) + std::string(name) +
               std::string(field.substr(end));
    }
    // 13 is the length of "content-type:", so the search starts right after the colon.
    const std::size_t value = field.find_first_not_of(" \t", 13);
    if (value == std::string_view::npos || !StartsWithNoCase(field.substr(value), "text/"))
        return std::string(field);
    // The parameter has to go before the field's line end: "Content-Type: text/plain\r\n" becomes
    // "Content-Type: text/plain; charset=koi8-r\r\n".
    std::size_t end = field.size();
    while (end > 0 && (field[end - 1] == '\n' || field[end - 1] == '\r'))
        --end;
    return std::string(field.substr(0, end)) + "; charset=" + std::string(name) +
           std::string(field.substr(end));
}

} // namespace vorn::cli
