/*
 * Lets the user edit a copy of the settings on tabbed pages and writes it back only on OK.
 * ShowOptionsDialog fills Fields, OnInit builds the pages and sets their controls from it, and
 * ReadFields collects the controls again before the dialog ends. The chosen font goes into Fields
 * at once; check boxes, colour and header rows live in their controls until OK. Changes to the
 * header list end in UpdateHeaderButtons, which sets the buttons and the rows' warning signs
 * together.
 */
#include "ui/Options_win.h"

#include "platform/ModuleInfo_win.h"
#include "settings/PluginDef.h"
#include "ui/DialogIds.h"
#include "ui/Dpi.h"
#include "ui/HeaderEditor_win.h"
#include "ui/MainDialog.h"
#include "ui/StringIds.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <stdexcept>

namespace vorn {

namespace {

// The words of the font button's caption in the interface's language.
TFontWords FontWords(int charset) {
    // The names are numbered by character set: 204 is looked up at IDS_CHARSET_BASE + 204. A set
    // without a text of its own gets the general one, with its number in place of %1.
    std::wstring name = ui::LoadText(static_cast<unsigned>(IDS_CHARSET_BASE + charset));
    if (name.empty()) {
        name = ui::LoadText(IDS_CHARSET_OTHER);
        if (const std::size_t at = name.find(L"%1"); at != std::wstring::npos)
            name.replace(at, 2, std::to_wstring(charset));
    }
    return {ui::FromWide(name), ui::FromWide(ui::LoadText(IDS_FONT_BOLD)),
            ui::FromWide(ui::LoadText(IDS_FONT_ITALIC)),
            ui::FromWide(ui::LoadText(IDS_FONT_BOLD_ITALIC))};
}

// Indexed by page number, as is kPageTemplates: the two must keep the same order. The headers page
// is last, so that a smaller page count is enough to leave it out.
const unsigned kPageCaptions[] = {IDS_OPTIONS_PAGE_MAIN, IDS_OPTIONS_PAGE_ADVANCED,
                                  IDS_OPTIONS_PAGE_HEADERS};
const int kPageTemplates[] = {IDD_OPTIONS_MAIN, IDD_OPTIONS_ADVANCED, IDD_OPTIONS_HEADERS};

// The list's columns before FitHeaderColumns replaces them, in pixels at 120 per inch.
constexpr int kDesignDpi = 120;
// At 96 per inch these widths stand for 200 and 240 pixels.
constexpr int kHeaderColumnWidth = 250;
constexpr int kValueColumnWidth = 300;

} // namespace

TfrmOptions::TfrmOptions() : TModalDialog(IDD_OPTIONS) {}

// GetDlgItem finds only direct children, and these controls belong to the pages, not to the
// dialog. The pages are asked in turn and the first match wins, so an ID must not be used on two
// pages. The result is null for a control whose page was not made.
HWND TfrmOptions::Control(int id) const {
    for (int page = 0; page < FPageCount; ++page) {
        if (const HWND control = GetDlgItem(FPages[page], id))
            return control;
    }
    return nullptr;
}

void TfrmOptions::OnInit() {
    FTabs = Item(IDC_OPTIONS_PAGES);
    // tshCustomHeaders is also the number of pages before it: without the headers page only those
    // are made, FList stays unset, and the methods for the header list return early.
    FPageCount = Fields.HeadersPage ? kPageCount : tshCustomHeaders;
    RECT area;
    // Screen coordinates, turned into the dialog's own, in which the pages are placed below.
    GetWindowRect(FTabs, &area);
    MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&area), 2);
    for (int page = 0; page < FPageCount; ++page) {
        TCITEMW tab = {};
        tab.mask = TCIF_TEXT;
        std::wstring caption = ui::LoadText(kPageCaptions[page]);
        tab.pszText = caption.data();
        SendMessageW(FTabs, TCM_INSERTITEMW, static_cast<WPARAM>(page),
                     reinterpret_cast<LPARAM>(&tab));
    }
    // Shrinks the tab control's rectangle to the area inside it. The tabs must be inserted by now,
    // since their height is taken off.
    SendMessageW(FTabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    for (int page = 0; page < FPageCount; ++page) {
        FPages[page] = CreateChildPage(kPageTemplates[page]);
        // Placed right after the tab control in the window order, which the Tab key follows too:
        // from the tabs the focus goes on into the page shown.
        SetWindowPos(FPages[page], FTabs, area.left, area.top, area.right - area.left,
                     area.bottom - area.top, SWP_NOACTIVATE);
    }

    ui::FitLabel(Control(IDC_FONT_LABEL));
    ui::FitLabel(Control(IDC_COLOR_LABEL));
    // FColor keeps the colour picked from here on; Fields gets it in ReadFields.
    FColor.Attach(Control(IDC_COLOR_BUTTON));
    FColor.SetColor(Fields.BackgroundColor);
    auto check = [this](int id, bool on) {
        // CheckDlgButton also wants the direct parent, which is the page the control was found on.
        CheckDlgButton(GetParent(Control(id)), id, on ? BST_CHECKED : BST_UNCHECKED);
    };
    check(IDC_TOOLBAR, Fields.Toolbar);
    check(IDC_STATUSBAR, Fields.Statusbar);
    check(IDC_MAXIMIZED, Fields.Maximized);
    check(IDC_WORD_WRAP, Fields.WordWrap);
    check(IDC_AUTO_DECODE, Fields.AutoDecodeRFC1522);
    check(IDC_ANALYZE_OPEN, Fields.AnalyzeOnOpen);
    check(IDC_ANALYZE_SEND, Fields.AnalyzeOnSend);
    check(IDC_ENABLE_HC, Fields.EnableHeaderCorrector);
    // Checks one button of the range and clears the other, so just one is on at the start.
    CheckRadioButton(FPages[tshAdvanced], IDC_DEFAULT_KOI, IDC_DEFAULT_WIN,
                     Fields.VornDefault ? IDC_DEFAULT_KOI : IDC_DEFAULT_WIN);

    if (Fields.HeadersPage) {
        FList = ui::TListView(Control(IDC_HEADER_LIST));
        FList.SetExtendedStyle(LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
        FList.InsertColumn(0, ui::LoadText(IDS_HEADER_COLUMN).c_str(),
                           ui::ScalePixels(kHeaderColumnWidth, kDesignDpi));
        FList.InsertColumn(1, ui::LoadText(IDS_VALUE_COLUMN).c_str(),
                           ui::ScalePixels(kValueColumnWidth, kDesignDpi));
        // The warning sign (the system's icon 32515) for a row that outgoing mail leaves out.
        const int icon = GetSystemMetrics(SM_CXSMICON);
        // One picture, index 0: MarkHeaderRows refers to it by that number.
        FMarks.Reset(ImageList_Create(icon, icon, ILC_COLOR32 | ILC_MASK, 1, 0));
        // The image list makes its own copy. The icon is a shared one of the system and must not
        // be destroyed here.
        ImageList_AddIcon(FMarks.Get(),
                          static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(32515),
                                                        IMAGE_ICON, icon, icon, LR_SHARED)));
        FList.SetSmallImages(FMarks.Get());
        FList.Clear();
        for (const TCustomHeaderDef& header : Fields.Headers)
            AddHeaderItem(header.Header, header.Value);
        check(IDC_DISABLE_CH, Fields.CustomHeadersDisabled);

        // Owned by the dialog and destroyed with it. TTS_ALWAYSTIP shows the hints even while the
        // dialog is not the active window.
        FTips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                Handle(), nullptr, platform::OwnModule(), nullptr);
        // The three arrays run in parallel: entry n of each belongs to the same button.
        const int buttons[] = {IDC_NEW_HEADER, IDC_EDIT_HEADER, IDC_DELETE_HEADER};
        const int icons[] = {IDI_HEADER_NEW, IDI_HEADER_EDIT, IDI_HEADER_DELETE};
        const unsigned hints[] = {IDS_NEW_HEADER_HINT, IDS_EDIT_HEADER_HINT,
                                  IDS_DELETE_HEADER_HINT};
        // Drawn at 16, 24 and 32 pixels, as the toolbar's pictures: the one for the dpi.
        const int size = ToolbarPictureSize(ui::WindowDpi(Handle()));
        for (int n = 0; n < 3; ++n) {
            // Loaded without LR_SHARED, so the icons are ours to free. The buttons only refer to
            // them, which is why they are kept in members for as long as the dialog lives.
            FHeaderIcons[n].Reset(static_cast<HICON>(LoadImageW(
                platform::OwnModule(), MAKEINTRESOURCEW(icons[n]), IMAGE_ICON, size, size, 0)));
            SendMessageW(Control(buttons[n]), BM_SETIMAGE, IMAGE_ICON,
                         reinterpret_cast<LPARAM>(FHeaderIcons[n].Get()));
            AddHint(Control(buttons[n]), hints[n]);
        }
    }
    // Comes last, as it needs the pages, the rows and the check box for disabling headers in
    // place.
    FormShow();
}

