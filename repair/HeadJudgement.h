// The damage model's judgement of a message's start: its body, or the 8-bit header values when
// the body has none.
#pragma once

#include <optional>
#include <string_view>

#include "analysis/Damage.h"
#include "mime/MessageHead.h"

namespace vorn {

// head is the start of a text, message what SplitMessage made of it (nothing: the whole head is
// a body). The body's judgement stands unless the body has no 8-bit byte; then the 8-bit header
// values are judged together.
TJudgement JudgeHead(std::string_view head, const std::optional<TMessageHead>& message);

} // namespace vorn
