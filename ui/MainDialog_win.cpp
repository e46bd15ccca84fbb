#include "ui/MainDialog_win.h"

#include "platform/CursorUtils.h"
#include "platform/ModuleInfo_win.h"
#include "platform/OwnedHandles_win.h"
#include "ui/AnalyzeInfo_win.h"
#include "ui/Controls_win.h"
#include "ui/Dialog_win.h"
#include "ui/Dpi.h"
#include "ui/MainDialogCommands.h"
#include "ui/MainDialogForm_win.h"
#include "ui/MainDialogRes.h"
#include "ui/StringIds.h"
#include "ui/WindowProc_win.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

namespace {

constexpr wchar_t kWindowClass[] = L"TfrmMainDialog";
constexpr int kDesignWidth = 706;
constexpr int kDesignHeight = 487;
const std::vector<int> kStatusPanels = {50, 60};

// The toolbar's buttons in the order of their pictures.
std::vector<TCommandDef> ToolbarButtons() {
    std::vector<TCommandDef> buttons;
    for (const TCommandDef& command : MainDialogCommands())
        if (command.Kind != TButtonKind::None)
            buttons.push_back(command);
    std::sort(buttons.begin(), buttons.end(),
              [](const TCommandDef& a, const TCommandDef& b) { return a.Picture < b.Picture; });
    return buttons;
}

BYTE ButtonStyle(TButtonKind kind) {
    switch (kind) {
    case TButtonKind::Toggle:
        return BTNS_CHECK;
    case TButtonKind::Group:
        return BTNS_CHECKGROUP;
    default:
        return BTNS_BUTTON;
    }
}

// Kept between calls, and destroyed only by DestroyMainDialog: not at the module's unload,
// where nothing may destroy windows (the loader lock is held).
TfrmMainDialog* gMainDialog = nullptr;

} // namespace

