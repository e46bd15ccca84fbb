// The damage model on a message: where its body starts, which header values hold 8-bit bytes,
// and the repair of both without touching the ASCII structure.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/Damage.h"

namespace vorn::cli {

// How much of the start of a file is kept for the judgement: a header block up to this size,
// then the judged prefix of the body.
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

// The judgement of a text's start: the body's, or the 8-bit header values' when the body has
// no 8-bit byte.
TJudgement JudgeHead(std::string_view head, const std::optional<TMessageHead>& message);

// The Content-Type field with its charset parameter set to name (added to a text/* type that
// has none); any other field unchanged.
std::string WithCharset(std::string_view field, std::string_view name);

} // namespace vorn::cli
