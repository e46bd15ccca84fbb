// The "About" box: name, version, the years and the author, the credits on request.
#pragma once

#include "platform/OwnedHandles_win.h"
#include "ui/Dialog_win.h"

namespace vorn {

// A new box for each call, closed by OK, Enter, Esc or the close box.
void ShowAboutBox();

class TfrmAbout : public ui::TModalDialog {
public:
    TfrmAbout();

private:
    void OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

    void FormCreate();
    void btnCreditsClick();
    void LoadCredits();
    void SetCreditsShown(bool shown);

    int FFullHeight = 0;
    int FCreditsHeight = 0;
    TOwnedFont FTitleFont;
};

} // namespace vorn
