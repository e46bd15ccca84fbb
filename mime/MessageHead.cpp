/*
 * Walks the start of a text line by line and records its header fields as byte offsets, copying
 * nothing. Success comes only at an empty line after at least one field; a line that fits no rule
 * makes the whole text no message.
 */
#include "mime/MessageHead.h"

#include <algorithm>

namespace vorn {

namespace {

bool HasEightBit(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool IsFieldNameChar(char c) {
    return c > ' ' && c < 0x7F && c != ':';
}

} // namespace

std::optional<TMessageHead> SplitMessage(std::string_view head) {
    TMessageHead message;
    std::size_t at = 0;
    bool first = true;
    // Only the start of a line is held to the limit, so the last line read may end beyond it.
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
        if (line[0] == ' ' || line[0] == '\t') {
            if (first)
                return std::nullopt;
            // Fields cannot be empty here, since a first line that is a continuation was refused
            // above.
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
            // For "To: x" at offset 10, name stops at 2 and ValueBegin is 13. The name is plain
            // ASCII, so testing the whole line tests the value.
            message.Fields.push_back({at, at + name + 1, next, HasEightBit(line)});
        }
        first = false;
        at = next;
    }
    return std::nullopt;
}

} // namespace vorn
