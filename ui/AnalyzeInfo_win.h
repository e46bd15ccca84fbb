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
    void FitRows();

    TAnalysisResult FResult;
    TOwnedFont FBold;
};

} // namespace vorn
