#include "ui/Dialog_win.h"

#include "platform/CursorUtils.h"
#include "platform/ModuleInfo_win.h"
#include "platform/OwnedHandles_win.h"
#include "ui/Controls_win.h"
#include "ui/DialogIds.h"
#include "ui/EditorText.h"
#include "ui/StringIds.h"
#include "ui/WindowProc_win.h"

#include <commctrl.h>

#include <stdexcept>
#include <vector>

namespace vorn::ui {

namespace {

// Created at the first window; INVALID_HANDLE_VALUE when the system cannot make it.
HANDLE VisualStyles = INVALID_HANDLE_VALUE;
// Set before the attempt, so a failed creation is remembered too and is not repeated for each
// window.
bool VisualStylesTried = false;
// Cleared again by ShutdownDialogLayer, so a later session registers the classes anew.
bool ClassesRegistered = false;

// Our running modal dialogs, innermost last: a dialog opened from a dialog belongs to it.
std::vector<HWND> ModalDialogs;

// Until SetShellValues runs, the owner is null and new windows have no owner unless a dialog is
// running.
TShellValues Shell;

HANDLE VisualStylesContext() {
    if (!VisualStylesTried) {
        VisualStylesTried = true;
        const HMODULE module = platform::OwnModule();
        const std::wstring path = platform::ModuleFileName(module);
        if (!path.empty()) {
            ACTCTXW context = {};
            context.cbSize = sizeof context;
            // Both flags are needed: they tell the system that hModule and lpResourceName are
            // filled in, so the manifest is read from this module's resources.
            context.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
            context.lpSource = path.c_str();
            context.hModule = module;
            context.lpResourceName = MAKEINTRESOURCEW(IDR_VORN_MANIFEST);
            VisualStyles = CreateActCtxW(&context);
        }
    }
    return VisualStyles;
}

} // namespace

TActivationScope::TActivationScope() {
    const HANDLE context = VisualStylesContext();
    // When there is no context, or activation fails, FActive stays false and the destructor has
    // nothing to undo.
    if (context != INVALID_HANDLE_VALUE)
        FActive = ActivateActCtx(context, &FCookie) != FALSE;
}

// Activations form a per-thread stack, so scopes must end in reverse order on the thread that
// began them; local variables give that order.
TActivationScope::~TActivationScope() {
    if (FActive)
        DeactivateActCtx(0, FCookie);
}

void EnsureControlClasses() {
    if (ClassesRegistered)
        return;
    // The context must be active here, or the common controls would be initialised from whatever
    // version the host's manifest selects.
    TActivationScope scope;
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC =
        ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES;
    InitCommonControlsEx(&controls);
    RegisterOwnControls();
    // Set last: if registering our controls throws, the next call starts over.
    ClassesRegistered = true;
}

bool RegisterModuleClass(const WNDCLASSEXW& wc) {
    // Fails while windows of the class exist, which are ours.
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void ShutdownDialogLayer() {
    if (ClassesRegistered)
        UnregisterOwnControls();
    ClassesRegistered = false;
    // The visual-styles context stays for the module's life: a context released here and made
    // anew for the next session left that session's dialogs deaf to some keys under Wine, and it
    // cannot be released at the unload, under the loader lock. The system frees it at exit.
}

void SetShellValues(TShellValues values) {
    Shell = std::move(values);
}

const TShellValues& ShellValues() {
    return Shell;
}

// If dialog A has opened dialog B, the stack is {A, B} and B owns the next window; once B ends, A
// does. With an empty stack it is the shell's window.
HWND NewWindowOwner() {
    return ModalDialogs.empty() ? Shell.Owner : ModalDialogs.back();
}

TOwnerScope::TOwnerScope(HWND window) {
    ModalDialogs.push_back(window);
}

// Removes the last entry without checking which it is, so dialogs opened inside the scope must
// have ended first.
TOwnerScope::~TOwnerScope() {
    ModalDialogs.pop_back();
}

TDisabledOwner::TDisabledOwner(HWND owner) {
    // An owner that is already disabled is not recorded, so this object does not enable a window
    // that someone else disabled.
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        FOwner = owner;
    }
}

TDisabledOwner::~TDisabledOwner() {
    Restore();
}

// Clearing FOwner makes a second call do nothing, so the destructor may follow an early Restore.
void TDisabledOwner::Restore() {
    if (FOwner)
        EnableWindow(FOwner, TRUE);
    FOwner = nullptr;
}

std::wstring LoadText(unsigned id) {
    const wchar_t* text = nullptr;
    // With no buffer the system hands out the resource's own text, of any length.
    const int length = LoadStringW(platform::OwnModule(), id, reinterpret_cast<wchar_t*>(&text), 0);
    // The text points into the resource and has no terminating null, so the length returned must
    // bound the copy.
    return length > 0 && text ? std::wstring(text, static_cast<std::size_t>(length))
                              : std::wstring();
}

std::wstring ToWide(std::string_view bytes) {
    // The units are copied one for one here, and FromWide reinterprets them in place; both need
    // wchar_t to be 16 bits wide, as it is on Windows.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    const std::u16string text = EditorTextFromBytes(bytes);
    return {text.begin(), text.end()};
}

std::string FromWide(std::wstring_view text) {
    return BytesFromEditorText({reinterpret_cast<const char16_t*>(text.data()), text.size()});
}

void SetText(HWND window, std::string_view bytes) {
    SetWindowTextW(window, ToWide(bytes).c_str());
}

std::wstring GetTextW(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return {};
    // The extra unit is for the terminator GetWindowTextW writes. For "abc" the length is 3, the
    // buffer 4, and the result is cut back to the 3 copied. The reported length may exceed the
    // real one, hence the second resize.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

std::string GetText(HWND window) {
    return FromWide(GetTextW(window));
}

bool ShowWaitCursor() {
    if (WaitCursorDepth() <= 0)
        return false;
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    return true;
}

// Measures against the primary screen: a 400 by 300 window on 1920 by 1080 goes to (760, 390). A
// window larger than the screen gets negative offsets.
void CentreOnScreen(HWND window) {
    RECT box = {};
    GetWindowRect(window, &box);
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// MulDiv rounds to the nearest pixel: 10 pixels designed at 96 dpi become 15 at 144. Without a
// screen DC the design value is used for both, so the pixels come back unchanged. designDpi must
// not be zero.
int ScalePixels(int pixels, int designDpi) {
    const TWindowDC screen(nullptr);
    const int dpi = screen.DC() ? GetDeviceCaps(screen.DC(), LOGPIXELSY) : designDpi;
    return MulDiv(pixels, dpi, designDpi);
}

UINT WindowDpi(HWND window) {
    using TGetDpiForWindow = UINT(WINAPI*)(HWND);
    // Windows 10 1607 and later; looked up, since the DLL must load on older systems too.
    static const auto getDpiForWindow =
        reinterpret_cast<TGetDpiForWindow>(reinterpret_cast<void (*)()>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow && window)
        if (const UINT dpi = getDpiForWindow(window))
            return dpi;
    const TWindowDC dc(window);
    const int dpi = dc.DC() ? GetDeviceCaps(dc.DC(), LOGPIXELSY) : 0;
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

std::wstring SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message =
        text ? text : LoadText(IDS_UNKNOWN_ERROR) + L" " + std::to_wstring(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.pop_back();
    return message;
}

void ThrowWindowFailure(const std::string& what) {
    // Read first, because the calls that build the message below may overwrite the thread's last
    // error.
    const DWORD error = GetLastError();
    // A window refused by a hook or by its own procedure leaves no error code.
    const std::string reason =
        error ? FromWide(SystemMessage(error)) : FromWide(LoadText(IDS_SYSTEM_REFUSED));
    throw EWindowFailure(what + ": " + reason);
}

void ShowWindowFailure(const std::string& command, const std::exception& failure) {
    const std::wstring text = ToWide(command + "\n\n" + failure.what());
    TActivationScope scope;
    MessageBoxW(NewWindowOwner(), text.c_str(), LoadText(IDS_PRODUCT).c_str(),
                MB_OK | MB_ICONERROR);
}

// Handles one message per pass and tests for Close or a recorded failure between passes, so the
// current handler finishes first. A message that translate takes skips both the dispatch and the
// dispatched callback.
INT_PTR TModalLoop::Run(const TTranslate& translate, const TDispatched& dispatched,
                        const std::function<void()>& finish) {
    // A Close before the loop (while the window was made) ends it at once.
    FRunning = true;
    TFailureScope failures;
    bool quit = false;
    WPARAM quitCode = 0;
    MSG message = {};
    std::exception_ptr thrown;
    try {
        while (!FDone && !failures.Failed()) {
            const BOOL got = GetMessageW(&message, nullptr, 0, 0);
            if (got == 0) {
                quit = true;
                quitCode = message.wParam;
                break;
            }
            // GetMessageW reports its own failure as -1; the loop ends with FResult, which is
            // IDCANCEL unless Close set another.
            if (got == -1)
                break;
            if (translate && translate(message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
            if (dispatched)
                dispatched(message);
        }
    } catch (...) {
        thrown = std::current_exception(); // from translate or dispatched
    }
    // The result is saved before the fields are reset, which readies the object for another Run.
    // The exception is held until finish has taken the window down; one from a callback takes
    // precedence over a recorded failure.
    const INT_PTR result = quit ? IDCANCEL : FResult;
    FRunning = false;
    FDone = false;
    FResult = IDCANCEL;
    if (finish)
        finish();
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode)); // for the host's own loop
    if (thrown)
        std::rethrow_exception(thrown);
    failures.RethrowIfFailed();
    return result;
}

void TModalLoop::Close(INT_PTR result) {
    FResult = result;
    FDone = true;
    // A close from a message sent by another thread must still wake the loop.
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

TModalDialog::~TModalDialog() {
    if (FHandle)
        DestroyWindow(FHandle);
}

INT_PTR TModalDialog::ShowModal() {
    EnsureControlClasses();
    // Taken before this dialog joins the stack, otherwise it would be named as its own owner.
    const HWND owner = NewWindowOwner();
    {
        TFailureScope failures;
        TActivationScope scope;
        CreateDialogParamW(platform::OwnModule(), MAKEINTRESOURCEW(FTemplateId), owner,
                           DialogThunk<TModalDialog, &TModalDialog::DialogMessage>,
                           reinterpret_cast<LPARAM>(this));
        // An OnInit that throws can leave a window behind; it is destroyed here, before the
        // failure leaves ShowModal.
        if (failures.Failed() && FHandle) {
            DestroyWindow(FHandle);
            FHandle = nullptr;
        }
        failures.RethrowIfFailed();
    }
    if (!FHandle)
        ThrowWindowFailure("Cannot create dialog " + std::to_string(FTemplateId));
    ModalDialogs.push_back(FHandle);
    TDisabledOwner disabledOwner(owner);
    ShowWindow(FHandle, SW_SHOW);
    SetForegroundWindow(FHandle);
    const auto translate = [this](const MSG& message) {
        // IsChild also matches deeper descendants, so keys pressed in a page's controls count. Alt
        // combinations arrive as WM_SYSKEYDOWN and do not reach OnDialogKey.
        const bool key = message.message == WM_KEYDOWN &&
                         (message.hwnd == FHandle || IsChild(FHandle, message.hwnd));
        if (key && OnDialogKey(message))
            return true;
        return IsDialogMessageW(FHandle, const_cast<MSG*>(&message)) != FALSE;
    };
    return FLoop.Run(translate, nullptr, [&] {
        disabledOwner.Restore();
        ModalDialogs.pop_back();
        DestroyWindow(FHandle);
        FHandle = nullptr;
    });
}

// An override that wants the default closing must call this for the ids it does not handle. Close
// only marks the loop as done; the window lives until the current message has returned.
bool TModalDialog::OnCommand(int id, int code, HWND control) {
    if ((id == IDOK || id == IDCANCEL) && code == BN_CLICKED) {
        // Enter with a disabled default button does nothing.
        if (control && !IsWindowEnabled(control))
            return true;
        Close(id);
        return true;
    }
    return false;
}

INT_PTR TModalDialog::OnMessage(UINT, WPARAM, LPARAM, bool&) {
    return FALSE;
}

void TModalDialog::Close(INT_PTR result) {
    FLoop.Close(result);
}

// Needs FHandle, so call it from OnInit onwards. The page is a child window and is destroyed with
// the dialog.
HWND TModalDialog::CreateChildPage(int templateId) {
    const HWND page = CreateDialogParamW(
        platform::OwnModule(), MAKEINTRESOURCEW(templateId), FHandle,
        DialogThunk<TModalDialog, &TModalDialog::PageMessage>, reinterpret_cast<LPARAM>(this));
    if (!page)
        throw std::runtime_error("Cannot create dialog page " + std::to_string(templateId));
    // A page on a page control takes the control's themed background, its controls too. The
    // theme library is loaded, not linked: without it (no visual styles) pages stay plain.
    using TEnableTexture = HRESULT(WINAPI*)(HWND, DWORD);
    // Looked up once, at the first page, and kept, including a null result; the library stays
    // loaded so that the pointer remains valid.
    static const auto enableTexture = [] {
        const HMODULE themes = LoadLibraryW(L"uxtheme.dll");
        return themes ? reinterpret_cast<TEnableTexture>(reinterpret_cast<void*>(
                            GetProcAddress(themes, "EnableThemeDialogTexture")))
                      : nullptr;
    }();
    constexpr DWORD kEnableTabTexture = 6; // ETDT_ENABLE | ETDT_USETABTEXTURE
    if (enableTexture)
        enableTexture(page, kEnableTabTexture);
    return page;
}

INT_PTR TModalDialog::DialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Stored before Dispatch, because centring and OnInit already work on FHandle.
    if (message == WM_INITDIALOG)
        FHandle = window;
    return Dispatch(message, wParam, lParam);
}

// Forwards just these four messages. The page's own WM_INITDIALOG gets FALSE and so does not run
// OnInit a second time.
INT_PTR TModalDialog::PageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_SETCURSOR: {
        const INT_PTR result = Dispatch(message, wParam, lParam);
        // The dialog's answer to a notification is in its own window's result slot.
        if (message == WM_NOTIFY || message == WM_SETCURSOR)
            SetWindowLongPtrW(page, DWLP_MSGRESULT, GetWindowLongPtrW(FHandle, DWLP_MSGRESULT));
        return result;
    }
    default:
        return FALSE;
    }
}

INT_PTR TModalDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // At the template's size: a dialog that then changes its size keeps that place.
        CentreOnScreen(FHandle);
        OnInit();
        return TRUE;
    case WM_SETCURSOR:
        if (ShowWaitCursor()) {
            // A dialog procedure's return value only says that the message was handled; the answer
            // itself goes into this slot. For a page, PageMessage then copies it to the page's
            // window.
            SetWindowLongPtrW(FHandle, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        break;
    case WM_COMMAND:
        if (OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)))
            return TRUE;
        break;
    default:
        break;
    }
    // Commands that OnCommand declines come here as well. A result counts only if the handler sets
    // handled; otherwise FALSE leaves the message to the dialog manager.
    bool handled = false;
    const INT_PTR result = OnMessage(message, wParam, lParam, handled);
    return handled ? result : FALSE;
}

} // namespace vorn::ui