void TfrmOptions::AddHint(HWND button, unsigned hintId) {
    const std::wstring hint = ui::LoadText(hintId);
    // A string of its own, so that the short part ends with a null. The tooltip control copies the
    // text when the tool is added, so it may go at the return.
    std::wstring text(ShortHint<wchar_t>(hint));
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    // The tool is the button itself, named by its handle and not by a rectangle. With TTF_SUBCLASS
    // the tooltip watches the button's mouse messages on its own, and the message loop need not
    // pass them on.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(button);
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(FTips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TfrmOptions::FormShow() {
    ShowPage(tshMainWindow);
    // The calls from here on bring the derived parts in line with the fields: caption, header
    // buttons with the rows' signs, and column widths.
    UpdateFontButton();
    UpdateHeaderButtons();
    FitHeaderColumns();
}

void TfrmOptions::ShowPage(int index) {
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the pages are switched here, and OnMessage can call
    // this method without being called again.
    SendMessageW(FTabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    for (int page = 0; page < FPageCount; ++page)
        ShowWindow(FPages[page], page == index ? SW_SHOW : SW_HIDE);
}

// True means that the key was used up here. GetKeyState is negative while a key is down, so the
// first test turns away keys without Ctrl, and those with Alt.
bool TfrmOptions::OnDialogKey(const MSG& message) {
    // Ctrl+Tab, Ctrl+PageDown: the next page; with Shift, or Ctrl+PageUp: the one before, round
    // and round, as in every property sheet.
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0)
        return false;
    int step = 0;
    if (message.wParam == VK_TAB)
        step = GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
    else if (message.wParam == VK_NEXT)
        step = 1;
    else if (message.wParam == VK_PRIOR)
        step = -1;
    if (step == 0)
        return false;
    const int current = static_cast<int>(SendMessageW(FTabs, TCM_GETCURSEL, 0, 0));
    // The page count is added so that the sum cannot go below zero: of three pages, back from the
    // first is (0 - 1 + 3) % 3 = 2, and on from the last is (2 + 1 + 3) % 3 = 0.
    const int next = (current + step + FPageCount) % FPageCount;
    // Asked before the switch, since hiding a page may move the focus. A user who is on the tabs
    // themselves stays there.
    const HWND focus = GetFocus();
    ShowPage(next);
    // A control of the page that went keeps no focus: the new page's first one takes it.
    if (focus != FTabs) {
        // The message, unlike a bare SetFocus, also keeps the dialog's default button right.
        if (const HWND first = GetNextDlgTabItem(FPages[next], nullptr, FALSE))
            SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
    }
    return true;
}

bool TfrmOptions::OnCommand(int id, int code, HWND control) {
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_FONT_BUTTON:
            btnFontClick();
            return true;
        case IDC_COLOR_BUTTON:
            FColor.Pick(Handle());
            return true;
        case IDC_DISABLE_CH:
            // The new state is read from the check box itself, so nothing is passed on.
            UpdateHeaderButtons();
            return true;
        case IDC_NEW_HEADER:
            btnNewHeaderClick();
            return true;
        case IDC_EDIT_HEADER:
            btnEditHeaderClick();
            return true;
        case IDC_DELETE_HEADER:
            btnDeleteHeaderClick();
            return true;
        case IDOK:
            // Only OK reads the controls, and does so before the base class handles the button.
            // Any other way out leaves these edits behind.
            ReadFields();
            break;
        default:
            break;
        }
    }
    return TModalDialog::OnCommand(id, code, control);
}

