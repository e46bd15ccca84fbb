#include "ui/HeaderEditor_win.h"

#include "ui/Controls_win.h"
#include "ui/DialogIds.h"

namespace vorn {

TfrmHeaderEditor::TfrmHeaderEditor() : TModalDialog(IDD_HEADER_EDITOR) {}

void TfrmHeaderEditor::OnInit() {
    ui::FitLabel(Item(IDC_HEADER_LABEL));
    ui::FitLabel(Item(IDC_VALUE_LABEL));
    ui::SetText(Item(IDC_HEADER_EDIT), Header);
    ui::SetText(Item(IDC_VALUE_EDIT), Value);
}

bool TfrmHeaderEditor::OnCommand(int id, int code, HWND control) {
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
