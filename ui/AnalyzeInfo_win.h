// The "Charset analyzing results" dialog: the four shares of one analysis as bars.
#pragma once

#include "platform/OwnedHandles_win.h"
#include "ui/AnalyzeInfo.h"
#include "ui/Dialog_win.h"

namespace vorn {

// Shows the analysis modally; true exactly when the user pressed "Apply".
bool ExecuteAnalyzeInfo(const TAnalysisResult& result);

class TfrmAnalyzeInfo : public ui::TModalDialog {
public:
    explicit TfrmAnalyzeInfo(const TAnalysisResult& result);

private:
    void OnInit() override;
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // The bold font from the dialog's own, on the title and the marked row; the shadow as deep
    // as the dpi makes two pixels at 96. Again when the dpi changes: the system then gives every
    // control the dialog's new font, the marked row too.
    void ApplyBold();
    void FitRows();

    TAnalysisResult FResult;
    TOwnedFont FBold;
};

} // namespace vorn
