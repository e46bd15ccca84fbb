/*
 * Runs a modal dialog with two text fields, a header's name and its value. EditCustomHeader copies
 * the strings in, OnInit shows them, OnCommand reads them back on OK, and the caller's strings are
 * written last.
 */
#include "ui/HeaderEditor_win.h"

#include "ui/Controls_win.h"
#include "ui/DialogIds.h"

namespace vorn {

namespace {

// The dialog's font: MS Sans Serif, 10 pixels high at 96 pixels per inch.
constexpr int kFontPixels = 10;
constexpr int kDesignDpi = 96;

// Called once for each child window; returning TRUE keeps the enumeration going, where FALSE would
// leave the remaining controls with their old font.
BOOL CALLBACK SetFontOf(HWND control, LPARAM font) {
    SendMessageW(control, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return TRUE;
}

} // namespace

TfrmHeaderEditor::TfrmHeaderEditor() : TModalDialog(IDD_HEADER_EDITOR) {}

void TfrmHeaderEditor::OnInit() {
    // Before the labels measure their captions.
    FFont.Reset(CreateFontW(-ui::ScalePixels(kFontPixels, kDesignDpi), 0, 0, 0, FW_NORMAL, FALSE,
                            FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif"));
    // If the font could not be created, the controls keep the one they have and the dialog still
    // opens.
    if (FFont) {
        SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Get()), FALSE);
        EnumChildWindows(Handle(), SetFontOf, reinterpret_cast<LPARAM>(FFont.Get()));
    }
    ui::FitLabel(Item(IDC_HEADER_LABEL));
    ui::FitLabel(Item(IDC_VALUE_LABEL));
    ui::SetText(Item(IDC_HEADER_EDIT), Header);
    ui::SetText(Item(IDC_VALUE_EDIT), Value);
}

bool TfrmHeaderEditor::OnCommand(int id, int code, HWND control) {
    // The fields are copied before the base class handles the click, so Header and Value are
    // filled by the time it acts on it.
    if (id == IDOK && code == BN_CLICKED) {
        Header = ui::GetText(Item(IDC_HEADER_EDIT));
        Value = ui::GetText(Item(IDC_VALUE_EDIT));
    }
    return TModalDialog::OnCommand(id, code, control);
}

bool EditCustomHeader(std::string& header, std::string& value) {
    TfrmHeaderEditor dialog;
    dialog.Header = header;
    dialog.Value = value;
    if (dialog.ShowModal() != IDOK)
        return false;
    header = dialog.Header;
    value = dialog.Value;
    return true;
}

} // namespace vorn
