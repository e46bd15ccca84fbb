#include "ui/About_win.h"

#include "platform/CursorUtils.h"
#include "platform/ModuleInfo_win.h"
#include "settings/VersionInfo.h"
#include "ui/About.h"
#include "ui/Controls_win.h"
#include "ui/DialogIds.h"
#include "ui/Dialog_win.h"
#include "ui/StringIds.h"
#include "ui/WindowProc_win.h"

#include <richedit.h>

#include <string_view>

namespace vorn {

namespace {

// The title: 19 pixels high at 96 per inch, bold navy Arial.
constexpr int kTitlePixels = 19;
constexpr int kDesignDpi = 96;
constexpr COLORREF kNavy = RGB(0, 0, 128);

// The rich-edit control's class lives in its own library, loaded on the first box.
void LoadRichEdit() {
    static const HMODULE library = LoadLibraryW(L"riched20.dll");
    static_cast<void>(library);
}

struct TMemoryStream {
    std::string_view Text;
    std::size_t Position = 0;
};

// Called back by the rich-edit control: as every callback of ours, it lets no exception out.
DWORD CALLBACK ReadStream(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read) {
    return ui::GuardedCall(
        [&] {
            auto* stream = reinterpret_cast<TMemoryStream*>(cookie);
            const std::size_t count =
                std::min(static_cast<std::size_t>(size), stream->Text.size() - stream->Position);
            stream->Text.copy(reinterpret_cast<char*>(buffer), count, stream->Position);
            stream->Position += count;
            *read = static_cast<LONG>(count);
            return DWORD{0};
        },
        DWORD{1});
}

} // namespace

TfrmAbout::TfrmAbout() : TModalDialog(IDD_ABOUT) {
    LoadRichEdit();
}

void TfrmAbout::OnInit() {
    FTitleFont.Reset(CreateFontW(-ui::ScalePixels(kTitlePixels, kDesignDpi), 0, 0, 0, FW_BOLD,
                                 FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                                 L"Arial"));
    const HWND title = Item(IDC_ABOUT_TITLE);
    SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(FTitleFont.Get()), FALSE);
    ui::TEnhLabel(title).SetTextColor(kNavy);
    ui::TEnhLabel(title).SetTextStyle(ui::tsShadow);
    SetWindowTextW(Item(IDC_ABOUT_COPYRIGHT), ui::LoadText(IDS_COPYRIGHT).c_str());
    ui::FitLabel(Item(IDC_ABOUT_COPYRIGHT));
    const HWND credits = Item(IDC_ABOUT_CREDITS);
    // No word wrap: the lines run as long as they are.
    SendMessageW(credits, EM_SETTARGETDEVICE, 0, 1);
    FormCreate();
}

// The box is centred at its full height before it collapses (the dialog layer has centred it
// at the template's size): it opens the credits downwards into a centred box.
void TfrmAbout::FormCreate() {
    RECT box;
    GetWindowRect(Handle(), &box);
    FFullHeight = box.bottom - box.top;
    RECT client;
    GetClientRect(Handle(), &client);
    RECT rule;
    GetWindowRect(Item(IDC_ABOUT_TOP_LINE), &rule);
    MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&rule), 2);
    // The credits panel: from its rule to the bottom edge.
    FCreditsHeight = client.bottom - rule.top + 1;
    SetCreditsShown(false);
    ui::SetText(Item(IDC_ABOUT_VERSION), ui::GetText(Item(IDC_ABOUT_VERSION)) + GetVersionText());
    ui::FitLabel(Item(IDC_ABOUT_VERSION));
}

void TfrmAbout::SetCreditsShown(bool shown) {
    RECT box;
    GetWindowRect(Handle(), &box);
    const int height = shown ? FFullHeight : FFullHeight - FCreditsHeight;
    SetWindowPos(Handle(), nullptr, 0, 0, box.right - box.left, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int show = shown ? SW_SHOW : SW_HIDE;
    ShowWindow(Item(IDC_ABOUT_TOP_LINE), show);
    ShowWindow(Item(IDC_ABOUT_CREDITS), show);
}

void TfrmAbout::LoadCredits() {
    // resources/Credits.rtf, or Credits_ru.rtf for a Russian user.
    const HRSRC found = FindResourceW(platform::OwnModule(), MAKEINTRESOURCEW(IDR_ABOUT_CREDITS),
                                      MAKEINTRESOURCEW(10));
    if (!found)
        return;
    const auto* data =
        static_cast<const char*>(LockResource(LoadResource(platform::OwnModule(), found)));
    TMemoryStream stream{std::string_view(data, SizeofResource(platform::OwnModule(), found))};
    EDITSTREAM edit = {};
    edit.dwCookie = reinterpret_cast<DWORD_PTR>(&stream);
    edit.pfnCallback = ReadStream;
    SendMessageW(Item(IDC_ABOUT_CREDITS), EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&edit));
}

void TfrmAbout::btnCreditsClick() {
    {
        TWaitCursor wait;
        LoadCredits();
    }
    // The focus leaves the button before it is disabled, so that Enter and Esc still work.
    SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDOK)), TRUE);
    EnableItem(IDC_ABOUT_CREDITS_BUTTON, false);
    SetCreditsShown(true);
}

bool TfrmAbout::OnCommand(int id, int code, HWND control) {
    if (id == IDC_ABOUT_CREDITS_BUTTON && code == BN_CLICKED) {
        btnCreditsClick();
        return true;
    }
    if (id == IDC_ABOUT_CREDITS && code == EN_SETFOCUS && GetKeyState(VK_TAB) < 0) {
        // The dialog selects all of a text it tabs into, which scrolls the credits to their
        // end: they are read from the top, with the caret there. Posted, to come after that.
        PostMessageW(control, EM_SETSEL, 0, 0);
        PostMessageW(control, EM_SCROLLCARET, 0, 0);
        return true;
    }
    return TModalDialog::OnCommand(id, code, control);
}

INT_PTR TfrmAbout::OnMessage(UINT message, WPARAM, LPARAM lParam, bool& handled) {
    if (message != WM_NOTIFY)
        return FALSE;
    const auto& press = *reinterpret_cast<const ui::TFixImageMouse*>(lParam);
    if (press.Header.idFrom != IDC_ABOUT_LOGO || press.Header.code != ui::FIN_MOUSEDOWN)
        return FALSE;
    handled = true;
    if (IsVcsInfoGesture((press.Keys & MK_SHIFT) != 0, (press.Keys & MK_CONTROL) != 0, press.Alt,
                         press.DoubleClick)) {
        ui::TActivationScope scope;
        MessageBoxW(Handle(), ui::ToWide(VcsInfoText(ui::ShellValues().Revisions)).c_str(),
                    L"VCS Info", MB_OK | MB_ICONINFORMATION);
    }
    return TRUE;
}

void ShowAboutBox() {
    TfrmAbout box;
    box.ShowModal();
}

} // namespace vorn
