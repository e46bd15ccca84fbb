#include "repair/HeadJudgement.h"

#include <string>

#include "repair/LabelReading.h"

namespace vorn {

TJudgement JudgeHead(std::string_view head, const std::optional<TMessageHead>& message) {
    // Judged as the repair judges a part: with the lines of drawn tables shortened.
    if (!message)
        return JudgeDamage(WithLinesShortened(head));
    const std::string_view body = head.substr(message->BodyStart);
    const TJudgement judgement = JudgeDamage(WithLinesShortened(body));
    if (judgement.Kind != TTextKind::Ascii)
        return judgement;
    std::string values;
    for (const THeaderField& field : message->Fields)
        if (field.EightBit)
            values.append(head.substr(field.ValueBegin, field.End - field.ValueBegin));
    return values.empty() ? judgement : JudgeDamage(values);
}

} // namespace vorn
