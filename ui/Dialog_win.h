// Our thin layer over Win32 for the plug-in's windows: the DLL's visual-styles context, the
// owner, Windows-1251 text in the wide API, the wait cursor, and a modal dialog on a template.
#pragma once

#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::ui {

// Activates the DLL's own common-controls 6 manifest for its lifetime. A plug-in lives in the
// host's process and cannot rely on the host's manifest: every window and common dialog of ours
// is created inside such a scope, so that it gets the system's visual styles. Without the
// context (a system that lacks it) windows are created unthemed.
class TActivationScope {
public:
    TActivationScope();
    ~TActivationScope();
    TActivationScope(const TActivationScope&) = delete;
    TActivationScope& operator=(const TActivationScope&) = delete;

private:
    ULONG_PTR FCookie = 0;
    bool FActive = false;
};

// Registers the common controls of version 6 and our own controls, once, inside the context.
void EnsureControlClasses();
// Our control classes go: at ems_plugin_finish, or when the last window of a session of
// non_plugin_entry closes; never at the module's unload, under the loader lock. The visual-styles
// context stays.
void ShutdownDialogLayer();

// Registers a window class of this module. A class of the same name that an earlier load of the
// module left (unloaded without ems_plugin_finish) points into code that is gone: it is replaced.
// A class in use by windows of ours stays as it is. False when the class cannot be registered.
bool RegisterModuleClass(const WNDCLASSEXW& wc);

// What the plug-in's shell hands the windows before it opens one: the host's window that owns
// ours, the application icon and the modules' revision texts.
struct TShellValues {
    HWND Owner = nullptr; // null when the host's window was not found
    HICON ApplicationIcon = nullptr;
    std::vector<std::string> Revisions; // in registration order
};
void SetShellValues(TShellValues values);
const TShellValues& ShellValues();

// The window that owns a new window of ours: the innermost running modal dialog of ours,
// else the shell's owner window.
HWND NewWindowOwner();

// Makes a window of ours that runs its own modal loop the owner of the dialogs opened while it
// runs (they are owned by the innermost such window or dialog).
class TOwnerScope {
public:
    explicit TOwnerScope(HWND window);
    ~TOwnerScope();
    TOwnerScope(const TOwnerScope&) = delete;
    TOwnerScope& operator=(const TOwnerScope&) = delete;
};

// A modal window's owner takes no input while it runs and gets it back on every way out,
// an exception too. Restore() gives it back early, before the window hides, so that the
// focus returns to the owner and not to another program.
class TDisabledOwner {
public:
    explicit TDisabledOwner(HWND owner);
    ~TDisabledOwner();
    TDisabledOwner(const TDisabledOwner&) = delete;
    TDisabledOwner& operator=(const TDisabledOwner&) = delete;
    void Restore();

private:
    HWND FOwner = nullptr; // null: nothing to give back
};

// Our bytes are Windows-1251 whatever the system's ANSI code page, so that Cyrillic shows.
std::wstring ToWide(std::string_view bytes);
std::string FromWide(std::wstring_view text);
void SetText(HWND window, std::string_view bytes);
std::string GetText(HWND window);
std::wstring GetTextW(HWND window);

// While WaitCursorDepth() > 0, shows the hourglass and answers true: the caller then answers
// WM_SETCURSOR with TRUE, so that no control puts its own cursor back.
bool ShowWaitCursor();

// Centres the window on the screen: each offset is (screen - window) / 2, truncated.
void CentreOnScreen(HWND window);

// Converts pixels at a design resolution into this screen's pixels.
int ScalePixels(int pixels, int designDpi);
// The dots per inch the window is shown at: GetDpiForWindow where the system has it, else the
// window's device context. In a host that is not dpi-aware this is 96 (the system scales the
// whole window), so nothing is scaled twice; the plug-in never sets the process's awareness.
UINT WindowDpi(HWND window);

// A text of the plug-in's string table (ui/StringIds.h) in the language the system picks for
// this thread's user: Russian or English. Empty when the plug-in has none under that ID.
std::wstring LoadText(unsigned id);

// The system's text for an error code (GetLastError), without its line end.
std::wstring SystemMessage(DWORD error);

// A window of ours could not be made; what() says which and why.
class EWindowFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws EWindowFailure: what, and the reason the system gives in GetLastError.
[[noreturn]] void ThrowWindowFailure(const std::string& what);

// Tells the user in a message box that a command could not open its window, and why.
void ShowWindowFailure(const std::string& command, const std::exception& failure);

// A modal message loop of ours. It runs until Close, until a window procedure of this thread
// fails (the failure is rethrown by Run once the loop has ended) or until WM_QUIT, which it
// posts again for the host's own loop and answers as IDCANCEL.
class TModalLoop {
public:
    // translate: sees each message first and answers true when it has dispatched it.
    // dispatched: after each message that translate left to the loop.
    using TTranslate = std::function<bool(const MSG&)>;
    using TDispatched = std::function<void(const MSG&)>;

    // Runs until the loop ends; finish runs before a failure is rethrown or the result is
    // given, so that the window can be taken down first.
    INT_PTR Run(const TTranslate& translate, const TDispatched& dispatched,
                const std::function<void()>& finish);
    void Close(INT_PTR result);
    bool Running() const { return FRunning; }

private:
    bool FRunning = false;
    bool FDone = false;
    INT_PTR FResult = IDCANCEL;
};

// A modal dialog on a DIALOGEX template of the DLL. The caller fills plain fields, calls
// ShowModal, reads them back. The owner is disabled while the dialog runs and enabled again
// before the dialog goes, so that the focus returns to it; an exception raised in a handler
// closes the dialog and leaves ShowModal.
class TModalDialog {
public:
    explicit TModalDialog(int templateId) : FTemplateId(templateId) {}
    virtual ~TModalDialog();
    TModalDialog(const TModalDialog&) = delete;
    TModalDialog& operator=(const TModalDialog&) = delete;

    // IDOK, IDCANCEL or the id given to Close.
    INT_PTR ShowModal();

    HWND Handle() const { return FHandle; }
    HWND Item(int id) const { return GetDlgItem(FHandle, id); }

protected:
    // After the controls exist and the dialog is centred at its template's size, before it is
    // shown.
    virtual void OnInit() {}
    // A command from a control or a menu; true when handled. IDOK and IDCANCEL close by default.
    virtual bool OnCommand(int id, int code, HWND control);
    // Any other message; set handled to answer it with the result.
    virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    // A key pressed in the dialog, before the dialog manager moves the focus with it; true
    // when taken.
    virtual bool OnDialogKey(const MSG&) { return false; }

    void Close(INT_PTR result);
    // A child dialog (DS_CONTROL | WS_CHILD template) inside this one, such as a page: its
    // commands and notifications come to this dialog's OnCommand and OnMessage.
    HWND CreateChildPage(int templateId);
    bool IsChecked(int id) const { return IsDlgButtonChecked(FHandle, id) == BST_CHECKED; }
    void SetChecked(int id, bool checked) {
        CheckDlgButton(FHandle, id, checked ? BST_CHECKED : BST_UNCHECKED);
    }
    void EnableItem(int id, bool enabled) { EnableWindow(Item(id), enabled ? TRUE : FALSE); }

private:
    INT_PTR DialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR PageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    int FTemplateId;
    HWND FHandle = nullptr;
    TModalLoop FLoop;
};

} // namespace vorn::ui
