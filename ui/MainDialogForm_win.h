// The interactive window's object, for the three files that make it: the window, its layout
// and its loop (MainDialog_win.cpp); its commands (MainDialogCommands_win.cpp); text files and
// the help pages (MainDialogFiles_win.cpp).
#pragma once

#include "platform/OwnedHandles_win.h"
#include "settings/PluginDef.h"
#include "ui/Dialog_win.h"
#include "ui/Edit_win.h"
#include "ui/MainDialog.h"
#include "ui/StatusBar_win.h"
#include "ui/ToolDock_win.h"
#include "ui/Toolbar_win.h"

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// A failed file command: the system's message, shown in the standard error box.
class EFileError : public std::runtime_error {
public:
    EFileError(const std::wstring& what, const std::wstring& path, DWORD error)
        : std::runtime_error("file error"),
          Message(what + L" \"" + path + L"\". " + ui::SystemMessage(error)) {}
    std::wstring Message;
};

class TfrmMainDialog {
public:
    TfrmMainDialog();
    ~TfrmMainDialog();
    TfrmMainDialog(const TfrmMainDialog&) = delete;
    TfrmMainDialog& operator=(const TfrmMainDialog&) = delete;

    HWND Handle() const { return FHandle; }
    // The settings the window shows and the Options dialog edits, until the next message.
    void UseSettings(TSystemSettings& settings) { FSettings = &settings; }
    void LoadMessage(const TLines& lines);
    void StoreMessage(TLines& lines);
    void ApplyWindowSettings();
    int ShowModal();

private:
    // ---- making, laying out and running the window (MainDialog_win.cpp)
    LRESULT WindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    void CreateEditor(bool wrap);
    void CreateToolbar();
    // The toolbar's pictures at the size for the window's dpi.
    void LoadPictures();
    void Relayout();
    // The least window at which the menu keeps one row and the docked toolbar shows whole.
    SIZE MinimumSize() const;
    void StatusBarResize();
    void ApplyEditorLook();
    void SetWordWrap(bool wrap);
    void Release();

    // ---- the commands (MainDialogCommands_win.cpp)
    void DisplayHint(std::wstring_view hint);
    // The status bar's text for a menu item or a button, the tooltip's for a button.
    std::wstring HintOf(int command) const;
    std::wstring TipOf(int command) const;

    // The editor and E: E is taken from the editor only when the user changed it.
    void PullText();
    void PushText();
    // Where the reader is in the editor, and the editor shown there again.
    TTextPlace EditorPlace() const;
    void ShowPlace(const TTextPlace& place);
    // A view switch: the place stays where it was.
    void SwitchText(const std::function<void()>& change);
    // A text tool, so that it can be undone.
    void RunTool(const std::function<void()>& tool);
    // Ctrl+Z: back one step, the typing since the last tool or a tool alike.
    void Undo();
    // A note the status bar keeps while no hint is shown, until the next command.
    void ShowNote(std::wstring note);
    // The second panel: "UTF-8" while the message reads as UTF-8 with Russian letters.
    void ShowCharset();

    void SetView(bool koiView);
    void UpdateViewStates();
    void UpdateEditMenu();
    void ViewMenuStates();
    bool TranslateShortcut(const MSG& msg);
    void ClickItem(int id);
    void Execute(int id);

    // ---- text files and the help pages (MainDialogFiles_win.cpp)
    std::wstring AskFileName(bool save);
    void LoadFromFile();
    void SaveToFile();
    void OpenWebPage(int command);
    // The address of a help page's item, or empty for any other command.
    static std::wstring PageOf(int command);

    // ---- the menu's items
    bool ItemEnabled(int id) const;
    void CheckItem(int id, bool checked);
    void EnableItem(int id, bool enabled);

    ui::TEdit Editor() const { return ui::TEdit(memEditor); }
    ui::TToolbar Toolbar() const { return ui::TToolbar(Dock->Toolbar()); }

    TSystemSettings* FSettings = nullptr;
    HWND FHandle = nullptr;
    HWND memEditor = nullptr;
    ui::TStatusBar StatusBar;
    std::unique_ptr<ui::TToolDock> Dock;
    HMENU MainMenu = nullptr; // the window's: it goes with the window
    std::vector<ACCEL> FShortcuts;
    TOwnedImageList FPictures;
    TOwnedFont FFont;
    TOwnedBrush FBackBrush;
    COLORREF FTextColor = 0;
    COLORREF FBackColor = 0;
    UINT FDpi = 96;
    bool FWordWrap = true;
    bool FStatusVisible = true;
    bool FShownBefore = false;
    bool FTextPending = false;
    ui::TModalLoop FLoop;
    TMainDialogText FText;
    std::wstring FTipText;
    std::wstring FNote;
};

} // namespace vorn
