#include "ui/MainDialog_win.h"

#include "mime/CursorUtils.h"
#include "plugin/PluginInit.h"
#include "plugin/WinUtils.h"
#include "settings/PluginDef.h"
#include "ui/About_win.h"
#include "ui/AnalyzeInfo_win.h"
#include "ui/Controls_win.h"
#include "ui/Dialog_win.h"
#include "ui/EditorText.h"
#include "ui/MainDialog.h"
#include "ui/MainDialogRes.h"
#include "ui/Options_win.h"
#include "ui/ToolDock_win.h"
#include "ui/WindowProc_win.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn {

namespace {

constexpr wchar_t kWindowClass[] = L"TfrmMainDialog";
constexpr wchar_t kCaption[] = L"Vorn plug-in for Tessel";
constexpr int kDesignWidth = 706;
constexpr int kDesignHeight = 487;
const std::vector<int> kStatusPanels = {50, 60};
constexpr int kPictureSize = 16;
// The help pages' addresses come from the build (ui/CMakeLists.txt).
constexpr char kHomePage[] = VORN_HOME_PAGE;
constexpr char kHelpPage[] = VORN_HELP_PAGE;
constexpr char kFaqPage[] = VORN_FAQ_PAGE;

struct TMenuHint {
    int Id;
    const wchar_t* Hint;
};

const TMenuHint kMenuHints[] = {
    {IDM_FILE_SAVEEXIT, L"Save and exit to Tessel"},
    {IDM_FILE_DISCARD, L"Discard and exit to Tessel"},
    {IDM_FILE_LOAD, L"Load from file"},
    {IDM_FILE_SAVETO, L"Save to file"},
    {IDM_EDIT_CUT, L"Cut selection to clipboard"},
    {IDM_EDIT_COPY, L"Copy selection to clipboard"},
    {IDM_EDIT_PASTE, L"Paste from clipboard"},
    {IDM_EDIT_SELECTALL, L"Select all text"},
    {IDM_EDIT_VORN, L"Convert text to Vorn-R"},
    {IDM_EDIT_1251, L"Convert text to Windows-1251"},
    {IDM_EDIT_TRANSLIT, L"Convert text to Transliteration (Volapyuk)"},
    {IDM_VIEW_TOOLBAR, L"Show / hide toolbar"},
    {IDM_VIEW_STATUSBAR, L"Show / hide status bar"},
    {IDM_VIEW_WORDWRAP, L"Toggle word wrap"},
    {IDM_VIEW_VORN, L"View text as Vorn-R"},
    {IDM_VIEW_1251, L"View text as Windows-1251 (raw message - no translation)"},
    {IDM_TOOLS_DECODE1522, L"Decode RFC1522 headers (header extensions for non-ASCII text) "},
    {IDM_TOOLS_QPDECODE, L"Decode quoted-printable coded message"},
    {IDM_TOOLS_DECODEUTF8, L"Decode UTF-8 encoded text"},
    {IDM_TOOLS_RECOVER, L"Perform statistical analyzing of text encoding"},
    {IDM_TOOLS_OPTIONS, L"Plug-in configuration"},
    {IDM_HELP_ABOUT, L"About Vorn plug-in"},
};

// The toolbar, left to right; each button sends its menu item's command.
struct TButtonDef {
    int Command;
    int Picture;
    BYTE Style;
    BYTE State;
    const wchar_t* Hint; // null: built from the home page's address
    bool SeparatorAfter;
};

const TButtonDef kButtons[] = {
    {IDM_FILE_SAVEEXIT, 0, BTNS_BUTTON, TBSTATE_ENABLED, L"save & exit|Save and exit to Tessel",
     false},
    {IDM_FILE_DISCARD, 1, BTNS_BUTTON, TBSTATE_ENABLED,
     L"discard & exit|Discard and exit to Tessel", true},
    {IDM_EDIT_COPY, 2, BTNS_BUTTON, 0, L"copy|Copy selection to clipboard", false},
    {IDM_EDIT_CUT, 3, BTNS_BUTTON, 0, L"cut|Cut selection to clipboard", false},
    {IDM_EDIT_PASTE, 4, BTNS_BUTTON, 0, L"paste|Paste from clipboard", true},
    {IDM_VIEW_WORDWRAP, 5, BTNS_CHECK, TBSTATE_ENABLED | TBSTATE_CHECKED,
     L"word wrap|Toggle word wrap", true},
    {IDM_VIEW_VORN, 6, BTNS_CHECKGROUP, TBSTATE_ENABLED | TBSTATE_CHECKED,
     L"as koi8-r|View text as Vorn-R", false},
    {IDM_VIEW_1251, 7, BTNS_CHECKGROUP, TBSTATE_ENABLED,
     L"as win-1251|View text as Windows-1251 (raw message - no translation)", true},
    {IDM_TOOLS_DECODEUTF8, 8, BTNS_CHECKGROUP, TBSTATE_ENABLED, L"UTF-8|Decode UTF-8 encoded text",
     true},
    {IDM_TOOLS_OPTIONS, 9, BTNS_BUTTON, TBSTATE_ENABLED, L"options|Plug-in configuration", true},
    {IDM_HELP_HOMEPAGE, 10, BTNS_BUTTON, TBSTATE_ENABLED, nullptr, false},
    {IDM_HELP_ABOUT, 11, BTNS_BUTTON, TBSTATE_ENABLED, L"about|About Vorn plug-in", false},
};

bool IsEditMenuCommand(int id) {
    return id >= IDM_EDIT_CUT && id <= IDM_EDIT_TRANSLIT;
}

std::wstring Widen(const char* utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(n, 1)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), n);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

