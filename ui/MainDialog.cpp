#include "ui/MainDialog.h"

#include "analysis/Repair.h"
#include "codec/Charsets.h"
#include "codec/Encodings.h"
#include "codec/QuotedPrintable.h"
#include "codec/Translit.h"
#include "codec/UTF8.h"
#include "mime/rfc1522Headers.h"
#include "platform/CursorUtils.h"

#include <algorithm>
#include <numeric>

namespace vorn {

namespace {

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
                                  const TAnalysisDialog& dialog) {
    FRawView = true;
    FText = JoinLines(lines);
    FHistory.clear();
    FHistoryBytes = 0;
    bool koiView = true;
    if (steps.AnalyzeOnOpen)
        koiView = AnalyzeLoadedMessage(dialog);
    // The view first, so that the words are decoded into the charset the message is shown in.
    SetView(koiView);
    if (steps.AutoDecodeRFC1522)
        DecodeHeaders();
}

void TMainDialogText::StoreMessage(TLines& lines) const {
    lines = SplitLines(FRawView ? std::string_view(FText) : std::string_view(Win2KOI(FText)));
}

void TMainDialogText::SetView(bool koiView) {
    const bool raw = !koiView;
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
    message.replace(body, std::string::npos, decoded);
    FText = FRawView ? std::move(message) : KOI2Win(message);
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
    return true;
}

void TMainDialogText::AnalyzeEncoding(const TAnalysisDialog& dialog) {
    const std::string message = Message();
    const TAnalysisResult result = AnalyzeText(message);
    if (!dialog(result) || result.Verdict >= kNoVerdict)
        return;
    if (HasRepair(result.Verdict)) {
        FText = RepairByVerdict(message, result.Verdict);
        FRawView = true;
    }
    SetView(KoiViewOfVerdict(result.Verdict));
}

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
    TToolStep before{FText, FRawView, place};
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
    Keep({std::move(FText), FRawView, before});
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
    if (widths.empty())
        return widths;
    const int others = std::accumulate(widths.begin() + 1, widths.end(), 0);
    widths[0] = std::max(barWidth - others, 0);
    return widths;
}

} // namespace vorn
