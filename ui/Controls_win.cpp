#include "ui/Controls_win.h"

#include "platform/ModuleInfo_win.h"
#include "platform/OwnedHandles_win.h"
#include "ui/DialogIds.h"
#include "ui/Dialog_win.h"
#include "ui/Options.h"
#include "ui/WindowProc_win.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <string>
#include <utility>

namespace vorn::ui {

namespace {

// Joined to the empty wide literal, the class name macro becomes a wide string as well.
const wchar_t kGaugeClass[] = L"" VORN_GAUGE_CLASS;
const wchar_t kEnhLabelClass[] = L"" VORN_ENH_LABEL_CLASS;
const wchar_t kFixImageClass[] = L"" VORN_FIX_IMAGE_CLASS;

constexpr COLORREF kNavy = RGB(0, 0, 128);
// The gauge prints in a small Arial: 7 points.
constexpr int kGaugeFontPoints = 7;

// The brush and colours the parent dialog paints a static control's background with.
HBRUSH ParentBackground(HWND window, HDC dc) {
    // The parent may also set the text colour in this DC while it answers; PaintEnhLabel relies on
    // that and reads the colour back afterwards.
    const HWND parent = GetParent(window);
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
    return brush ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

// ---- the gauge ----

struct TGaugeState {
    int Position = 0;
    COLORREF Bar = kNavy;
    TOwnedFont Font;
    LRESULT Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// The edge shrinks the box, the bar and the remainder split what is left, and the percent text
// goes over both. With 200 pixels inside and position 37, the bar takes 74 and the remainder 126.
void PaintGauge(HWND window, TGaugeState& state) {
    const TPaintScope paint(window);
    const HDC dc = paint.DC();
    RECT box;
    GetClientRect(window, &box);
    DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    RECT bar = box;
    bar.right = box.left + MulDiv(box.right - box.left, state.Position, 100);
    RECT rest = box;
    rest.left = bar.right;
    FillRect(dc, &bar, TOwnedBrush(CreateSolidBrush(state.Bar)).Get());
    FillRect(dc, &rest, GetSysColorBrush(COLOR_WINDOW));

    // Created at the first paint, when a DC is at hand to give the resolution, and kept in the
    // state for later paints. At 96 per inch the 7 points give 9 pixels; the minus sign asks for
    // character height, not cell height.
    if (!state.Font) {
        const int height = -MulDiv(kGaugeFontPoints, GetDeviceCaps(dc, LOGPIXELSY), 72);
        state.Font.Reset(CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial"));
    }
    const TSelection font(dc, state.Font.Get());
    SetBkMode(dc, TRANSPARENT);
    const std::wstring text = std::to_wstring(state.Position) + L"%";
    constexpr UINT kFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    // The part over the bar in the window colour, the rest in the window text colour.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, bar.left, bar.top, bar.right, bar.bottom);
    SetTextColor(dc, GetSysColor(COLOR_WINDOW));
    DrawTextW(dc, text.c_str(), -1, &box, kFormat);
    // Clipping can only shrink a region: without this restore the second clip would meet the first
    // in an empty area, and the text beside the bar would be missing.
    RestoreDC(dc, saved);
    IntersectClipRect(dc, rest.left, rest.top, rest.right, rest.bottom);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextW(dc, text.c_str(), -1, &box, kFormat);
}

LRESULT TGaugeState::Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        SetWindowTextW(window, L"0%");
        return 0;
    case GM_SETPOS: {
        // Out-of-range positions are pulled in, -5 to 0 and 130 to 100, so PaintGauge can't draw a
        // bar beyond its box.
        const int value = std::clamp(static_cast<int>(wParam), 0, 100);
        if (value != Position) {
            Position = value;
            InvalidateRect(window, nullptr, TRUE);
        }
        // The window text mirrors the position for whoever reads the control's text; PaintGauge
        // itself draws from Position.
        SetWindowTextW(window, (std::to_wstring(value) + L"%").c_str());
        return 0;
    }
    case GM_GETPOS:
        return Position;
    case GM_SETBARCOLOR:
        Bar = static_cast<COLORREF>(lParam);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    // Reports the background as erased: PaintGauge covers the whole client area, and a separate
    // erase before it would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        PaintGauge(window, *this);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// ---- TEnhLabel ----

struct TEnhLabelState {
    TTextStyle Style = tsNone;
    COLORREF ShadowColor = GetSysColor(COLOR_BTNSHADOW);
    int ShadowDepth = 2;
    // CLR_DEFAULT stands for the colour the parent gives its static controls, looked up anew at
    // each paint.
    COLORREF TextColor = CLR_DEFAULT;
    // Borrowed from the sender of WM_SETFONT, who must keep the font alive while the label uses
    // it. While it is null, painting falls back to the default GUI font.
    HFONT Font = nullptr;
    LRESULT Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// Translates the static control's style bits into DrawText flags, so that the label lays out its
// text as the dialog template asks. Types without a case of their own are drawn left-aligned with
// word wrap.
UINT LabelFormat(HWND window) {
    const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    UINT format = DT_EXPANDTABS;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER:
        format |= DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        format |= DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_LEFTNOWORDWRAP:
        format |= DT_LEFT;
        break;
    default:
        format |= DT_LEFT | DT_WORDBREAK;
        break;
    }
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    return format;
}

// The pixels the text covers in a font, drawn black on white.
int InkOf(HDC reference, HFONT font, const std::wstring& text) {
    const TOwnedDC dc(CreateCompatibleDC(reference));
    const TSelection selectedFont(dc.Get(), font);
    SIZE size = {};
    GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
    const int width = static_cast<int>(size.cx) + 4;
    const int height = static_cast<int>(size.cy) + 2;
    const TOwnedBitmap bitmap(CreateBitmap(width, height, 1, 1, nullptr));
    const TSelection selectedBitmap(dc.Get(), bitmap.Get());
    RECT all = {0, 0, width, height};
    FillRect(dc.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc.Get(), RGB(0, 0, 0));
    SetBkMode(dc.Get(), TRANSPARENT);
    TextOutW(dc.Get(), 1, 1, text.c_str(), static_cast<int>(text.size()));
    int ink = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ink += GetPixel(dc.Get(), x, y) == RGB(0, 0, 0);
    return ink;
}

// Whether a bold font is drawn as bold: a face without bold glyphs at some size (Wine's Tahoma
// above 11 pixels) is drawn with the regular ones.
bool DrawsBold(HDC dc, HFONT font, const std::wstring& text) {
    LOGFONTW log = {};
    if (!font || !GetObjectW(font, sizeof log, &log) || log.lfWeight < FW_BOLD || text.empty())
        return true;
    log.lfWeight = FW_NORMAL;
    const TOwnedFont regular(CreateFontIndirectW(&log));
    return InkOf(dc, font, text) > InkOf(dc, regular.Get(), text);
}

// thicken: the caption drawn again a pixel to the right, for a bold font drawn as regular.
void DrawCaption(HDC dc, const std::wstring& text, RECT box, int dx, int dy, COLORREF color,
                 UINT format, bool thicken = false) {
    OffsetRect(&box, dx, dy);
    SetTextColor(dc, color);
    DrawTextW(dc, text.c_str(), -1, &box, format);
    if (thicken) {
        OffsetRect(&box, 1, 0);
        DrawTextW(dc, text.c_str(), -1, &box, format);
    }
}

void PaintEnhLabel(HWND window, const TEnhLabelState& state) {
    const TPaintScope paint(window);
    const HDC dc = paint.DC();
    RECT box;
    GetClientRect(window, &box);
    const HBRUSH background = ParentBackground(window, dc);
    // The parent's colour for its static controls, before the styles draw in their own.
    const COLORREF parentText = GetTextColor(dc);
    if (!(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT))
        FillRect(dc, &box, background);
    const std::wstring text = GetTextW(window);
    // A bold caption stays bold where the system would draw it with regular glyphs.
    const bool thicken = !DrawsBold(dc, state.Font, text);
    const TSelection font(dc, state.Font ? state.Font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    const UINT format = LabelFormat(window);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    switch (state.Style) {
    case tsRaised:
        DrawCaption(dc, text, box, 1, 1, shadow, format);
        DrawCaption(dc, text, box, -1, -1, highlight, format);
        break;
    case tsRecessed:
        DrawCaption(dc, text, box, 1, 1, highlight, format);
        DrawCaption(dc, text, box, -1, -1, shadow, format);
        break;
    case tsShadow:
        DrawCaption(dc, text, box, state.ShadowDepth, state.ShadowDepth, state.ShadowColor, format,
                    thicken);
        break;
    case tsNone:
        break;
    }
    // The caption's own colour, by default the one the parent gives its static controls.
    COLORREF own = state.TextColor == CLR_DEFAULT ? parentText : state.TextColor;
    if (!IsWindowEnabled(window))
        own = GetSysColor(COLOR_GRAYTEXT);
    DrawCaption(dc, text, box, 0, 0, own, format, thicken);
}

LRESULT TEnhLabelState::Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Setting the value a field already holds causes no repaint. The field is taken by reference,
    // so one lambda serves members of different types.
    auto repaintOnChange = [window](auto& field, auto value) {
        if (field == value)
            return;
        field = value;
        InvalidateRect(window, nullptr, TRUE);
    };
    switch (message) {
    case ELM_SETTEXTSTYLE:
        repaintOnChange(Style, static_cast<TTextStyle>(wParam));
        return 0;
    case ELM_GETTEXTSTYLE:
        return Style;
    case ELM_SETSHADOWCOLOR:
        repaintOnChange(ShadowColor, static_cast<COLORREF>(lParam));
        return 0;
    case ELM_SETSHADOWDEPTH:
        repaintOnChange(ShadowDepth, static_cast<int>(wParam));
        return 0;
    case ELM_SETTEXTCOLOR:
        repaintOnChange(TextColor, static_cast<COLORREF>(lParam));
        return 0;
    case WM_SETFONT:
        Font = reinterpret_cast<HFONT>(wParam);
        // The sender decides on the repaint: with FALSE in lParam the new font shows at the next
        // paint that comes for another reason.
        if (LOWORD(lParam))
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(Font);
    case WM_SETTEXT:
    case WM_ENABLE: {
        // The default procedure goes first, as it stores the new text that the repaint will read.
        // WM_ENABLE needs the repaint because the caption's colour depends on the enabled state.
        const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return result;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        PaintEnhLabel(window, *this);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// ---- TFixImage ----

struct TFixImageState {
    HICON Icon = nullptr;
    LRESULT Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

LRESULT TFixImageState::Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        // The control's initial window text, such as the caption in a dialog template, is the name
        // of the icon resource to load. The icon is loaded with LR_SHARED, so the system owns it
        // and it is not destroyed here.
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        const std::string name = create->lpszName ? FromWide(create->lpszName) : std::string();
        Icon = static_cast<HICON>(
            LoadImageA(platform::OwnModule(), name.c_str(), IMAGE_ICON, 32, 32, LR_SHARED));
        if (Icon) {
            ICONINFO info = {};
            BITMAP bitmap = {};
            GetIconInfo(Icon, &info);
            // The icon's bitmaps are copies of ours to free.
            const TOwnedBitmap color(info.hbmColor);
            const TOwnedBitmap mask(info.hbmMask);
            GetObjectW(info.hbmMask, sizeof bitmap, &bitmap);
            const int width = bitmap.bmWidth;
            // A monochrome icon has no colour bitmap, and its mask holds two images one above the
            // other: a mask 64 high then means an icon 32 high.
            const int height = info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;
            SetWindowPos(window, nullptr, 0, 0, width, height,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    }
    case WM_PAINT: {
        const TPaintScope paint(window);
        RECT box;
        GetClientRect(window, &box);
        FillRect(paint.DC(), &box, ParentBackground(window, paint.DC()));
        if (Icon)
            DrawIconEx(paint.DC(), 0, 0, Icon, 0, 0, 0, nullptr, DI_NORMAL);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        TFixImageMouse press = {};
        press.Header.hwndFrom = window;
        press.Header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
        press.Header.code = FIN_MOUSEDOWN;
        press.Keys = static_cast<UINT>(wParam);
        // The key flags in wParam cover Shift and Ctrl but not Alt, which has to be asked for
        // separately.
        press.Alt = GetKeyState(VK_MENU) < 0;
        press.DoubleClick = message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK ||
                            message == WM_MBUTTONDBLCLK;
        // The send returns only after the parent has handled it, so the record can live on the
        // stack; the parent must not keep its address.
        SendMessageW(GetParent(window), WM_NOTIFY, press.Header.idFrom,
                     reinterpret_cast<LPARAM>(&press));
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

struct TOwnClass {
    const wchar_t* Name;
    WNDPROC Proc;
    UINT Style;
};

// Only the image asks for CS_DBLCLKS. Without it Windows would deliver the second press of a
// double click as a plain button-down, and DoubleClick would stay false.
const TOwnClass kOwnClasses[] = {
    {kGaugeClass, ControlThunk<TGaugeState, &TGaugeState::Message>, 0},
    {kEnhLabelClass, ControlThunk<TEnhLabelState, &TEnhLabelState::Message>, 0},
    {kFixImageClass, ControlThunk<TFixImageState, &TFixImageState::Message>, CS_DBLCLKS},
};

} // namespace

// Measures the caption on a single line in the label's own font and sets the width to match,
// leaving the height alone. Call it after the text and font are set, since later changes don't
// refit the label.
void FitLabel(HWND label) {
    const std::wstring text = GetTextW(label);
    RECT measured = {};
    {
        const TWindowDC dc(label);
        const auto font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
        const TSelection selected(dc.DC(), font ? font : GetStockObject(DEFAULT_GUI_FONT));
        DrawTextW(dc.DC(), text.c_str(), -1, &measured,
                  DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    }

    RECT box;
    GetWindowRect(label, &box);
    // GetWindowRect answers in screen coordinates, while SetWindowPos places a child within its
    // parent's client area.
    MapWindowPoints(nullptr, GetParent(label), reinterpret_cast<POINT*>(&box), 2);
    const int width = measured.right - measured.left;
    const auto style = static_cast<DWORD>(GetWindowLongW(label, GWL_STYLE));
    // A right-aligned label keeps its right edge: one spanning 100 to 200 whose text is 60 wide
    // moves to 140. Others keep their left edge.
    const int left = (style & SS_TYPEMASK) == SS_RIGHT ? box.right - width : box.left;
    SetWindowPos(label, nullptr, left, box.top, width, box.bottom - box.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// With the top bit set, the low byte is a system colour index: 0x8000000F gives GetSysColor(15),
// the button face. Otherwise the value is a COLORREF once its top byte is cleared.
COLORREF ColorToRGB(TColor color) {
    const auto value = static_cast<std::uint32_t>(color);
    if (value & 0x80000000u)
        return GetSysColor(static_cast<int>(value & 0xFF));
    return value & 0x00FFFFFFu;
}

LOGFONTW LogFontOf(const TFontDesc& font) {
    LOGFONTW log = {};
    // Points become pixels at the screen's resolution: size 10 at 96 per inch gives -13, negative
    // for character height.
    log.lfHeight = -MulDiv(font.Size, GetDeviceCaps(TWindowDC(nullptr).DC(), LOGPIXELSY), 72);
    log.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
    log.lfItalic = font.Italic;
    log.lfUnderline = font.Underline;
    log.lfStrikeOut = font.Strikeout;
    log.lfCharSet = font.Charset;
    // The face name is cut to 31 characters, and the zeroed structure supplies the terminator that
    // copy doesn't write.
    const std::wstring name = ToWide(font.Name).substr(0, LF_FACESIZE - 1);
    name.copy(log.lfFaceName, name.size());
    return log;
}

namespace {

int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

} // namespace

bool FaceExists(const std::string& face, int charset) {
    LOGFONTW log = {};
    log.lfCharSet = static_cast<BYTE>(charset);
    const std::wstring name = ToWide(face).substr(0, LF_FACESIZE - 1);
    name.copy(log.lfFaceName, name.size());
    bool found = false;
    EnumFontFamiliesExW(TWindowDC(nullptr).DC(), &log, NoteFace, reinterpret_cast<LPARAM>(&found),
                        0);
    return found;
}

LOGFONTW EditorLogFont(const TFontDesc& font) {
    LOGFONTW log = LogFontOf(font);
    const std::wstring face = ToWide(FaceInUse(font, FaceExists)).substr(0, LF_FACESIZE - 1);
    std::fill(std::begin(log.lfFaceName), std::end(log.lfFaceName), L'\0');
    face.copy(log.lfFaceName, face.size());
    if (face.empty())
        log.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    return log;
}

std::wstring FaceOfFont(const LOGFONTW& font) {
    const TOwnedFont created(CreateFontIndirectW(&font));
    const TWindowDC screen(nullptr);
    const TSelection selected(screen.DC(), created.Get());
    wchar_t face[LF_FACESIZE] = L"";
    GetTextFaceW(screen.DC(), LF_FACESIZE, face);
    return face;
}

void TColorButton::SetColor(TColor color) {
    // Stored even when there is no button yet, so the colour is known but no swatch is built.
    FColor = color;
    if (!FButton)
        return;
    RECT box;
    GetClientRect(FButton, &box);
    // The swatch leaves room for the button's frame and its focus rectangle.
    const int width = std::max(1, static_cast<int>(box.right) - 12);
    const int height = std::max(1, static_cast<int>(box.bottom) - 10);
    TOwnedBitmap swatch;
    {
        const TWindowDC screen(FButton);
        const TOwnedDC dc(CreateCompatibleDC(screen.DC()));
        // Made from the button's DC, because a new memory DC holds a monochrome bitmap and would
        // yield a swatch without colour.
        swatch.Reset(CreateCompatibleBitmap(screen.DC(), width, height));
        const TSelection selected(dc.Get(), swatch.Get());
        RECT area = {0, 0, width, height};
        FillRect(dc.Get(), &area, TOwnedBrush(CreateSolidBrush(ColorToRGB(color))).Get());
        FrameRect(dc.Get(), &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    // The button shows the swatch and does not own it: the old one goes after the new is in.
    SendMessageW(FButton, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(swatch.Get()));
    FSwatch = std::move(swatch);
}

bool TColorButton::Pick(HWND owner) {
    // Static, so the custom colours mixed in the dialog are shared by all colour buttons and last
    // until the module is unloaded.
    static COLORREF custom[16] = {};
    CHOOSECOLORW choose = {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = owner;
    choose.rgbResult = ColorToRGB(FColor);
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT | CC_ANYCOLOR;
    BOOL chosen;
    {
        TActivationScope scope;
        chosen = ChooseColorW(&choose);
    }
    if (!chosen)
        return false;
    // The choice comes back as plain RGB, so a system colour confirmed here becomes a fixed one
    // and no longer follows the system settings. Cancelling returns earlier and leaves colour and
    // swatch untouched.
    SetColor(static_cast<TColor>(choose.rgbResult));
    return true;
}

void RegisterOwnControls() {
    for (const TOwnClass& own : kOwnClasses) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.style = own.Style;
        wc.lpfnWndProc = own.Proc;
        wc.hInstance = platform::OwnModule();
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = own.Name;
        RegisterModuleClass(wc);
    }
}

// Windows refuses to unregister a class while a window of it still exists, so the dialogs must be
// closed first.
void UnregisterOwnControls() {
    for (const TOwnClass& own : kOwnClasses)
        UnregisterClassW(own.Name, platform::OwnModule());
}

} // namespace vorn::ui
