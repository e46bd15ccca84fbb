// The start of a message split into its header fields and the place its body begins, without
// reading further than a header block can reach.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace vorn {

// How much of the start of a file is read for its header block: a block that does not end
// within it is no header block.
inline constexpr std::size_t kMostHeaderBytes = std::size_t{1} << 16;

// A header field (its first line and continuation lines, line ends included) in the head.
struct THeaderField {
    std::size_t Begin;      // the field's first byte
    std::size_t ValueBegin; // after the colon
    std::size_t End;        // after its last line end
    bool EightBit;          // the value holds a byte above 0x7F
};

// The start of a text split as a message: a header block (a first line "Name: value" or an mbox
// "From " line, an empty line ending it within kMostHeaderBytes) and the body's start. Nothing
// when the text is no message: the whole text is then the body.
struct TMessageHead {
    std::vector<THeaderField> Fields;
    std::size_t BodyStart = 0;
};
std::optional<TMessageHead> SplitMessage(std::string_view head);

} // namespace vorn