INT_PTR TfrmOptions::OnMessage(UINT message, WPARAM, LPARAM lParam, bool& handled) {
    if (message == WM_DRAWITEM) {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Other controls that draw themselves are left to the caller's handling.
        if (item.CtlID != IDC_FONT_BUTTON)
            return FALSE;
        DrawFontButton(item);
        handled = true;
        return TRUE;
    }
    if (message != WM_NOTIFY)
        return FALSE;
    const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
    if (header.hwndFrom == FTabs && header.code == TCN_SELCHANGE) {
        // This notification comes after the change, so the current selection is already the new
        // page.
        ShowPage(static_cast<int>(SendMessageW(FTabs, TCM_GETCURSEL, 0, 0)));
        handled = true;
    } else if (FList && header.hwndFrom == FList.Handle()) {
        switch (header.code) {
        case LVN_ITEMCHANGED:
        case NM_CLICK:
        case NM_SETFOCUS:
            // The selection may have changed or gone, and Edit and Delete depend on it.
            UpdateHeaderButtons();
            break;
        case NM_DBLCLK:
            // A double click obeys the same conditions as the Edit button: it does nothing without
            // a selected row or while custom headers are disabled.
            if (IsWindowEnabled(Control(IDC_EDIT_HEADER)))
                btnEditHeaderClick();
            break;
        default:
            break;
        }
        handled = true;
    }
    return FALSE;
}