// A page given relative to the module lives beside it (the build installs docs/help there).
std::wstring PageAddress(const char* configured) {
    std::wstring address = Widen(configured);
    const bool absolute = address.find(L"://") != std::wstring::npos ||
                          (address.size() > 1 && address[1] == L':') ||
                          address.rfind(L"\\\\", 0) == 0;
    if (absolute)
        return address;
    std::wstring module(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(PluginModule(), module.data(), static_cast<DWORD>(module.size()));
        if (n < module.size()) {
            module.resize(n);
            break;
        }
        module.resize(module.size() * 2);
    }
    module.erase(module.find_last_of(L"\\/") + 1);
    std::replace(address.begin(), address.end(), L'/', L'\\');
    return module + address;
}

// A failed file command: the system's message, shown in the standard error box.
class EFileError : public std::runtime_error {
public:
    EFileError(const std::wstring& what, const std::wstring& path, DWORD error)
        : std::runtime_error("file error"),
          Message(what + L" \"" + path + L"\". " + ui::SystemMessage(error)) {}
    std::wstring Message;
};

std::string ReadFileBytes(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw EFileError(L"Cannot open file", path, GetLastError());
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            const DWORD error = GetLastError();
            CloseHandle(file);
            throw EFileError(L"Cannot read file", path, error);
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    return bytes;
}

// The message files' writer takes the path in the system's code page.
std::string AnsiPath(const std::wstring& path) {
    BOOL lossy = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, nullptr, 0,
                                      nullptr, &lossy);
    std::string narrow(static_cast<std::size_t>(std::max(n, 1)), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, narrow.data(), n, nullptr,
                        &lossy);
    if (lossy)
        throw EFileError(L"Cannot create file", path, ERROR_INVALID_NAME);
    narrow.resize(std::strlen(narrow.c_str()));
    return narrow;
}

class TfrmMainDialog {
public:
    TfrmMainDialog();
    ~TfrmMainDialog();
    TfrmMainDialog(const TfrmMainDialog&) = delete;
    TfrmMainDialog& operator=(const TfrmMainDialog&) = delete;

    HWND Handle() const { return FHandle; }
    void LoadMessage(const TLines& lines);
    void StoreMessage(TLines& lines);
    void ApplyWindowSettings();
    int ShowModal();

private:
    LRESULT WindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    void CreateEditor(bool wrap);
    void CreateToolbar();
    void Relayout();
    void StatusBarResize();
    void DisplayHint(std::wstring_view hint);
    std::wstring HintOf(int command) const;

    // The editor and E: E is taken from the editor only when the user changed it.
    void PullText();
    void PushText();
    template <typename TTool> void WithText(TTool tool);

    void SetView(bool koiView);
    void UpdateViewStates();
    void UpdateEditMenu();
    void ViewMenuStates();
    void SetWordWrap(bool wrap);
    void ApplyEditorLook();
    bool TranslateShortcut(const MSG& msg);
    void ClickItem(int id);
    void Execute(int id);
    void LoadFromFile();
    void SaveToFile();
    void OpenWebPage(const std::wstring& address);
    bool ItemEnabled(int id) const;
    void CheckItem(int id, bool checked);
    void EnableItem(int id, bool enabled);
    void Release();

