// What the interactive window does to its text, apart from any window: the two views of a
// message, opening and saving it, the text tools, and the rules that enable the commands.
//
// E is the editor's text and M the message bytes the window hands back on "Save and exit":
// in the Windows-1251 view M = E, in the Vorn-R view M = Win2KOI(E). Every operation below
// keeps that so.
#pragma once

#include "analysis/StatAnalyzer.h"
#include "codec/UTF8.h"
#include "mime/MessageFile.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// Shows the analysis results and answers true when the user accepts the verdict ("Apply").
using TAnalysisDialog = std::function<bool(const TAnalysisResult&)>;
// Asks whether a message that reads as UTF-8, with what was found in it, is to be decoded.
using TUTF8Question = std::function<bool(const TUTF8Count&)>;

// What the menu and the toolbar show of the view in force.
struct TViewStates {
    bool VornChecked;    // "&Vorn-R" checked, btnVorn down
    bool Win1251Checked; // "Wi&ndows-1251 (raw)" checked, btn1251 down
    bool ConvertToVornEnabled;
    bool ConvertTo1251Enabled;
    bool operator==(const TViewStates&) const = default;
};

struct TEditMenuStates {
    bool Cut;
    bool Copy;
    bool Paste;
    bool SelectAll;
    bool operator==(const TEditMenuStates&) const = default;
};

// The settings that decide the two optional steps at opening.
struct TOpenSteps {
    bool AnalyzeOnOpen;
    bool AutoDecodeRFC1522;
};

// Where the reader is in E: the selection (the caret where its two ends meet) and the first
// character of the first line shown. Offsets count characters of E, which are its bytes.
struct TTextPlace {
    std::size_t SelStart = 0;
    std::size_t SelEnd = 0;
    std::size_t FirstVisible = 0;
    bool operator==(const TTextPlace&) const = default;
};

// The place in a text a tool has made of another: all of it when the text is the same; otherwise
// the caret (at the selection's end) and the first line shown stay at their line and column,
// each clamped to what the new text has.
TTextPlace PlaceAfterTool(std::string_view before, std::string_view after, const TTextPlace& place);

// What a text tool did, for the window.
struct TToolOutcome {
    bool TextChanged = false; // E is another text
    bool Undoable = false;    // E or the view changed, and the state before it was kept
    TTextPlace Place;         // the place to show now
};

class TMainDialogText {
public:
    const std::string& Text() const { return FText; }
    // The user's edits, a paste or a loaded file: E changes, and M with it.
    void SetText(std::string text) { FText = std::move(text); }
    bool RawView() const { return FRawView; }
    std::string Message() const;

    // Takes the message as received and chooses the view; may show the analysis dialog. With
    // the analysis on, a message that reads as UTF-8 with Russian letters in it is offered for
    // decoding instead (no question: left as it is).
    void LoadMessage(const TLines& lines, const TOpenSteps& steps, const TAnalysisDialog& dialog,
                     const TUTF8Question& question = {});
    // Replaces the list's lines by those of M. When a decoding has changed what the body is,
    // the message's own header block says so: its Content-Type charset becomes the view's (but
    // for a body that still reads as UTF-8) and a quoted-printable transfer encoding 8bit.
    void StoreMessage(TLines& lines) const;
    // M reads as UTF-8 with Russian letters in it: the status bar says so.
    bool ReadsAsRussianUTF8() const;
    // True: the Vorn-R view; false: the Windows-1251 view. M stays as it was.
    void SetView(bool koiView);
    TViewStates ViewStates() const;

    // The Edit menu's conversions; a disabled one does nothing.
    void ConvertToVorn();
    void ConvertTo1251();
    void Transliterate();

    // Decodes the first encoded word of each header line, from the charset the word names into
    // the view's; true when a line changed.
    bool DecodeHeaders();
    // Below the header block when the text has one: "=" is no escape in a header.
    void DecodeQuotedPrintable();
    // Ends in the Windows-1251 view. False, changing nothing, when M does not read as UTF-8
    // (ReadsAsUTF8).
    bool DecodeUTF8();
    // "&Analyze encoding...": on "Apply" the verdict's repair of M and its view.
    void AnalyzeEncoding(const TAnalysisDialog& dialog);
    // The analysis at opening (E is M, the raw view): the view it chooses, true for Vorn-R.
    bool AnalyzeLoadedMessage(const TAnalysisDialog& dialog);

    // Runs one of the tools above (or any other replacement of the text) so that it can be
    // undone: when it changes E or the view, the text, the view and the place before it are
    // kept, the latest steps as far as kUndoSteps and kUndoBytes allow.
    TToolOutcome RunTool(const TTextPlace& place, const std::function<void()>& tool);
    // The user's typing since the last step (the editor's text now, with its place): one step
    // of its own, so that undo takes all of it back at once, as it takes back a tool.
    void Typed(std::string text, const TTextPlace& place);
    bool CanUndo() const { return !FHistory.empty(); }
    // Back to the text and the view before the last step kept; the place they had.
    TTextPlace UndoTool();

    static constexpr std::size_t kUndoSteps = 16;
    // The texts kept for undo together; the last step is kept whatever its size.
    static constexpr std::size_t kUndoBytes = std::size_t(64) << 20;

private:
    // What the decodings have made of the body, for the header block when it is saved.
    struct TBodyState {
        bool Recoded = false;         // a decoding has made other bytes of it
        bool TransferDecoded = false; // its quoted-printable is decoded
    };
    struct TToolStep {
        std::string Text;
        bool RawView;
        TTextPlace Place;
        TBodyState Body;
    };

    void Keep(TToolStep step);

    std::string FText;
    bool FRawView = true;
    TBodyState FBody;
    std::deque<TToolStep> FHistory;
    std::size_t FHistoryBytes = 0;
};

TEditMenuStates EditMenuStates(std::size_t selectionLength, std::size_t clipboardTextLength,
                               std::size_t textLength);

// A hint is "short|long": the short part is the tooltip, the long part the status-bar text.
template <typename TChar>
std::basic_string_view<TChar> ShortHint(std::basic_string_view<TChar> hint) {
    return hint.substr(0, hint.find(TChar('|')));
}
template <typename TChar>
std::basic_string_view<TChar> LongHint(std::basic_string_view<TChar> hint) {
    const std::size_t bar = hint.find(TChar('|'));
    return bar == std::basic_string_view<TChar>::npos ? hint : hint.substr(bar + 1);
}
inline std::string_view ShortHint(std::string_view hint) {
    return ShortHint<char>(hint);
}
inline std::string_view LongHint(std::string_view hint) {
    return LongHint<char>(hint);
}

// The tooltip of a hint: its short part, with each "&" doubled, since a tooltip takes a single
// "&" for a mnemonic and hides it ("save & exit").
std::string TooltipText(std::string_view hint);

// The status bar's panel widths for its width: the first panel takes what the others leave,
// and nothing when they leave nothing.
std::vector<int> StatusPanelWidths(int barWidth, const std::vector<int>& designedWidths);

} // namespace vorn
