/*
 * Turns a menu, toolbar or shortcut command into work on the text, and keeps the window in step
 * with it. A shortcut goes from TranslateShortcut through ClickItem, which refuses disabled items
 * and shows errors, to Execute. The text lives in two places, the editor and FText, with the
 * editor's modified flag telling whether typing has yet to be taken over. So a change to FText
 * runs between PullText and PushText, and the reader's place is read before and shown after. Menu
 * marks, buttons and the status bar are refreshed last, from the resulting state.
 */
#include "platform/CursorUtils.h"
#include "ui/About_win.h"
#include "ui/AnalyzeInfo_win.h"
#include "ui/EditorText.h"
#include "ui/MainDialogCommands.h"
#include "ui/MainDialogForm_win.h"
#include "ui/MainDialogRes.h"
#include "ui/Options_win.h"
#include "ui/StringIds.h"

#include <algorithm>
#include <optional>
#include <string>

namespace vorn {

namespace {

// Relies on the Edit menu's IDs forming one unbroken range from Undo to Transliterate; an item
// numbered outside it would miss the refresh in TranslateShortcut.
bool IsEditMenuCommand(int id) {
    return id >= IDM_EDIT_UNDO && id <= IDM_EDIT_TRANSLIT;
}

} // namespace

// An empty hint brings back the note in FNote, so a note reappears once the pointer leaves a menu
// item or button.
void TfrmMainDialog::DisplayHint(std::wstring_view hint) {
    const std::wstring text(hint.empty() ? std::wstring_view(FNote) : hint);
    StatusBar.SetText(0, text);
}

std::wstring TfrmMainDialog::HintOf(int command) const {
    if (!FindCommand(command))
        return {};
    // The string resource has the command's own ID. "Open|Opens a file" gives "Opens a file", a
    // string without a bar is used whole, and "Help|" gives an empty text and so falls through to
    // the page's address.
    const std::wstring hint = ui::LoadText(static_cast<unsigned>(command));
    const std::wstring text(LongHint<wchar_t>(hint));
    if (!text.empty())
        return text;
    // A help page's item: its address, which the build chooses.
    return PageOf(command);
}

std::wstring TfrmMainDialog::TipOf(int command) const {
    if (!FindCommand(command))
        return {};
    const std::wstring hint = ui::LoadText(static_cast<unsigned>(command));
    return ui::ToWide(TooltipText(ui::FromWide(hint)));
}

// Makes FText current before anything reads or replaces it. Without the modified flag it does
// nothing, so repeated calls add no empty undo steps.
void TfrmMainDialog::PullText() {
    if (!Editor().Modified())
        return;
    const std::wstring text = ui::GetTextW(memEditor);
    // wchar_t has 16 bits on Windows, so the same units can be read as char16_t.
    FText.Typed(BytesFromEditorText(std::u16string_view(
                    reinterpret_cast<const char16_t*>(text.data()), text.size())),
                EditorPlace());
    // The editor and FText agree again; left set, the flag would make the next call record the
    // same typing twice.
    Editor().SetModified(false);
}

void TfrmMainDialog::PushText() {
    // The editor lays a long text out anew: the hourglass meanwhile.
    TWaitCursor wait;
    const std::u16string text = EditorTextFromBytes(FText.Text());
    SetWindowTextW(memEditor, reinterpret_cast<const wchar_t*>(text.c_str()));
    // The text just set came from FText, so it must not count as the user's typing.
    Editor().SetModified(false);
}

TTextPlace TfrmMainDialog::EditorPlace() const {
    const ui::TEdit editor = Editor();
    const ui::TEdit::TSelection selection = editor.Selection();
    // A negative index would become a huge offset in the cast below, hence the clamp to 0.
    const LRESULT firstChar = editor.LineIndex(editor.FirstVisibleLine());
    return {selection.Start, selection.End,
            static_cast<std::size_t>(std::max<LRESULT>(firstChar, 0))};
}

void TfrmMainDialog::ShowPlace(const TTextPlace& place) {
    ui::TEdit editor = Editor();
    editor.Select(static_cast<DWORD>(place.SelStart), static_cast<DWORD>(place.SelEnd));
    // The line that held the first character shown goes to the top again; with word wrap that
    // is the screen line it lies on.
    const LRESULT target = editor.LineFromChar(static_cast<LRESULT>(place.FirstVisible));
    editor.ScrollLines(target - editor.FirstVisibleLine());
}

void TfrmMainDialog::SwitchText(const std::function<void()>& change) {
    // Typing not yet taken over would be overwritten by PushText. The switch itself, unlike a tool
    // in RunTool, is not kept as an undo step.
    PullText();
    // A view switch recodes every byte where it is: the same place fits the new text.
    const TTextPlace place = EditorPlace();
    change();
    PushText();
    ShowPlace(place);
    UpdateViewStates();
}

void TfrmMainDialog::RunTool(const std::function<void()>& tool) {
    // The old note goes before the tool runs, so that a note the tool itself sets, as the UTF-8
    // decoding does, stays on show.
    ShowNote({});
    PullText();
    const TToolOutcome outcome = FText.RunTool(EditorPlace(), tool);
    // An unchanged text is not pushed, which spares the editor a new layout and leaves selection
    // and scrolling alone.
    if (outcome.TextChanged) {
        PushText();
        ShowPlace(outcome.Place);
    }
    // A conversion changes M while E stays.
    if (outcome.Undoable)
        ShowCharset();
    UpdateViewStates();
    UpdateEditMenu();
}

void TfrmMainDialog::Undo() {
    ShowNote({});
    // The typing since the last step becomes a step of its own, undone as a tool is.
    PullText();
    if (FText.CanUndo()) {
        // A copy, because UndoTool replaces the text it is compared with.
        const std::string now = FText.Text();
        const TTextPlace place = FText.UndoTool();
        // Undoing a conversion gives back the view only: the screen keeps its text.
        if (FText.Text() != now)
            PushText();
        ShowCharset();
        ShowPlace(place);
        UpdateViewStates();
    }
    UpdateEditMenu();
}

void TfrmMainDialog::ShowNote(std::wstring note) {
    FNote = std::move(note);
    DisplayHint({});
}

void TfrmMainDialog::ShowCharset() {
    StatusBar.SetText(1, FText.ReadsAsRussianUTF8() ? ui::LoadText(IDS_STATUS_UTF8) : L"");
}

void TfrmMainDialog::SetView(bool koiView) {
    // True when the view asked for is already in force: RawView() true and koiView false, or the
    // reverse. The marks are still refreshed, to match the view again.
    if (FText.RawView() == !koiView) {
        UpdateViewStates();
        return;
    }
    SwitchText([&] { FText.SetView(koiView); });
}

void TfrmMainDialog::UpdateViewStates() {
    const TViewStates s = FText.ViewStates();
    CheckMenuRadioItem(MainMenu, IDM_VIEW_VORN, IDM_VIEW_1251,
                       s.VornChecked ? IDM_VIEW_VORN : IDM_VIEW_1251, MF_BYCOMMAND);
    Toolbar().Check(IDM_VIEW_VORN, s.VornChecked);
    Toolbar().Check(IDM_VIEW_1251, s.Win1251Checked);
    // This button stands for a single action, not a state, so it is put up again at each refresh.
    Toolbar().Check(IDM_TOOLS_DECODEUTF8, false);
    EnableItem(IDM_EDIT_VORN, s.ConvertToVornEnabled);
    EnableItem(IDM_EDIT_1251, s.ConvertTo1251Enabled);
}

void TfrmMainDialog::UpdateEditMenu() {
    const std::size_t selected = Editor().Selection().Length();
    // Stays 0 when the clipboard holds no Unicode text or cannot be opened, for instance while
    // another program has it open.
    std::size_t clipboard = 0;
    if (IsClipboardFormatAvailable(CF_UNICODETEXT) && OpenClipboard(FHandle)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
                // Only whether there is text matters, so 1 stands for any length. The handle
                // belongs to the clipboard: it is unlocked but not freed.
                clipboard = text[0] ? 1 : 0;
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    const auto length = static_cast<std::size_t>(GetWindowTextLengthW(memEditor));
    const TEditMenuStates s = EditMenuStates(selected, clipboard, length);
    // Typing not yet pulled is no step in FText so far, but Undo would make it one, so the
    // modified flag alone enables the item.
    EnableItem(IDM_EDIT_UNDO, FText.CanUndo() || Editor().Modified());
    EnableItem(IDM_EDIT_CUT, s.Cut);
    EnableItem(IDM_EDIT_COPY, s.Copy);
    EnableItem(IDM_EDIT_PASTE, s.Paste);
    EnableItem(IDM_EDIT_SELECTALL, s.SelectAll);
    Toolbar().Enable(IDM_EDIT_CUT, s.Cut);
    Toolbar().Enable(IDM_EDIT_COPY, s.Copy);
    Toolbar().Enable(IDM_EDIT_PASTE, s.Paste);
}

void TfrmMainDialog::ViewMenuStates() {
    CheckItem(IDM_VIEW_TOOLBAR, Dock->Visible());
    CheckItem(IDM_VIEW_STATUSBAR, FStatusVisible);
    CheckItem(IDM_VIEW_WORDWRAP, FWordWrap);
}

bool TfrmMainDialog::ItemEnabled(int id) const {
    const UINT state = GetMenuState(MainMenu, static_cast<UINT>(id), MF_BYCOMMAND);
    // GetMenuState answers -1 for an ID the menu lacks; such a command counts as disabled.
    return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

void TfrmMainDialog::CheckItem(int id, bool checked) {
    CheckMenuItem(MainMenu, static_cast<UINT>(id),
                  MF_BYCOMMAND | static_cast<UINT>(checked ? MF_CHECKED : MF_UNCHECKED));
}

void TfrmMainDialog::EnableItem(int id, bool enabled) {
    EnableMenuItem(MainMenu, static_cast<UINT>(id),
                   MF_BYCOMMAND | static_cast<UINT>(enabled ? MF_ENABLED : MF_GRAYED));
}

bool TfrmMainDialog::TranslateShortcut(const MSG& msg) {
    // Combinations with Alt arrive as WM_SYSKEYDOWN.
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    // The toolbar, when floating, has a window of its own outside FHandle's children; shortcuts
    // must work with the focus there too.
    const HWND floating = Dock->FloatingWindow();
    if (msg.hwnd != FHandle && !IsChild(FHandle, msg.hwnd) && msg.hwnd != floating &&
        !IsChild(floating, msg.hwnd))
        return false;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    for (const ACCEL& a : FShortcuts) {
        // The modifiers must match exactly: Ctrl+Shift+Z does not set off an entry for Ctrl+Z.
        // Entries that name a character instead of a virtual key are skipped.
        if (!(a.fVirt & FVIRTKEY) || a.key != msg.wParam || ((a.fVirt & FCONTROL) != 0) != ctrl ||
            ((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FALT) != 0) != alt)
            continue;
        // As the menu does before it acts on a shortcut of the Edit menu.
        if (IsEditMenuCommand(a.cmd))
            UpdateEditMenu();
        ClickItem(a.cmd);
        // The key counts as used even when ClickItem found the item disabled.
        return true;
    }
    return false;
}

void TfrmMainDialog::ClickItem(int id) {
    // A disabled item does nothing, whether chosen, pressed or clicked on the toolbar.
    if (!ItemEnabled(id)) {
        UpdateViewStates();
        return;
    }
    try {
        // EFileError has to be caught before std::exception, its base, since its what() says only
        // "file error" while Message holds the path and the system's reason.
        Execute(id);
    } catch (const EFileError& e) {
        MessageBoxW(FHandle, e.Message.c_str(), ui::LoadText(IDS_MAINDIALOG_CAPTION).c_str(),
                    MB_OK | MB_ICONERROR);
    } catch (const std::exception& e) {
        const std::u16string text = EditorTextFromBytes(e.what());
        MessageBoxW(FHandle, reinterpret_cast<const wchar_t*>(text.c_str()),
                    ui::LoadText(IDS_MAINDIALOG_CAPTION).c_str(), MB_OK | MB_ICONERROR);
    }
}

void TfrmMainDialog::Execute(int id) {
    switch (id) {
    case IDM_FILE_SAVEEXIT:
        // Nothing is stored here; the loop's result alone tells saving from discarding.
        FLoop.Close(IDOK);
        break;
    case IDM_FILE_DISCARD:
        FLoop.Close(IDCANCEL);
        break;
    case IDM_FILE_LOAD:
        LoadFromFile();
        break;
    case IDM_FILE_SAVETO:
        SaveToFile();
        break;
    case IDM_EDIT_UNDO:
        Undo();
        break;
    case IDM_EDIT_CUT:
    case IDM_EDIT_COPY:
    case IDM_EDIT_PASTE:
    case IDM_EDIT_SELECTALL: {
        // The editor's own clipboard and selection messages, then the buttons follow.
        ui::TEdit editor = Editor();
        if (id == IDM_EDIT_CUT)
            editor.Cut();
        else if (id == IDM_EDIT_COPY)
            editor.Copy();
        else if (id == IDM_EDIT_PASTE)
            editor.Paste();
        else
            editor.SelectAll();
        // Cut and Paste change the editor only; FText takes the result over at the next PullText,
        // as typing.
        UpdateEditMenu();
        break;
    }
    case IDM_EDIT_VORN:
        RunTool([&] { FText.ConvertToVorn(); });
        break;
    case IDM_EDIT_1251:
        RunTool([&] { FText.ConvertTo1251(); });
        break;
    case IDM_EDIT_TRANSLIT:
        RunTool([&] { FText.Transliterate(); });
        break;
    case IDM_VIEW_TOOLBAR:
        Dock->SetVisible(!Dock->Visible());
        break;
    case IDM_VIEW_STATUSBAR:
        FStatusVisible = !FStatusVisible;
        Relayout();
        break;
    case IDM_VIEW_WORDWRAP: {
        TWaitCursor wait;
        try {
            SetWordWrap(!FWordWrap);
        } catch (...) {
            // If the change of wrapping fails, the button goes back to the wrapping still in
            // FWordWrap before the error travels on to ClickItem's message box.
            Toolbar().Check(IDM_VIEW_WORDWRAP, FWordWrap);
            throw;
        }
        Toolbar().Check(IDM_VIEW_WORDWRAP, FWordWrap);
        break;
    }
    case IDM_VIEW_VORN:
        SetView(true);
        break;
    case IDM_VIEW_1251:
        SetView(false);
        break;
    case IDM_TOOLS_DECODE1522:
        RunTool([&] { FText.DecodeHeaders(); });
        break;
    case IDM_TOOLS_QPDECODE:
        RunTool([&] { FText.DecodeQuotedPrintable(); });
        break;
    case IDM_TOOLS_DECODEUTF8:
        // A refused decoding leaves the text as it was, so RunTool pushes nothing and only the
        // note tells the user.
        RunTool([&] {
            if (!FText.DecodeUTF8())
                ShowNote(ui::LoadText(IDS_NO_UTF8));
        });
        break;
    case IDM_TOOLS_RECOVER:
        RunTool([&] { FText.AnalyzeEncoding(ExecuteAnalyzeInfo); });
        break;
    case IDM_TOOLS_OPTIONS:
        // Colour and font again whatever the answer; the rest waits for the next call.
        ShowOptionsDialog(*FSettings);
        ApplyEditorLook();
        break;
    case IDM_HELP_HOMEPAGE:
    case IDM_HELP_WEBHELP:
    case IDM_HELP_FAQ:
        OpenWebPage(id);
        break;
    case IDM_HELP_ABOUT:
        ShowAboutBox();
        break;
    default:
        break;
    }
}

} // namespace vorn