    HWND FHandle = nullptr;
    HWND memEditor = nullptr;
    HWND StatusBar = nullptr;
    std::unique_ptr<ui::TToolDock> Dock;
    HMENU MainMenu = nullptr;
    std::vector<ACCEL> FShortcuts;
    HIMAGELIST FPictures = nullptr;
    HFONT FFont = nullptr;
    HBRUSH FBackBrush = nullptr;
    COLORREF FTextColor = 0;
    COLORREF FBackColor = 0;
    bool FWordWrap = true;
    bool FStatusVisible = true;
    bool FShownBefore = false;
    bool FTextPending = false;
    ui::TModalLoop FLoop;
    TMainDialogText FText;
    std::wstring FHomePage, FHelpPage, FFaqPage, FHomeHint;
    std::wstring FTipText;
};

std::unique_ptr<TfrmMainDialog> gMainDialog;

TfrmMainDialog::TfrmMainDialog()
    : FHomePage(PageAddress(kHomePage)), FHelpPage(PageAddress(kHelpPage)),
      FFaqPage(PageAddress(kFaqPage)), FHomeHint(L"home|" + FHomePage) {
    const HINSTANCE instance = PluginModule();
    ui::EnsureControlClasses();
    ui::TActivationScope scope;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExW(instance, kWindowClass, &wc)) {
        wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ui::WindowThunk<TfrmMainDialog, &TfrmMainDialog::WindowMessage>;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.hIcon = ApplicationIcon();
        wc.lpszClassName = kWindowClass;
        if (!RegisterClassExW(&wc))
            ui::ThrowWindowFailure("Cannot register the translator window's class");
    }
    MainMenu = LoadMenuW(instance, MAKEINTRESOURCEW(IDR_MAINDIALOG_MENU));
    if (HACCEL table = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_MAINDIALOG_ACCEL))) {
        FShortcuts.resize(static_cast<std::size_t>(CopyAcceleratorTableW(table, nullptr, 0)));
        CopyAcceleratorTableW(table, FShortcuts.data(), static_cast<int>(FShortcuts.size()));
        DestroyAcceleratorTable(table);
    }
    // A window left behind by a failure here would point at an object that is gone.
    try {
        {
            ui::TFailureScope failures;
            CreateWindowExW(0, kWindowClass, kCaption, WS_OVERLAPPEDWINDOW & ~WS_MINIMIZEBOX,
                            CW_USEDEFAULT, CW_USEDEFAULT, kDesignWidth, kDesignHeight,
                            ui::NewWindowOwner(), MainMenu, instance, this);
            // A window that failed while it was made is gone again.
            if (FHandle && !IsWindow(FHandle))
                FHandle = nullptr;
            failures.RethrowIfFailed();
        }
        if (!FHandle)
            ui::ThrowWindowFailure("Cannot create the translator window");
        StatusBar = CreateWindowExW(
            0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
            FHandle, reinterpret_cast<HMENU>(IDC_MAINDIALOG_STATUSBAR), instance, nullptr);
        CreateToolbar();
        CreateEditor(FWordWrap);
        Relayout();
    } catch (...) {
        Release();
        throw;
    }
}

TfrmMainDialog::~TfrmMainDialog() {
    Release();
}

void TfrmMainDialog::Release() {
    Dock.reset();
    if (FHandle && IsWindow(FHandle))
        DestroyWindow(FHandle);
    else if (!FHandle && MainMenu)
        DestroyMenu(MainMenu); // never given to a window
    FHandle = nullptr;
    MainMenu = nullptr;
    if (FPictures)
        ImageList_Destroy(FPictures);
    FPictures = nullptr;
    if (FFont)
        DeleteObject(FFont);
    FFont = nullptr;
    if (FBackBrush)
        DeleteObject(FBackBrush);
    FBackBrush = nullptr;
    UnregisterClassW(kWindowClass, PluginModule());
}