void TfrmOptions::btnFontClick() {
    // The font chosen so far, which CF_INITTOLOGFONTSTRUCT makes the starting choice. The same
    // structure receives the result; Fields.Font is touched only after the user agrees.
    LOGFONTW log = ui::LogFontOf(Fields.Font);
    CHOOSEFONTW choose = {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = Handle();
    choose.lpLogFont = &log;
    // Effects (colour, underline, strikeout); only fonts and styles that exist; no OEM or
    // Symbol fonts; no size limits.
    choose.Flags =
        CF_SCREENFONTS | CF_EFFECTS | CF_FORCEFONTEXIST | CF_SCRIPTSONLY | CF_INITTOLOGFONTSTRUCT;
    // Kept for the comparison below: the font dialog knows only RGB values, so an unchanged value
    // is the one sign that the colour was left alone.
    const COLORREF shown = ui::ColorToRGB(Fields.Font.Color);
    choose.rgbColors = shown;
    BOOL chosen;
    {
        ui::TActivationScope scope;
        chosen = ChooseFontW(&choose);
    }
    if (!chosen)
        return;
    TFontDesc& font = Fields.Font;
    font.Name = ui::FromWide(log.lfFaceName);
    // iPointSize counts tenths of a point and is rounded to whole points: 98 gives 10, and 105
    // gives 11.
    font.Size = (choose.iPointSize + 5) / 10;
    font.Charset = log.lfCharSet;
    // Only bold and heavier weights count: FW_BOLD is 700, so a semibold 600 is kept as not bold.
    font.Bold = log.lfWeight >= FW_BOLD;
    font.Italic = log.lfItalic != 0;
    font.Underline = log.lfUnderline != 0;
    font.Strikeout = log.lfStrikeOut != 0;
    // A system colour that the user kept stays the system colour.
    if (choose.rgbColors != shown)
        font.Color = static_cast<TColor>(choose.rgbColors);
    UpdateFontButton();
}

void TfrmOptions::UpdateFontButton() {
    const HWND button = Control(IDC_FONT_BUTTON);
    // Underline and strikeout show on the button itself, bold and italic only in words.
    LOGFONTW log = {};
    // Starts from the dialog's own font, so the button keeps its face and size whatever font was
    // chosen.
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)), sizeof log, &log);
    log.lfUnderline = Fields.Font.Underline;
    log.lfStrikeOut = Fields.Font.Strikeout;
    TOwnedFont font(CreateFontIndirectW(&log));
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
    // The move frees the old font, so it waits until the button has the new one.
    FFontButtonFont = std::move(font);
    ui::SetText(button, FontButtonCaption(Fields.Font, FontWords(Fields.Font.Charset)));
    // The face the editor shows the font in, when the system lacks the one chosen.
    std::wstring inUse = ui::LoadText(IDS_FONT_IN_USE);
    // The text names the substitute only: the face in Fields.Font stays as chosen.
    if (const std::size_t at = inUse.find(L"%1"); at != std::wstring::npos)
        inUse.replace(at, 2, ui::FaceOfFont(ui::EditorLogFont(Fields.Font)));
    SetWindowTextW(Control(IDC_FONT_IN_USE), inUse.c_str());
}

