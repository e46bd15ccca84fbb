// The "Custom header" dialog: edits one custom header's name and value.
#pragma once

#include "platform/OwnedHandles_win.h"
#include "ui/Dialog_win.h"

#include <string>

namespace vorn {

// True when the user confirmed: both strings then hold the two fields as typed (nothing is
// checked); otherwise false and both are unchanged.
bool EditCustomHeader(std::string& header, std::string& value);

class TfrmHeaderEditor : public ui::TModalDialog {
public:
    TfrmHeaderEditor();

    std::string Header;
    std::string Value;

private:
    void OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;

    TOwnedFont FFont;
};

} // namespace vorn
