#include "ui/MainDialog.h"

#include "analysis/Repair.h"
#include "codec/Charsets.h"
#include "codec/Encodings.h"
#include "codec/QuotedPrintable.h"
#include "codec/Translit.h"
#include "codec/UTF8.h"
#include "mime/ContentType.h"
#include "mime/MessageHead.h"
#include "mime/ParseUtils.h"
#include "mime/rfc1522Headers.h"
#include "platform/CursorUtils.h"

#include <algorithm>
#include <numeric>

namespace vorn {

namespace {

// Verdicts 0 and 2 lead to the Vorn-R view, 1 and 3 to the Windows-1251 view; of these 2 and 3
// need their repair first.
bool KoiViewOfVerdict(std::uint8_t verdict) {
    return verdict == 0 || verdict == 2;
}

bool HasRepair(std::uint8_t verdict) {
    return verdict == 2 || verdict == 3;
}

} // namespace

std::string TMainDialogText::Message() const {
    return FRawView ? FText : Win2KOI(FText);
}

void TMainDialogText::LoadMessage(const TLines& lines, const TOpenSteps& steps,
                                  const TAnalysisDialog& dialog, const TUTF8Question& question) {
    FRawView = true;
    FText = JoinLines(lines);
    FBody = {};
    FHistory.clear();
    FHistoryBytes = 0;
    bool koiView = true;
    if (steps.AnalyzeOnOpen) {
        // UTF-8 read as 8-bit text would mislead the analyser: it is offered for decoding instead.
        const TUTF8Count utf8 = CountUTF8(FText);
        if (utf8.Russian > 0 && utf8.Sequences > utf8.Stray) {
            if (question && question(utf8)) {
                FText = vorn::DecodeUTF8(FText);
                FBody.Recoded = true;
                koiView = false;
            }
        } else {
            koiView = AnalyzeLoadedMessage(dialog);
        }
    }
    // The view first, so that the words are decoded into the charset the message is shown in.
    SetView(koiView);
    if (steps.AutoDecodeRFC1522)
        DecodeHeaders();
}

namespace {

bool IsField(std::string_view field, std::string_view name) {
    return field.size() > name.size() && field[name.size()] == ':' &&
           EqualsNoCase(field.substr(0, name.size()), name);
}

bool HasEightBit(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

} // namespace

void TMainDialogText::StoreMessage(TLines& lines) const {
    std::string message = Message();
    const std::optional<TMessageHead> head =
        FBody.Recoded || FBody.TransferDecoded ? SplitMessage(message) : std::nullopt;
    if (head) {
        const std::string_view body = std::string_view(message).substr(head->BodyStart);
        // A body that still reads as UTF-8 keeps its label.
        const bool relabel = FBody.Recoded && !ReadsAsUTF8(body);
        const std::string_view charset = FRawView ? "windows-1251" : "koi8-r";
        std::string rewritten;
        std::size_t at = 0;
        for (const THeaderField& f : head->Fields) {
            rewritten.append(message, at, f.Begin - at);
            const std::string_view field =
                std::string_view(message).substr(f.Begin, f.End - f.Begin);
            const std::string_view value = TrimBlanks(field.substr(f.ValueBegin - f.Begin));
            if (relabel && IsField(field, "Content-Type"))
                rewritten += WithCharset(field, charset);
            else if (IsField(field, "Content-Transfer-Encoding") &&
                     ((FBody.TransferDecoded && EqualsNoCase(value, "quoted-printable")) ||
                      (EqualsNoCase(value, "7bit") && HasEightBit(body))))
                rewritten += WithTransferEncoding(field, "8bit");
            else
                rewritten += field;
            at = f.End;
        }
        rewritten.append(message, at, std::string::npos);
        message = std::move(rewritten);
    }
    lines = SplitLines(message);
}

bool TMainDialogText::ReadsAsRussianUTF8() const {
    const TUTF8Count count = CountUTF8(Message());
    return count.Russian > 0 && count.Sequences > count.Stray;
}

void TMainDialogText::SetView(bool koiView) {
    const bool raw = !koiView;
    // Recodes only on a real change of view, since recoding twice would garble the text. M stays
    // the same because the two conversions undo each other.
    if (raw != FRawView)
        FText = raw ? Win2KOI(FText) : KOI2Win(FText);
    FRawView = raw;
}

TViewStates TMainDialogText::ViewStates() const {
    return {!FRawView, FRawView, FRawView, !FRawView};
}

void TMainDialogText::ConvertToVorn() {
    if (!ViewStates().ConvertToVornEnabled)
        return;
    // E := Win2KOI(E), then the Vorn-R view shows KOI2Win of it: the same text on the screen,
    // while M becomes Win2KOI of the former M.
    FRawView = false;
}

void TMainDialogText::ConvertTo1251() {
    if (!ViewStates().ConvertTo1251Enabled)
        return;
    // The mirror image: the shown text stays and becomes M.
    FRawView = true;
}

void TMainDialogText::Transliterate() {
    // The qualifier picks the free function; without it the name would find this method, which
    // takes no argument.
    FText = vorn::Transliterate(FText);
}

bool TMainDialogText::DecodeHeaders() {
    // E is Windows-1251 text in either view: in the Vorn-R view M takes the word in Vorn-R.
    return DecodeHeaderBlock(FText, TTextCharset::Windows1251);
}

void TMainDialogText::DecodeQuotedPrintable() {
    TWaitCursor wait;
    std::string message = Message();
    const std::size_t body = BodyStart(message);
    const std::string decoded = vorn::DecodeQuotedPrintable(std::string_view(message).substr(body));
    if (decoded == std::string_view(message).substr(body))
        return;
    message.replace(body, std::string::npos, decoded);
    FText = FRawView ? std::move(message) : KOI2Win(message);
    FBody.Recoded = FBody.TransferDecoded = true;
}

bool TMainDialogText::DecodeUTF8() {
    TWaitCursor wait;
    const std::string message = Message();
    // Vorn-R or Windows-1251 text decoded as UTF-8 would turn into question marks.
    if (!ReadsAsUTF8(message))
        return false;
    // M := U(M), shown in the Windows-1251 view, where E is M.
    FText = vorn::DecodeUTF8(message);
    FRawView = true;
    FBody.Recoded = true;
    return true;
}

void TMainDialogText::AnalyzeEncoding(const TAnalysisDialog& dialog) {
    const std::string message = Message();
    const TAnalysisResult result = AnalyzeText(message);
    // The dialog comes first in the condition, so the results are shown even when there is no
    // verdict to apply.
    if (!dialog(result) || result.Verdict >= kNoVerdict)
        return;
    if (HasRepair(result.Verdict)) {
        // The repair returns message bytes, so the raw flag goes with them before SetView. With
        // the flag left at Vorn-R, a verdict of 2 would make SetView do nothing and M would be
        // shown unconverted.
        FText = RepairByVerdict(message, result.Verdict);
        FRawView = true;
    }
    SetView(KoiViewOfVerdict(result.Verdict));
}

// Asks the user only for verdicts 2 and 3. Verdict 1 chooses the raw view at once; a refused
// repair and the remaining verdicts open in the Vorn-R view with the text untouched.
bool TMainDialogText::AnalyzeLoadedMessage(const TAnalysisDialog& dialog) {
    const TAnalysisResult result = AnalyzeText(FText);
    switch (result.Verdict) {
    case 1:
        return false;
    case 2:
    case 3:
        if (!dialog(result))
            return true;
        FText = RepairByVerdict(FText, result.Verdict);
        return KoiViewOfVerdict(result.Verdict);
    default:
        return true;
    }
}

TToolOutcome TMainDialogText::RunTool(const TTextPlace& place, const std::function<void()>& tool) {
    TToolStep before{FText, FRawView, place, FBody};
    tool();
    TToolOutcome outcome;
    outcome.TextChanged = FText != before.Text;
    outcome.Undoable = outcome.TextChanged || FRawView != before.RawView;
    outcome.Place = PlaceAfterTool(before.Text, FText, place);
    if (outcome.Undoable)
        Keep(std::move(before));
    return outcome;
}

void TMainDialogText::Typed(std::string text, const TTextPlace& place) {
    if (text == FText)
        return;
    // Back where the caret is now, as far as the text before the typing has that line.
    const TTextPlace before = PlaceAfterTool(text, FText, place);
    Keep({std::move(FText), FRawView, before, FBody});
    FText = std::move(text);
}

void TMainDialogText::Keep(TToolStep step) {
    FHistoryBytes += step.Text.size();
    FHistory.push_back(std::move(step));
    while (FHistory.size() > kUndoSteps || (FHistory.size() > 1 && FHistoryBytes > kUndoBytes)) {
        FHistoryBytes -= FHistory.front().Text.size();
        FHistory.pop_front();
    }
}

TTextPlace TMainDialogText::UndoTool() {
    if (FHistory.empty())
        return {};
    TToolStep step = std::move(FHistory.back());
    FHistory.pop_back();
    FHistoryBytes -= step.Text.size();
    FText = std::move(step.Text);
    FRawView = step.RawView;
    FBody = step.Body;
    return step.Place;
}

namespace {

// The line and column of an offset, by the list-of-lines rule (CR LF, CR or LF ends a line).
struct TLineColumn {
    std::size_t Line = 0;
    std::size_t Column = 0;
};

TLineColumn LineColumnOf(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    TLineColumn at;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            if (i + 1 >= offset) // between CR and LF: still on this line
                break;
            ++i;
        }
        ++at.Line;
        lineStart = i + 1;
    }
    at.Column = offset - lineStart;
    return at;
}

// The inverse of LineColumnOf, clamped twice: a line past the end becomes the last line, and a
// column past the line's end becomes that end, before its line break.
std::size_t OffsetOf(std::string_view text, TLineColumn at) {
    std::size_t lineStart = 0;
    for (std::size_t line = 0; line < at.Line; ++line) {
        const std::size_t end = text.find_first_of("\r\n", lineStart);
        if (end == std::string_view::npos)
            break; // the last line
        lineStart =
            end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    std::size_t lineEnd = text.find_first_of("\r\n", lineStart);
    if (lineEnd == std::string_view::npos)
        lineEnd = text.size();
    return lineStart + std::min(at.Column, lineEnd - lineStart);
}

} // namespace

TTextPlace PlaceAfterTool(std::string_view before, std::string_view after,
                          const TTextPlace& place) {
    if (before == after)
        return place;
    TTextPlace moved;
    // Both ends of the selection get the same offset, so a selection is not carried into a changed
    // text.
    moved.SelStart = moved.SelEnd = OffsetOf(after, LineColumnOf(before, place.SelEnd));
    moved.FirstVisible = OffsetOf(after, LineColumnOf(before, place.FirstVisible));
    return moved;
}

TEditMenuStates EditMenuStates(std::size_t selectionLength, std::size_t clipboardTextLength,
                               std::size_t textLength) {
    return {selectionLength > 0, selectionLength > 0, clipboardTextLength > 0, textLength > 0};
}

std::string TooltipText(std::string_view hint) {
    std::string tip;
    for (const char c : ShortHint(hint)) {
        tip += c;
        if (c == '&')
            tip += '&';
    }
    return tip;
}

std::vector<int> StatusPanelWidths(int barWidth, const std::vector<int>& designedWidths) {
    std::vector<int> widths = designedWidths;
    // With no panels there is no first one to skip or to set below.
    if (widths.empty())
        return widths;
    // The first panel's designed width plays no part: with a bar of 500 and widths 100, 80 and 60,
    // the others take 140 and the first gets 360. On a bar of 100 it gets 0.
    const int others = std::accumulate(widths.begin() + 1, widths.end(), 0);
    widths[0] = std::max(barWidth - others, 0);
    return widths;
}

} // namespace vorn