void TfrmOptions::DrawFontButton(const DRAWITEMSTRUCT& item) {
    RECT box = item.rcItem;
    UINT state = DFCS_BUTTONPUSH;
    if (item.itemState & ODS_SELECTED)
        state |= DFCS_PUSHED;
    DrawFrameControl(item.hDC, &box, DFC_BUTTON, state);
    {
        const TSelection font(item.hDC, FFontButtonFont.Get());
        SetBkMode(item.hDC, TRANSPARENT);
        // The caption is a sample of the font's colour, unless the button is disabled.
        SetTextColor(item.hDC, (item.itemState & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT)
                                                               : ui::ColorToRGB(Fields.Font.Color));
        const std::wstring text = ui::GetTextW(item.hwndItem);
        RECT textBox = box;
        // One pixel right and down, so that the text moves with the pressed frame.
        if (item.itemState & ODS_SELECTED)
            OffsetRect(&textBox, 1, 1);
        // DT_NOPREFIX prints an ampersand in a face name as it is, not as an underline.
        DrawTextW(item.hDC, text.c_str(), -1, &textBox,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (item.itemState & ODS_FOCUS) {
        // Four pixels in from each side: a button of 100 by 24 gets a focus frame of 92 by 16.
        InflateRect(&box, -4, -4);
        DrawFocusRect(item.hDC, &box);
    }
}

int TfrmOptions::SelectedRow() const {
    // Without the headers page there is no list, and the answer is the same as for no selection:
    // callers need to test only for a negative row.
    return FList ? FList.Selected() : -1;
}

void TfrmOptions::UpdateHeaderButtons() {
    if (!FList)
        return;
    // With the box checked all three buttons are off. With it clear and no row selected only New
    // is on; a selected row adds Edit and Delete.
    const THeaderButtons states = HeaderButtonStates(
        IsDlgButtonChecked(FPages[tshCustomHeaders], IDC_DISABLE_CH) == BST_CHECKED,
        SelectedRow() >= 0);
    EnableWindow(Control(IDC_NEW_HEADER), states.New);
    EnableWindow(Control(IDC_EDIT_HEADER), states.Edit);
    EnableWindow(Control(IDC_DELETE_HEADER), states.Delete);
    // Done each time because an edit may have made a name well formed, or spoiled it.
    MarkHeaderRows();
}

void TfrmOptions::MarkHeaderRows() {
    bool marked = false;
    for (int row = 0; row < FList.Count(); ++row) {
        // Only the name in column 0 is judged, not the value.
        const bool carried = IsWellFormedHeaderName(RowText(row, 0));
        FList.SetImage(row, carried ? I_IMAGENONE : 0);
        // Stays true once a row was marked, so one bad name among many is enough to show the note.
        marked = marked || !carried;
    }
    SetWindowTextW(Control(IDC_HEADER_NOTE),
                   marked ? ui::LoadText(IDS_HEADER_NOT_SENT).c_str() : L"");
}

void TfrmOptions::AddHeaderItem(const std::string& header, const std::string& value) {
    const int row = FList.AddRow(ui::ToWide(header));
    SetRowText(row, 1, value);
}

std::string TfrmOptions::RowText(int row, int column) const {
    // The list holds wide text, the fields std::string: this method and SetRowText are where rows
    // are converted.
    return ui::FromWide(FList.Text(row, column));
}

void TfrmOptions::SetRowText(int row, int column, const std::string& text) {
    FList.SetText(row, column, ui::ToWide(text));
}

void TfrmOptions::FitHeaderColumns() {
    if (!FList)
        return;
    RECT client;
    GetClientRect(FList.Handle(), &client);
    // The halves together are at most the width measured here: 401 pixels give two columns of 200,
    // with one pixel left over.
    const int half = (client.right - client.left) / 2;
    FList.SetColumnWidth(0, half);
    FList.SetColumnWidth(1, half);
}

// The header buttons follow the list on every way out of an edit, a failed one too.
template <typename TBody> void TfrmOptions::EditHeaders(TBody body) {
    try {
        body();
    } catch (...) {
        UpdateHeaderButtons();
        // The error goes on to the caller once the buttons are right.
        throw;
    }
    UpdateHeaderButtons();
}

void TfrmOptions::btnNewHeaderClick() {
    EditHeaders([this] {
        std::string header;
        std::string value;
        // A cancelled editor adds no row.
        if (EditCustomHeader(header, value))
            AddHeaderItem(header, value);
    });
}

void TfrmOptions::btnEditHeaderClick() {
    EditHeaders([this] {
        const int row = SelectedRow();
        // Leaves only the lambda: EditHeaders still updates the buttons.
        if (row < 0)
            return;
        // Copies are edited, and the row takes them only if the editor was confirmed, both columns
        // together.
        std::string header = RowText(row, 0);
        std::string value = RowText(row, 1);
        if (EditCustomHeader(header, value)) {
            SetRowText(row, 0, header);
            SetRowText(row, 1, value);
        }
    });
}

void TfrmOptions::btnDeleteHeaderClick() {
    const int row = SelectedRow();
    if (row >= 0)
        FList.DeleteRow(row);
    // The button disables itself with the selection gone: the focus goes to the row that took
    // its place (the last one when it was last), or to "Add" when the list is empty, so that
    // the keyboard keeps working.
    const int rows = FList.Count();
    HWND focus = Control(IDC_NEW_HEADER);
    if (rows > 0) {
        // Of three rows, deleting row 2 leaves two, and min(2, 1) selects row 1; deleting row 0
        // selects the new row 0. The inner max turns a missing selection, -1, into row 0.
        FList.Select(std::min(std::max(row, 0), rows - 1));
        focus = FList.Handle();
    }
    // After the new selection, so that Edit and Delete are judged by it, and before the focus
    // moves.
    UpdateHeaderButtons();
    SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus), TRUE);
}

