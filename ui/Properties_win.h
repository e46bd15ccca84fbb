// The message charset dialog "Message content-type" behind ems_queued_properties.
#pragma once

#include "ui/Dialog_win.h"
#include "ui/Properties.h"

#include <cstdint>

namespace vorn {

class TfrmProp : public ui::TModalDialog {
public:
    TfrmProp();

    // Sets the controls from a message's property text (may be null) and on/off flag; with
    // neither letter in the text, the charset is the default setting's.
    void LoadProperties(const char* text, std::int32_t flag, bool koi8Default);
    // Writes the controls' state back (see StoreChoice).
    void StoreProperties(char*& text, std::int32_t& flag, THostBlocks& blocks) const;

private:
    void OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    void chkDisableClick();

    TPropertiesChoice FChoice;
};

} // namespace vorn