TfrmMainDialog::TfrmMainDialog() {
    const HINSTANCE instance = platform::OwnModule();
    ui::EnsureControlClasses();
    ui::TActivationScope scope;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ui::WindowThunk<TfrmMainDialog, &TfrmMainDialog::WindowMessage>;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hIcon = ui::ShellValues().ApplicationIcon;
    wc.lpszClassName = kWindowClass;
    if (!ui::RegisterModuleClass(wc))
        ui::ThrowWindowFailure("Cannot register the translator window's class");
    // The menu is ours until the window takes it.
    TOwnedMenu menu(LoadMenuW(instance, MAKEINTRESOURCEW(IDR_MAINDIALOG_MENU)));
    MainMenu = menu.Get();
    if (const TOwnedAccelerators table(
            LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_MAINDIALOG_ACCEL)));
        table) {
        FShortcuts.resize(static_cast<std::size_t>(CopyAcceleratorTableW(table.Get(), nullptr, 0)));
        CopyAcceleratorTableW(table.Get(), FShortcuts.data(), static_cast<int>(FShortcuts.size()));
    }
    // A window left behind by a failure here would point at an object that is gone.
    try {
        {
            ui::TFailureScope failures;
            CreateWindowExW(0, kWindowClass, ui::LoadText(IDS_MAINDIALOG_CAPTION).c_str(),
                            (WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN) & ~WS_MINIMIZEBOX,
                            CW_USEDEFAULT, CW_USEDEFAULT, kDesignWidth, kDesignHeight,
                            ui::NewWindowOwner(), MainMenu, instance, this);
            // A window that failed while it was made is gone again, and took the menu along.
            if (FHandle && !IsWindow(FHandle))
                FHandle = nullptr;
            if (FHandle || !IsMenu(MainMenu))
                menu.Release();
            failures.RethrowIfFailed();
        }
        if (!FHandle)
            ui::ThrowWindowFailure("Cannot create the translator window");
        // The designed size at the dpi the window is shown at.
        FDpi = ui::WindowDpi(FHandle);
        SetWindowPos(FHandle, nullptr, 0, 0, ScaledPixels(kDesignWidth, FDpi),
                     ScaledPixels(kDesignHeight, FDpi), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        StatusBar = ui::TStatusBar(CreateWindowExW(
            0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
            FHandle, reinterpret_cast<HMENU>(IDC_MAINDIALOG_STATUSBAR), instance, nullptr));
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
    // The window and its menu go before the pictures, the font and the brush it uses.
    if (FHandle && IsWindow(FHandle))
        DestroyWindow(FHandle);
    FHandle = nullptr;
    MainMenu = nullptr;
    FPictures.Reset();
    FFont.Reset();
    FBackBrush.Reset();
    UnregisterClassW(kWindowClass, platform::OwnModule());
}

void TfrmMainDialog::CreateToolbar() {
    const HINSTANCE instance = platform::OwnModule();
    ui::TActivationScope scope;
    Dock = std::make_unique<ui::TToolDock>(FHandle, instance, IDC_MAINDIALOG_TOOLBAR,
                                           TBSTYLE_FLAT | TBSTYLE_TOOLTIPS, [this] { Relayout(); });
    ui::TToolbar toolbar = Toolbar();
    LoadPictures();
    std::vector<TBBUTTON> buttons;
    for (const TCommandDef& def : ToolbarButtons()) {
        TBBUTTON b = {};
        b.iBitmap = def.Picture;
        b.idCommand = def.Id;
        b.fsState = static_cast<BYTE>((def.Enabled ? TBSTATE_ENABLED : 0) |
                                      (def.Down ? TBSTATE_CHECKED : 0));
        b.fsStyle = ButtonStyle(def.Kind);
        buttons.push_back(b);
        if (def.GapAfter) {
            TBBUTTON sep = {};
            sep.fsStyle = BTNS_SEP;
            buttons.push_back(sep);
        }
    }
    toolbar.AddButtons(buttons);
    Dock->Refresh();
}

void TfrmMainDialog::LoadPictures() {
    // Drawn for each size: none is stretched from another.
    const int size = ToolbarPictureSize(FDpi);
    const int strip = size == 16   ? IDB_MAINDIALOG_TOOLBAR
                      : size == 24 ? IDB_MAINDIALOG_TOOLBAR24
                                   : IDB_MAINDIALOG_TOOLBAR32;
    TOwnedImageList pictures(ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, 12, 0));
    if (const TOwnedBitmap bitmap(
            static_cast<HBITMAP>(LoadImageW(platform::OwnModule(), MAKEINTRESOURCEW(strip),
                                            IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
        bitmap)
        ImageList_AddMasked(pictures.Get(), bitmap.Get(), RGB(0xFF, 0x00, 0xFF));
    // The toolbar takes the new list before the old one goes.
    Toolbar().SetImageList(pictures.Get());
    FPictures = std::move(pictures);
}

void TfrmMainDialog::CreateEditor(bool wrap) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                  ES_NOHIDESEL | ES_WANTRETURN;
    if (!wrap)
        style |= WS_HSCROLL | ES_AUTOHSCROLL;
    ui::TActivationScope scope;
    // Made where the editor in place is: the font's margins are measured on the editor's size,
    // and a tiny one gets none, which would move the text when word wrap is switched.
    RECT place = {0, 0, 10, 10};
    if (memEditor) {
        GetWindowRect(memEditor, &place);
        MapWindowPoints(nullptr, FHandle, reinterpret_cast<POINT*>(&place), 2);
    }
    // On failure the editor in place keeps the user's text.
    const HWND editor = CreateWindowExW(
        WS_EX_CLIENTEDGE, L"EDIT", nullptr, style, place.left, place.top, place.right - place.left,
        place.bottom - place.top, FHandle, reinterpret_cast<HMENU>(IDC_MAINDIALOG_EDITOR),
        platform::OwnModule(), nullptr);
    if (!editor)
        throw std::runtime_error("Cannot create the editor");
    memEditor = editor;
    // Texts of tens of megabytes: no limit below what the control can hold.
    Editor().SetLimit(0x7FFFFFFE);
    if (FFont)
        Editor().SetFont(FFont.Get(), false);
    FWordWrap = wrap;
}

void TfrmMainDialog::SetWordWrap(bool wrap) {
    if (wrap == FWordWrap && memEditor)
        return;
    // An edit control cannot change its wrapping: a new one takes over the text, the
    // selection, the scroll position and the modified flag.
    const std::wstring text = ui::GetTextW(memEditor);
    const ui::TEdit::TSelection selection = Editor().Selection();
    const LRESULT firstChar = Editor().LineIndex(Editor().FirstVisibleLine());
    const bool modified = Editor().Modified();
    const bool focused = GetFocus() == memEditor;
    HWND old = memEditor;
    CreateEditor(wrap);
    DestroyWindow(old);
    SetWindowTextW(memEditor, text.c_str());
    Editor().Select(selection.Start, selection.End);
    Editor().ScrollLines(Editor().LineFromChar(firstChar));
    Editor().SetModified(modified);
    Relayout();
    if (focused)
        SetFocus(memEditor);
}

SIZE TfrmMainDialog::MinimumSize() const {
    // The menu bar on one row: its items side by side, as measured where they are.
    // A few lines of text and the scroll arrows: 48 pixels at 96 dpi.
    const int kLeastEditor = ScaledPixels(48, FDpi);
    int menuWidth = 0;
    const int items = GetMenuItemCount(MainMenu);
    for (int i = 0; i < items; ++i) {
        RECT item;
        if (GetMenuItemRect(FHandle, MainMenu, static_cast<UINT>(i), &item))
            menuWidth += item.right - item.left;
    }
    // A little room beyond the last item, or the bar would wrap it at the very edge.
    const int kMenuSlack = ScaledPixels(8, FDpi);
    int width = menuWidth + kMenuSlack;
    int height = kLeastEditor;
    if (Dock->Visible() && Dock->Side() != ui::TDockSide::Floating) {
        // The whole toolbar along its edge.
        const SIZE bar = Dock->Size();
        const bool across =
            Dock->Side() == ui::TDockSide::Top || Dock->Side() == ui::TDockSide::Bottom;
        width = std::max<int>(width, across ? bar.cx : bar.cx + kLeastEditor);
        height = across ? height + bar.cy : std::max<int>(height, bar.cy);
    }
    if (FStatusVisible) {
        RECT bar;
        GetWindowRect(StatusBar.Handle(), &bar);
        height += bar.bottom - bar.top;
    }
    RECT frame = {0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_STYLE)), TRUE,
                       static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_EXSTYLE)));
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void TfrmMainDialog::Relayout() {
    if (!FHandle || !memEditor)
        return;
    RECT client;
    GetClientRect(FHandle, &client);
    ShowWindow(StatusBar.Handle(), FStatusVisible ? SW_SHOWNA : SW_HIDE);
    if (FStatusVisible) {
        StatusBar.FitToParent();
        RECT bar;
        GetWindowRect(StatusBar.Handle(), &bar);
        client.bottom -= bar.bottom - bar.top;
        StatusBarResize();
    }
    client = Dock->Layout(client);
    MoveWindow(memEditor, client.left, client.top, std::max<LONG>(client.right - client.left, 0),
               std::max<LONG>(client.bottom - client.top, 0), TRUE);
    // The moves above repaint only what each window itself uncovers, and not always that (a
    // docked toolbar's old strip stayed over the text, the status bar white): all of the window
    // is painted anew, the editor's frame and scroll bars too.
    RedrawWindow(FHandle, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void TfrmMainDialog::StatusBarResize() {
    RECT bar;
    GetClientRect(StatusBar.Handle(), &bar);
    std::vector<int> designed;
    for (const int width : kStatusPanels)
        designed.push_back(ScaledPixels(width, FDpi));
    const std::vector<int> widths = StatusPanelWidths(bar.right - bar.left, designed);
    std::vector<int> rights;
    int right = 0;
    for (int w : widths)
        rights.push_back(right += w);
    StatusBar.SetParts(rights);
}

void TfrmMainDialog::ApplyEditorLook() {
    const TSystemSettings& settings = *FSettings;
    const TFontDesc& font = *settings.Font;
    // A face the system lacks gives way to a fixed-pitch one of the same character set.
    const LOGFONTW lf = ui::EditorLogFont(font);
    // The editor takes the new font before the old one goes.
    if (TOwnedFont created(CreateFontIndirectW(&lf)); created) {
        Editor().SetFont(created.Get(), true);
        FFont = std::move(created);
    }
    FTextColor = ui::ColorToRGB(font.Color);
    FBackColor = ui::ColorToRGB(settings.BackgroundColor);
    FBackBrush.Reset(CreateSolidBrush(FBackColor));
    InvalidateRect(memEditor, nullptr, TRUE);
}

void TfrmMainDialog::ApplyWindowSettings() {
    const TSystemSettings& settings = *FSettings;
    FStatusVisible = settings.Statusbar;
    Dock->SetVisible(settings.Toolbar);
    SetWordWrap(settings.WordWrap);
    Toolbar().Check(IDM_VIEW_WORDWRAP, FWordWrap);
    ApplyEditorLook();
    Relayout();
}

namespace {

// The question at opening for a message in UTF-8, before the window shows.
bool AskDecodeUTF8(const TUTF8Count& found) {
    std::wstring text = ui::LoadText(IDS_UTF8_FOUND);
    if (const std::size_t at = text.find(L"%1"); at != std::wstring::npos)
        text.replace(at, 2, std::to_wstring(found.Russian));
    return MessageBoxW(ui::NewWindowOwner(), text.c_str(),
                       ui::LoadText(IDS_MAINDIALOG_CAPTION).c_str(),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

} // namespace

void TfrmMainDialog::LoadMessage(const TLines& lines) {
    const TSystemSettings& settings = *FSettings;
    FText.LoadMessage(lines, {settings.AnalyzeOnOpen, settings.AutoDecodeRFC1522},
                      ExecuteAnalyzeInfo, AskDecodeUTF8);
    // The editor takes the text once the window settings are applied (ShowModal): a font set
    // after the text would lay out a long text twice.
    SetWindowTextW(memEditor, L"");
    FTextPending = true;
    UpdateViewStates();
    // A note said something of the message before.
    ShowNote({});
    ShowCharset();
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
    ShowWindow(FHandle, FSettings->Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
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
    case WM_GETMINMAXINFO:
        if (Dock) {
            const SIZE least = MinimumSize();
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize = {least.cx, least.cy};
            return 0;
        }
        break;
    case WM_SETFOCUS:
        SetFocus(memEditor);
        return 0;
    case WM_DPICHANGED: {
        // A host aware of each monitor's dpi moved the window to another: the pictures of the
        // new size, and the place the system proposes.
        FDpi = HIWORD(wParam);
        LoadPictures();
        Dock->Refresh();
        const auto* place = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(FHandle, nullptr, place->left, place->top, place->right - place->left,
                     place->bottom - place->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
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
            return reinterpret_cast<LRESULT>(FBackBrush.Get());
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
            FTipText = TipOf(static_cast<int>(header->idFrom));
            info->lpszText = FTipText.data();
            return 0;
        }
        if (header->code == TBN_HOTITEMCHANGE && header->hwndFrom == Dock->Toolbar()) {
            const auto* hot = reinterpret_cast<const NMTBHOTITEM*>(lParam);
            DisplayHint((hot->dwFlags & HICF_LEAVING) ? std::wstring() : HintOf(hot->idNew));
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return DefWindowProcW(FHandle, message, wParam, lParam);
}

bool ExecuteMainDialog(TLines& lines, TSystemSettings& settings) {
    // The system destroys an owned window with its owner: a window handed to non_plugin_entry
    // may have taken ours along.
    if (gMainDialog && !IsWindow(gMainDialog->Handle()))
        DestroyMainDialog();
    if (!gMainDialog)
        gMainDialog = new TfrmMainDialog();
    gMainDialog->UseSettings(settings);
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
    delete gMainDialog;
    gMainDialog = nullptr;
}

} // namespace vorn