// The font is not read here: btnFontClick has already put it into Fields.
void TfrmOptions::ReadFields() {
    auto checked = [this](int id) {
        return IsDlgButtonChecked(GetParent(Control(id)), id) == BST_CHECKED;
    };
    Fields.Toolbar = checked(IDC_TOOLBAR);
    Fields.Statusbar = checked(IDC_STATUSBAR);
    Fields.Maximized = checked(IDC_MAXIMIZED);
    Fields.WordWrap = checked(IDC_WORD_WRAP);
    Fields.BackgroundColor = FColor.Color();
    Fields.AutoDecodeRFC1522 = checked(IDC_AUTO_DECODE);
    Fields.AnalyzeOnOpen = checked(IDC_ANALYZE_OPEN);
    Fields.AnalyzeOnSend = checked(IDC_ANALYZE_SEND);
    // One button of the pair is enough to read: if Windows-1251 is not checked, the other counts
    // as chosen.
    Fields.VornDefault = !checked(IDC_DEFAULT_WIN);
    Fields.EnableHeaderCorrector = checked(IDC_ENABLE_HC);
    if (Fields.HeadersPage) {
        // Without the page both header fields keep what OptionsFromSettings gave them, and the
        // flag is written back unchanged.
        Fields.CustomHeadersDisabled = checked(IDC_DISABLE_CH);
        // The rows from the start are still in it; adding to them would double the list.
        Fields.Headers.clear();
        const int rows = FList.Count();
        for (int row = 0; row < rows; ++row)
            Fields.Headers.push_back({RowText(row, 0), RowText(row, 1)});
    }
}

void ShowOptionsDialog(TSystemSettings& settings) {
    TfrmOptions dialog;
    // Must come before ShowModal, as OnInit takes the page count and the controls' states from
    // Fields.
    dialog.Fields = OptionsFromSettings(settings);
    if (dialog.ShowModal() != IDOK)
        return;
    // Asked while the settings still hold the old value; after ApplyOptions there would be no
    // difference to find. The user is told first, and the settings are saved once the message is
    // closed.
    if (RestartNeeded(dialog.Fields, settings)) {
        ui::TActivationScope scope;
        MessageBoxW(ui::NewWindowOwner(), ui::LoadText(IDS_RESTART_NEEDED).c_str(),
                    ui::LoadText(IDS_PRODUCT).c_str(), MB_OK | MB_ICONINFORMATION);
    }
    ApplyOptions(dialog.Fields, settings);
}

} // namespace vorn
