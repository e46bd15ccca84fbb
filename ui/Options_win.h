// The "Options" dialog: every setting of the plug-in and the list of custom headers.
#pragma once

#include "platform/OwnedHandles_win.h"
#include "ui/Controls_win.h"
#include "ui/Dialog_win.h"
#include "ui/ListView_win.h"
#include "ui/Options.h"

namespace vorn {

// Runs the dialog on the settings; on OK updates them and saves them to the registry (with
// the restart message when "Enable header corrector by default" changed).
void ShowOptionsDialog(TSystemSettings& settings);

class TfrmOptions : public ui::TModalDialog {
public:
    TfrmOptions();

    // Filled by the caller, read back after OK.
    TOptionsFields Fields;

private:
    enum TPage { tshMainWindow, tshAdvanced, tshCustomHeaders, kPageCount };

    void OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    bool OnDialogKey(const MSG& message) override;

    void FormShow();
    void ShowPage(int index);
    void btnFontClick();
    void UpdateFontButton();
    void DrawFontButton(const DRAWITEMSTRUCT& item);
    void UpdateHeaderButtons();
    // The rows whose header mail cannot carry get the warning sign, and the note says why.
    void MarkHeaderRows();
    void AddHeaderItem(const std::string& header, const std::string& value);
    void FitHeaderColumns();
    template <typename TBody> void EditHeaders(TBody body);
    void btnNewHeaderClick();
    void btnEditHeaderClick();
    void btnDeleteHeaderClick();
    int SelectedRow() const;
    std::string RowText(int row, int column) const;
    void SetRowText(int row, int column, const std::string& text);
    void AddHint(HWND button, unsigned hintId); // a string of ui/StringIds.h
    void ReadFields();

    HWND Control(int id) const;

    HWND FTabs = nullptr;
    HWND FPages[kPageCount] = {};
    int FPageCount = 0;
    ui::TListView FList;
    TOwnedImageList FMarks;
    HWND FTips = nullptr;
    TOwnedFont FFontButtonFont;
    TOwnedIcon FHeaderIcons[3];
    ui::TColorButton FColor;
};

} // namespace vorn