void TfrmMainDialog::CreateToolbar() {
    const HINSTANCE instance = PluginModule();
    ui::TActivationScope scope;
    Dock = std::make_unique<ui::TToolDock>(FHandle, instance, IDC_MAINDIALOG_TOOLBAR,
                                           TBSTYLE_FLAT | TBSTYLE_TOOLTIPS, [this] { Relayout(); });
    const HWND toolbar = Dock->Toolbar();
    FPictures = ImageList_Create(kPictureSize, kPictureSize, ILC_COLOR24 | ILC_MASK, 12, 0);
    if (HBITMAP strip =
            static_cast<HBITMAP>(LoadImageW(instance, MAKEINTRESOURCEW(IDB_MAINDIALOG_TOOLBAR),
                                            IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))) {
        ImageList_AddMasked(FPictures, strip, RGB(0xFF, 0x00, 0xFF));
        DeleteObject(strip);
    }
    SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(FPictures));
    std::vector<TBBUTTON> buttons;
    for (const TButtonDef& def : kButtons) {
        TBBUTTON b = {};
        b.iBitmap = def.Picture;
        b.idCommand = def.Command;
        b.fsState = def.State;
        b.fsStyle = def.Style;
        buttons.push_back(b);
        if (def.SeparatorAfter) {
            TBBUTTON sep = {};
            sep.fsStyle = BTNS_SEP;
            buttons.push_back(sep);
        }
    }
    SendMessageW(toolbar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    Dock->Refresh();
}

