#include "ui/MainDialog.h"

#include "analysis/Repair.h"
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
    bool koiView = true;
    if (steps.AnalyzeOnOpen)
        koiView = AnalyzeLoadedMessage(dialog);
    if (steps.AutoDecodeRFC1522)
        DecodeHeaders(true);
    SetView(koiView);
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

bool TMainDialogText::DecodeHeaders(bool onOpen) {
    TWaitCursor wait;
    // The decoded bytes enter M unchanged, so the Vorn-R view shows them translated.
    const bool translate = !onOpen && !FRawView;
    const std::string_view text = FText;
    std::string header;
    bool changed = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        std::size_t next = text.size();
        if (end == std::string_view::npos)
            end = text.size();
        else
            next =
                end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        const std::string_view line = text.substr(pos, end - pos);
        if (line.empty())
            break; // the end of the header block: nothing below it is decoded
        T1522DecodedHeader decoded;
        if (DecodeEncodedWord(line, decoded) && decoded.Position >= 1 &&
            static_cast<std::size_t>(decoded.Position) <= line.size() + 1) {
            std::string replaced(line);
            replaced.replace(static_cast<std::size_t>(decoded.Position - 1),
                             static_cast<std::size_t>(std::max(decoded.Length, 0)),
                             translate ? KOI2Win(decoded.Text) : decoded.Text);
            changed = changed || replaced != line;
            header += replaced;
        } else {
            header += line;
        }
        header += "\r\n";
        pos = next;
    }
    if (!changed)
        return false;
    // The whole text joined again by the list-of-lines rule; the header block is done already.
    FText = header + JoinLines(SplitLines(text.substr(pos)));
    return true;
}

void TMainDialogText::DecodeQuotedPrintable() {
    TWaitCursor wait;
    const std::string decoded = vorn::DecodeQuotedPrintable(Message());
    FText = FRawView ? decoded : KOI2Win(decoded);
}

void TMainDialogText::DecodeUTF8() {
    TWaitCursor wait;
    // M := U(M), shown in the Windows-1251 view, where E is M.
    FText = vorn::DecodeUTF8(Message());
    FRawView = true;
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

TEditMenuStates EditMenuStates(std::size_t selectionLength, std::size_t clipboardTextLength,
                               std::size_t textLength) {
    return {selectionLength > 0, selectionLength > 0, clipboardTextLength > 0, textLength > 0};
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
