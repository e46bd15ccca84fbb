#include "ui/AnalyzeInfo_win.h"

#include "ui/Controls_win.h"
#include "ui/DialogIds.h"
#include "ui/Dpi.h"
#include "ui/StringIds.h"

#include <algorithm>
#include <string>

namespace vorn {

namespace {

struct TRow {
    int Label;
    int Gauge;
    COLORREF Bar;
    unsigned Caption; // in the user's language
};

// Rows 1 to 4: readings 0 to 3.
constexpr TRow kRows[kReadingCount] = {
    {IDC_LBL_VORN, IDC_G_VORN, RGB(0, 0, 255), IDS_READING_VORN},                        // blue
    {IDC_LBL_WIN1251, IDC_G_WIN1251, RGB(255, 0, 0), IDS_READING_WIN1251},               // red
    {IDC_LBL_WIN2KOI_KOI, IDC_Q_WIN2KOI_KOI, RGB(0, 128, 128), IDS_READING_WIN2KOI_KOI}, // teal
    {IDC_LBL_KOI2WIN_WIN, IDC_Q_KOI2WIN_WIN, RGB(255, 0, 255), IDS_READING_KOI2WIN_WIN}, // fuchsia
};

constexpr int kShadowDepth = 2; // pixels at 96 dpi, the label's default

} // namespace

TfrmAnalyzeInfo::TfrmAnalyzeInfo(const TAnalysisResult& result)
    : TModalDialog(IDD_ANALYZE_INFO), FResult(result) {}

void TfrmAnalyzeInfo::ApplyBold() {
    LOGFONTW log = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)), sizeof log, &log);
    log.lfWeight = FW_BOLD;
    TOwnedFont bold(CreateFontIndirectW(&log));
    SendMessageW(Item(IDC_PROBABILITIES), WM_SETFONT, reinterpret_cast<WPARAM>(bold.Get()), TRUE);
    const int marked = AnalyzeView(FResult).MarkedRow;
    if (marked >= 0) {
        const HWND label = Item(kRows[marked].Label);
        ui::TEnhLabel enh(label);
        enh.SetTextStyle(ui::tsShadow);
        enh.SetShadowDepth(ScaledPixels(kShadowDepth, ui::WindowDpi(Handle())));
        SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(bold.Get()), TRUE);
    }
    // The controls take the new font before the old one goes.
    FBold = std::move(bold);
}

INT_PTR TfrmAnalyzeInfo::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (message == WM_DPICHANGED || message == WM_DPICHANGED_AFTERPARENT) {
        // The system's own handling first (the new size, the new fonts), then the bold again.
        DefWindowProcW(Handle(), message, wParam, lParam);
        ApplyBold();
        FitRows();
        handled = true;
        return TRUE;
    }
    return TModalDialog::OnMessage(message, wParam, lParam, handled);
}

void TfrmAnalyzeInfo::OnInit() {
    ApplyBold();

    const TAnalyzeView view = AnalyzeView(FResult);
    for (int reading = 0; reading < kReadingCount; ++reading) {
        const TRow& row = kRows[reading];
        SetWindowTextW(Item(row.Label), ui::LoadText(row.Caption).c_str());
        ui::TGauge gauge(Item(row.Gauge));
        gauge.SetBarColor(row.Bar);
        gauge.SetPosition(view.Gauges[reading]);
    }
    FitRows();
    EnableItem(IDOK, view.ApplyEnabled);
    // The view names the button in English; the user reads it in their language.
    if (view.CancelCaption != std::string_view("Cancel"))
        SetWindowTextW(Item(IDCANCEL), ui::LoadText(IDS_CLOSE).c_str());
    if (!view.ApplyEnabled) {
        // Enter presses the default button: without "Apply" it is the one that closes.
        SendMessageW(Item(IDOK), BM_SETSTYLE, BS_PUSHBUTTON, FALSE);
        SendMessageW(Handle(), DM_SETDEFID, IDCANCEL, 0);
        SendMessageW(Item(IDCANCEL), BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
    }
}

void TfrmAnalyzeInfo::FitRows() {
    // Every label as wide as the widest caption would be marked (bold, with its shadow), so that
    // no caption is cut and the gauges stay in one column; the gauges give up the room.
    const int shadow = ScaledPixels(kShadowDepth, ui::WindowDpi(Handle()));
    const int gap = ScaledPixels(6, ui::WindowDpi(Handle())); // between a caption and its gauge
    int width = 0;
    {
        TWindowDC dc(Handle());
        TSelection bold(dc.DC(), FBold.Get());
        for (const TRow& row : kRows) {
            const std::wstring text = ui::GetTextW(Item(row.Label));
            RECT measured = {};
            DrawTextW(dc.DC(), text.c_str(), -1, &measured, DT_CALCRECT | DT_SINGLELINE);
            width = std::max(width, static_cast<int>(measured.right - measured.left) + shadow);
        }
    }
    for (const TRow& row : kRows) {
        RECT label, gauge;
        GetWindowRect(Item(row.Label), &label);
        GetWindowRect(Item(row.Gauge), &gauge);
        MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&label), 2);
        MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&gauge), 2);
        SetWindowPos(Item(row.Label), nullptr, 0, 0, width, label.bottom - label.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        const LONG left = std::max(gauge.left, label.left + width + gap);
        SetWindowPos(Item(row.Gauge), nullptr, left, gauge.top, gauge.right - left,
                     gauge.bottom - gauge.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

bool ExecuteAnalyzeInfo(const TAnalysisResult& result) {
    TfrmAnalyzeInfo dialog(result);
    return dialog.ShowModal() == IDOK;
}

} // namespace vorn