void TfrmMainDialog::CreateEditor(bool wrap) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                  ES_NOHIDESEL | ES_WANTRETURN;
    if (!wrap)
        style |= WS_HSCROLL | ES_AUTOHSCROLL;
    ui::TActivationScope scope;
    // On failure the editor in place keeps the user's text.
    const HWND editor =
        CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", nullptr, style, 0, 0, 10, 10, FHandle,
                        reinterpret_cast<HMENU>(IDC_MAINDIALOG_EDITOR), PluginModule(), nullptr);
    if (!editor)
        throw std::runtime_error("Cannot create the editor");
    memEditor = editor;
    // Texts of tens of megabytes: no limit below what the control can hold.
    SendMessageW(memEditor, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    if (FFont)
        SendMessageW(memEditor, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
    FWordWrap = wrap;
}

void TfrmMainDialog::SetWordWrap(bool wrap) {
    if (wrap == FWordWrap && memEditor)
        return;
    // An edit control cannot change its wrapping: a new one takes over the text, the
    // selection, the scroll position and the modified flag.
    const std::wstring text = ui::GetTextW(memEditor);
    DWORD selStart = 0, selEnd = 0;
    SendMessageW(memEditor, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
                 reinterpret_cast<LPARAM>(&selEnd));
    const auto firstLine = SendMessageW(memEditor, EM_GETFIRSTVISIBLELINE, 0, 0);
    const auto firstChar = SendMessageW(memEditor, EM_LINEINDEX, static_cast<WPARAM>(firstLine), 0);
    const bool modified = SendMessageW(memEditor, EM_GETMODIFY, 0, 0) != 0;
    const bool focused = GetFocus() == memEditor;
    HWND old = memEditor;
    CreateEditor(wrap);
    DestroyWindow(old);
    SetWindowTextW(memEditor, text.c_str());
    SendMessageW(memEditor, EM_SETSEL, selStart, static_cast<LPARAM>(selEnd));
    const auto line = SendMessageW(memEditor, EM_LINEFROMCHAR, static_cast<WPARAM>(firstChar), 0);
    SendMessageW(memEditor, EM_LINESCROLL, 0, line);
    SendMessageW(memEditor, EM_SETMODIFY, modified ? TRUE : FALSE, 0);
    Relayout();
    if (focused)
        SetFocus(memEditor);
}

void TfrmMainDialog::Relayout() {
    if (!FHandle || !memEditor)
        return;
    RECT client;
    GetClientRect(FHandle, &client);
    ShowWindow(StatusBar, FStatusVisible ? SW_SHOWNA : SW_HIDE);
    if (FStatusVisible) {
        SendMessageW(StatusBar, WM_SIZE, 0, 0);
        RECT bar;
        GetWindowRect(StatusBar, &bar);
        client.bottom -= bar.bottom - bar.top;
        StatusBarResize();
    }
    client = Dock->Layout(client);
    MoveWindow(memEditor, client.left, client.top, std::max<LONG>(client.right - client.left, 0),
               std::max<LONG>(client.bottom - client.top, 0), TRUE);
}

void TfrmMainDialog::StatusBarResize() {
    RECT bar;
    GetClientRect(StatusBar, &bar);
    const std::vector<int> widths = StatusPanelWidths(bar.right - bar.left, kStatusPanels);
    std::vector<int> rights;
    int right = 0;
    for (int w : widths)
        rights.push_back(right += w);
    SendMessageW(StatusBar, SB_SETPARTS, rights.size(), reinterpret_cast<LPARAM>(rights.data()));
}

void TfrmMainDialog::DisplayHint(std::wstring_view hint) {
    const std::wstring text(LongHint(hint));
    SendMessageW(StatusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring TfrmMainDialog::HintOf(int command) const {
    switch (command) {
    case IDM_HELP_HOMEPAGE:
        return FHomePage;
    case IDM_HELP_WEBHELP:
        return FHelpPage;
    case IDM_HELP_FAQ:
        return FFaqPage;
    default:
        break;
    }
    for (const TMenuHint& h : kMenuHints)
        if (h.Id == command)
            return h.Hint;
    return {};
}

void TfrmMainDialog::PullText() {
    if (!SendMessageW(memEditor, EM_GETMODIFY, 0, 0))
        return;
    const std::wstring text = ui::GetTextW(memEditor);
    FText.SetText(BytesFromEditorText(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size())));
    SendMessageW(memEditor, EM_SETMODIFY, FALSE, 0);
}

void TfrmMainDialog::PushText() {
    // The editor lays a long text out anew: the hourglass meanwhile.
    TWaitCursor wait;
    const std::u16string text = EditorTextFromBytes(FText.Text());
    SetWindowTextW(memEditor, reinterpret_cast<const wchar_t*>(text.c_str()));
    SendMessageW(memEditor, EM_SETMODIFY, FALSE, 0);
}

template <typename TTool> void TfrmMainDialog::WithText(TTool tool) {
    PullText();
    const std::string before = FText.Text();
    tool();
    if (FText.Text() != before)
        PushText();
    UpdateViewStates();
}

void TfrmMainDialog::SetView(bool koiView) {
    WithText([&] { FText.SetView(koiView); });
}

void TfrmMainDialog::UpdateViewStates() {
    const TViewStates s = FText.ViewStates();
    CheckMenuRadioItem(MainMenu, IDM_VIEW_VORN, IDM_VIEW_1251,
                       s.VornChecked ? IDM_VIEW_VORN : IDM_VIEW_1251, MF_BYCOMMAND);
    const HWND toolbar = Dock->Toolbar();
    SendMessageW(toolbar, TB_CHECKBUTTON, IDM_VIEW_VORN, MAKELPARAM(s.VornChecked, 0));
    SendMessageW(toolbar, TB_CHECKBUTTON, IDM_VIEW_1251, MAKELPARAM(s.Win1251Checked, 0));
    SendMessageW(toolbar, TB_CHECKBUTTON, IDM_TOOLS_DECODEUTF8, MAKELPARAM(FALSE, 0));
    EnableItem(IDM_EDIT_VORN, s.ConvertToVornEnabled);
    EnableItem(IDM_EDIT_1251, s.ConvertTo1251Enabled);
}

void TfrmMainDialog::UpdateEditMenu() {
    DWORD selStart = 0, selEnd = 0;
    SendMessageW(memEditor, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
                 reinterpret_cast<LPARAM>(&selEnd));
    std::size_t clipboard = 0;
    if (IsClipboardFormatAvailable(CF_UNICODETEXT) && OpenClipboard(FHandle)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
                clipboard = text[0] ? 1 : 0;
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    const auto length = static_cast<std::size_t>(GetWindowTextLengthW(memEditor));
    const TEditMenuStates s =
        EditMenuStates(selEnd > selStart ? selEnd - selStart : 0, clipboard, length);
    EnableItem(IDM_EDIT_CUT, s.Cut);
    EnableItem(IDM_EDIT_COPY, s.Copy);
    EnableItem(IDM_EDIT_PASTE, s.Paste);
    EnableItem(IDM_EDIT_SELECTALL, s.SelectAll);
    const HWND toolbar = Dock->Toolbar();
    SendMessageW(toolbar, TB_ENABLEBUTTON, IDM_EDIT_CUT, MAKELPARAM(s.Cut, 0));
    SendMessageW(toolbar, TB_ENABLEBUTTON, IDM_EDIT_COPY, MAKELPARAM(s.Copy, 0));
    SendMessageW(toolbar, TB_ENABLEBUTTON, IDM_EDIT_PASTE, MAKELPARAM(s.Paste, 0));
}

void TfrmMainDialog::ViewMenuStates() {
    CheckItem(IDM_VIEW_TOOLBAR, Dock->Visible());
    CheckItem(IDM_VIEW_STATUSBAR, FStatusVisible);
    CheckItem(IDM_VIEW_WORDWRAP, FWordWrap);
}

bool TfrmMainDialog::ItemEnabled(int id) const {
    const UINT state = GetMenuState(MainMenu, static_cast<UINT>(id), MF_BYCOMMAND);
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

void TfrmMainDialog::ApplyEditorLook() {
    const TSystemSettings& settings = *SystemSettings;
    const TFontDesc& font = *settings.Font;
    const LOGFONTW lf = ui::LogFontOf(font);
    HFONT created = CreateFontIndirectW(&lf);
    if (created) {
        SendMessageW(memEditor, WM_SETFONT, reinterpret_cast<WPARAM>(created), TRUE);
        if (FFont)
            DeleteObject(FFont);
        FFont = created;
    }
    FTextColor = ui::ColorToRGB(font.Color);
    FBackColor = ui::ColorToRGB(settings.BackgroundColor);
    if (FBackBrush)
        DeleteObject(FBackBrush);
    FBackBrush = CreateSolidBrush(FBackColor);
    InvalidateRect(memEditor, nullptr, TRUE);
}

void TfrmMainDialog::ApplyWindowSettings() {
    const TSystemSettings& settings = *SystemSettings;
    FStatusVisible = settings.Statusbar;
    Dock->SetVisible(settings.Toolbar);
    SetWordWrap(settings.WordWrap);
    SendMessageW(Dock->Toolbar(), TB_CHECKBUTTON, IDM_VIEW_WORDWRAP, MAKELPARAM(FWordWrap, 0));
    ApplyEditorLook();
    Relayout();
}

void TfrmMainDialog::LoadMessage(const TLines& lines) {
    const TSystemSettings& settings = *SystemSettings;
    FText.LoadMessage(lines, {settings.AnalyzeOnOpen, settings.AutoDecodeRFC1522},
                      ExecuteAnalyzeInfo);
    // The editor takes the text once the window settings are applied (ShowModal): a font set
    // after the text would lay out a long text twice.
    SetWindowTextW(memEditor, L"");
    FTextPending = true;
    UpdateViewStates();
    DisplayHint(L"");
}

void TfrmMainDialog::StoreMessage(TLines& lines) {
    PullText();
    FText.StoreMessage(lines);
}

int TfrmMainDialog::ShowModal() {
    const HWND owner = ui::NewWindowOwner();
    SetWindowLongPtrW(FHandle, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    ui::TDisabledOwner disabledOwner(owner);
    if (FTextPending) {
        PushText();
        FTextPending = false;
    }
    if (!FShownBefore) {
        ui::CentreOnScreen(FHandle);
        FShownBefore = true;
    }
    // Dialogs, message boxes and file dialogs opened meanwhile belong to this window.
    ui::TOwnerScope ownerScope(FHandle);
    ShowWindow(FHandle, SystemSettings->Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    Dock->ShowWithMain(true);
    SetForegroundWindow(FHandle);
    SetFocus(memEditor);
    const auto translate = [this](const MSG& msg) { return TranslateShortcut(msg); };
    const auto dispatched = [this](const MSG& msg) {
        // The clipboard buttons follow the selection, not only the opening of the Edit menu.
        if (msg.hwnd == memEditor && (msg.message == WM_KEYUP || msg.message == WM_LBUTTONUP))
            UpdateEditMenu();
    };
    return static_cast<int>(FLoop.Run(translate, dispatched, [&] {
        disabledOwner.Restore();
        Dock->ShowWithMain(false);
        ShowWindow(FHandle, SW_HIDE);
    }));
}

bool TfrmMainDialog::TranslateShortcut(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    const HWND floating = Dock->FloatingWindow();
    if (msg.hwnd != FHandle && !IsChild(FHandle, msg.hwnd) && msg.hwnd != floating &&
        !IsChild(floating, msg.hwnd))
        return false;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    for (const ACCEL& a : FShortcuts) {
        if (!(a.fVirt & FVIRTKEY) || a.key != msg.wParam || ((a.fVirt & FCONTROL) != 0) != ctrl ||
            ((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FALT) != 0) != alt)
            continue;
        // As the menu does before it acts on a shortcut of the Edit menu.
        if (IsEditMenuCommand(a.cmd))
            UpdateEditMenu();
        ClickItem(a.cmd);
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
        Execute(id);
    } catch (const EFileError& e) {
        MessageBoxW(FHandle, e.Message.c_str(), kCaption, MB_OK | MB_ICONERROR);
    } catch (const std::exception& e) {
        const std::u16string text = EditorTextFromBytes(e.what());
        MessageBoxW(FHandle, reinterpret_cast<const wchar_t*>(text.c_str()), kCaption,
                    MB_OK | MB_ICONERROR);
    }
}

void TfrmMainDialog::Execute(int id) {
    switch (id) {
    case IDM_FILE_SAVEEXIT:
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
    case IDM_EDIT_CUT:
    case IDM_EDIT_COPY:
    case IDM_EDIT_PASTE:
    case IDM_EDIT_SELECTALL: {
        // The editor's own clipboard and selection messages, then the buttons follow.
        const UINT message = id == IDM_EDIT_CUT     ? WM_CUT
                             : id == IDM_EDIT_COPY  ? WM_COPY
                             : id == IDM_EDIT_PASTE ? WM_PASTE
                                                    : EM_SETSEL;
        SendMessageW(memEditor, message, 0, message == EM_SETSEL ? -1 : 0);
        UpdateEditMenu();
        break;
    }
    case IDM_EDIT_VORN:
        WithText([&] { FText.ConvertToVorn(); });
        break;
    case IDM_EDIT_1251:
        WithText([&] { FText.ConvertTo1251(); });
        break;
    case IDM_EDIT_TRANSLIT:
        WithText([&] { FText.Transliterate(); });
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
            SendMessageW(Dock->Toolbar(), TB_CHECKBUTTON, IDM_VIEW_WORDWRAP,
                         MAKELPARAM(FWordWrap, 0));
            throw;
        }
        SendMessageW(Dock->Toolbar(), TB_CHECKBUTTON, IDM_VIEW_WORDWRAP, MAKELPARAM(FWordWrap, 0));
        break;
    }
    case IDM_VIEW_VORN:
        SetView(true);
        break;
    case IDM_VIEW_1251:
        SetView(false);
        break;
    case IDM_TOOLS_DECODE1522:
        WithText([&] { FText.DecodeHeaders(false); });
        break;
    case IDM_TOOLS_QPDECODE:
        WithText([&] { FText.DecodeQuotedPrintable(); });
        break;
    case IDM_TOOLS_DECODEUTF8:
        WithText([&] { FText.DecodeUTF8(); });
        break;
    case IDM_TOOLS_RECOVER:
        WithText([&] { FText.AnalyzeEncoding(ExecuteAnalyzeInfo); });
        break;
    case IDM_TOOLS_OPTIONS:
        // Colour and font again whatever the answer; the rest waits for the next call.
        ShowOptionsDialog();
        ApplyEditorLook();
        break;
    case IDM_HELP_HOMEPAGE:
        OpenWebPage(FHomePage);
        break;
    case IDM_HELP_WEBHELP:
        OpenWebPage(FHelpPage);
        break;
    case IDM_HELP_FAQ:
        OpenWebPage(FFaqPage);
        break;
    case IDM_HELP_ABOUT:
        ShowAboutBox();
        break;
    default:
        break;
    }
}

void TfrmMainDialog::LoadFromFile() {
    wchar_t path[MAX_PATH * 4] = L"";
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = FHandle;
    ofn.lpstrFilter = L"Text files (*.txt)\0*.txt\0All files (*.*)\0*.*\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = static_cast<DWORD>(std::size(path));
    ofn.Flags =
        OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING;
    BOOL chosen;
    {
        ui::TActivationScope scope;
        chosen = GetOpenFileNameW(&ofn);
    }
    if (!chosen)
        return;
    // The file's bytes as they are, in either view: no conversion.
    std::string bytes = ReadFileBytes(path);
    FText.SetText(std::move(bytes));
    PushText();
    UpdateEditMenu();
}

void TfrmMainDialog::SaveToFile() {
    wchar_t path[MAX_PATH * 4] = L"";
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = FHandle;
    ofn.lpstrFilter = L"Text files (*.txt)\0*.txt\0All files (*.*)\0*.*\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = static_cast<DWORD>(std::size(path));
    ofn.lpstrDefExt = L"txt";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER |
                OFN_ENABLESIZING;
    BOOL chosen;
    {
        ui::TActivationScope scope;
        chosen = GetSaveFileNameW(&ofn);
    }
    if (!chosen)
        return;
    PullText();
    // The text on the screen, line by line with CR LF, in either view.
    WriteMessageFile(AnsiPath(path), SplitLines(FText.Text()));
}

void TfrmMainDialog::OpenWebPage(const std::wstring& address) {
    ShellExecuteW(FHandle, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

LRESULT TfrmMainDialog::WindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
        FHandle = window;
    // Until the toolbar exists the window is still being made.
    if (!Dock)
        return DefWindowProcW(window, message, wParam, lParam);
    return Dispatch(message, wParam, lParam);
}

LRESULT TfrmMainDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        Relayout();
        return 0;
    case WM_SETFOCUS:
        SetFocus(memEditor);
        return 0;
    case WM_CLOSE: // the title bar's close box and the system menu: as "&Discard and exit"
        FLoop.Close(IDCANCEL);
        return 0;
    case WM_ENABLE:
        // A dialog opened from here disables this window: the floating toolbar with it.
        EnableWindow(Dock->FloatingWindow(), static_cast<BOOL>(wParam));
        return 0;
    case WM_SETCURSOR:
        if (ui::ShowWaitCursor())
            return TRUE;
        break;
    case WM_CTLCOLOREDIT:
        if (reinterpret_cast<HWND>(lParam) == memEditor && FBackBrush) {
            const auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, FTextColor);
            SetBkColor(dc, FBackColor);
            return reinterpret_cast<LRESULT>(FBackBrush);
        }
        break;
    case WM_INITMENUPOPUP: {
        const auto popup = reinterpret_cast<HMENU>(wParam);
        if (popup == GetSubMenu(MainMenu, 1))
            UpdateEditMenu(); // mnuEditClick
        else if (popup == GetSubMenu(MainMenu, 2))
            ViewMenuStates(); // mnuViewClick
        return 0;
    }
    case WM_MENUSELECT: {
        const UINT flags = HIWORD(wParam);
        if (flags == 0xFFFF && lParam == 0)
            DisplayHint(L""); // the menu closed
        else if (flags & (MF_POPUP | MF_SEPARATOR))
            DisplayHint(L"");
        else
            DisplayHint(HintOf(LOWORD(wParam)));
        return 0;
    }
    case WM_COMMAND:
        if (lParam == 0 || reinterpret_cast<HWND>(lParam) == Dock->Toolbar())
            ClickItem(LOWORD(wParam));
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == TTN_GETDISPINFOW) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            const auto id = static_cast<int>(header->idFrom);
            for (const TButtonDef& def : kButtons)
                if (def.Command == id)
                    FTipText = std::wstring(ShortHint(def.Hint ? std::wstring_view(def.Hint)
                                                               : std::wstring_view(FHomeHint)));
            info->lpszText = FTipText.data();
            return 0;
        }
        if (header->code == TBN_HOTITEMCHANGE && header->hwndFrom == Dock->Toolbar()) {
            const auto* hot = reinterpret_cast<const NMTBHOTITEM*>(lParam);
            std::wstring hint;
            if (!(hot->dwFlags & HICF_LEAVING))
                for (const TButtonDef& def : kButtons)
                    if (def.Command == hot->idNew)
                        hint = def.Hint ? def.Hint : FHomeHint;
            DisplayHint(hint);
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return DefWindowProcW(FHandle, message, wParam, lParam);
}

} // namespace

bool ExecuteMainDialog(TLines& lines) {
    if (!SystemSettings)
        throw std::logic_error("The plug-in settings are not loaded");
    // The system destroys an owned window with its owner: a window handed to non_plugin_entry
    // may have taken ours along.
    if (gMainDialog && !IsWindow(gMainDialog->Handle()))
        gMainDialog.reset();
    if (!gMainDialog)
        gMainDialog = std::make_unique<TfrmMainDialog>();
    gMainDialog->LoadMessage(lines);
    gMainDialog->ApplyWindowSettings();
    if (gMainDialog->ShowModal() != IDOK)
        return false;
    gMainDialog->StoreMessage(lines);
    return true;
}

HWND MainDialogWindow() {
    return gMainDialog ? gMainDialog->Handle() : nullptr;
}

void DestroyMainDialog() {
    gMainDialog.reset();
}

} // namespace vorn
