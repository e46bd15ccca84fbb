// The small controls our dialogs need and Win32 lacks, with thin wrappers over their messages.
// The classes are registered by EnsureControlClasses (ui/Dialog_win.h); templates name them by
// VORN_GAUGE_CLASS, VORN_ENH_LABEL_CLASS and VORN_FIX_IMAGE_CLASS (ui/DialogIds.h).
#pragma once

#include "platform/OwnedHandles_win.h"
#include "settings/PluginDef.h"

#include <windows.h>

#include <cstdint>

namespace vorn::ui {

// The gauge: a bar from 0 to 100 that prints its value as a percentage inside it. Its window
// text is what it prints ("12%").
constexpr UINT GM_SETPOS = WM_USER + 1;      // wParam: 0 to 100 (clamped)
constexpr UINT GM_GETPOS = WM_USER + 2;      // result: the value
constexpr UINT GM_SETBARCOLOR = WM_USER + 3; // lParam: COLORREF

class TGauge {
public:
    explicit TGauge(HWND window) : FWindow(window) {}
    void SetPosition(int value) { SendMessageW(FWindow, GM_SETPOS, static_cast<WPARAM>(value), 0); }
    int Position() const { return static_cast<int>(SendMessageW(FWindow, GM_GETPOS, 0, 0)); }
    void SetBarColor(COLORREF color) { SendMessageW(FWindow, GM_SETBARCOLOR, 0, color); }

private:
    HWND FWindow;
};

// TEnhLabel: a label whose caption can look raised, recessed or shadowed. Alignment, word wrap
// and "&" follow the static control's styles (SS_CENTER, SS_RIGHT, SS_LEFTNOWORDWRAP,
// SS_NOPREFIX); WS_EX_TRANSPARENT leaves the background unpainted.
enum TTextStyle { tsNone, tsRaised, tsRecessed, tsShadow };

constexpr UINT ELM_SETTEXTSTYLE = WM_USER + 1; // wParam: TTextStyle
constexpr UINT ELM_GETTEXTSTYLE = WM_USER + 2;
constexpr UINT ELM_SETSHADOWCOLOR = WM_USER + 3; // lParam: COLORREF
constexpr UINT ELM_SETSHADOWDEPTH = WM_USER + 4; // wParam: pixels
constexpr UINT ELM_SETTEXTCOLOR = WM_USER + 5;   // lParam: COLORREF, CLR_DEFAULT for the parent's

class TEnhLabel {
public:
    explicit TEnhLabel(HWND window) : FWindow(window) {}
    void SetTextStyle(TTextStyle style) {
        SendMessageW(FWindow, ELM_SETTEXTSTYLE, static_cast<WPARAM>(style), 0);
    }
    TTextStyle TextStyle() const {
        return static_cast<TTextStyle>(SendMessageW(FWindow, ELM_GETTEXTSTYLE, 0, 0));
    }
    void SetShadowColor(COLORREF color) { SendMessageW(FWindow, ELM_SETSHADOWCOLOR, 0, color); }
    void SetShadowDepth(int pixels) {
        SendMessageW(FWindow, ELM_SETSHADOWDEPTH, static_cast<WPARAM>(pixels), 0);
    }
    void SetTextColor(COLORREF color) { SendMessageW(FWindow, ELM_SETTEXTCOLOR, 0, color); }

private:
    HWND FWindow;
};

// TFixImage: shows the icon resource its window text names, and sizes itself to the icon. A
// mouse press on it is reported to the parent as WM_NOTIFY with TFixImageMouse.
constexpr UINT FIN_MOUSEDOWN = 1;

struct TFixImageMouse {
    NMHDR Header;     // code FIN_MOUSEDOWN
    UINT Keys;        // the MK_ flags of the press
    bool Alt;         // Alt held
    bool DoubleClick; // the second press of a double click
};

// TFixLabel: a static label that measures its caption anew (after the template has set the
// final text and font): its width fits the caption, its right edge stays for SS_RIGHT.
void FitLabel(HWND label);

// The colour button: a push button (BS_BITMAP) that shows its colour as a swatch; Pick opens
// the system colour dialog preset to it and takes the colour chosen.
class TColorButton {
public:
    TColorButton() = default;
    TColorButton(const TColorButton&) = delete;
    TColorButton& operator=(const TColorButton&) = delete;

    void Attach(HWND button) { FButton = button; }
    void SetColor(TColor color);
    TColor Color() const { return FColor; }
    // True when the user chose a colour.
    bool Pick(HWND owner);

private:
    HWND FButton = nullptr;
    TOwnedBitmap FSwatch;
    TColor FColor = 0;
};

// Our settings' colour values (0x00BBGGRR or a system colour) as the screen shows them.
COLORREF ColorToRGB(TColor color);

// A font of the settings (size in points) for this screen.
LOGFONTW LogFontOf(const TFontDesc& font);
// Whether the system has the face in the character set.
bool FaceExists(const std::string& face, int charset);
// The font the editor shows a font in: LogFontOf it with the face FaceInUse gives, or the
// system's fixed-pitch font of its character set.
LOGFONTW EditorLogFont(const TFontDesc& font);
// The face the system gives a font.
std::wstring FaceOfFont(const LOGFONTW& font);

void RegisterOwnControls();
void UnregisterOwnControls();

} // namespace vorn::ui
