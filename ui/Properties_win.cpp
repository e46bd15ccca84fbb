/*
 * Lets the user choose a message's charset or switch the header corrector off. LoadProperties must
 * come before the dialog is shown, because OnInit sets the controls from FChoice. OK copies the
 * controls back into FChoice, from which StoreProperties then writes, so after a cancel it still
 * holds the loaded choice.
 */
#include "ui/Properties_win.h"

#include "settings/PluginDef.h"
#include "ui/DialogIds.h"

namespace vorn {

TfrmProp::TfrmProp() : TModalDialog(IDD_PROP) {}

void TfrmProp::LoadProperties(const char* text, std::int32_t flag, bool koi8Default) {
    FChoice = ChoiceFromProperties(text, flag, koi8Default);
}

void TfrmProp::StoreProperties(char*& text, std::int32_t& flag, THostBlocks& blocks) const {
    StoreChoice(FChoice, text, flag, blocks);
}

void TfrmProp::OnInit() {
    CheckRadioButton(Handle(), IDC_PROP_KOI, IDC_PROP_WIN,
                     FChoice.Vorn ? IDC_PROP_KOI : IDC_PROP_WIN);
    SetChecked(IDC_PROP_DISABLE, FChoice.Disabled);
    // Setting the box from code sends no click, so the radio buttons are enabled or disabled by a
    // direct call.
    chkDisableClick();
}

bool TfrmProp::OnCommand(int id, int code, HWND control) {
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_PROP_DISABLE:
            chkDisableClick();
            return true;
        case IDOK:
            FChoice.Disabled = IsChecked(IDC_PROP_DISABLE);
            FChoice.Vorn = !IsChecked(IDC_PROP_WIN);
            break;
        default:
            break;
        }
    }
    return TModalDialog::OnCommand(id, code, control);
}

void TfrmProp::chkDisableClick() {
    const bool enabled = !IsChecked(IDC_PROP_DISABLE);
    EnableItem(IDC_PROP_ENCODING, enabled);
    EnableItem(IDC_PROP_KOI, enabled);
    EnableItem(IDC_PROP_WIN, enabled);
}

} // namespace vorn
