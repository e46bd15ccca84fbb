// The "Charset analyzing results" dialog: the four shares of one analysis as bars.
#pragma once

#include "ui/AnalyzeInfo.h"
#include "ui/Dialog_win.h"

namespace vorn {

// Shows the analysis modally; true exactly when the user pressed "Apply".
bool ExecuteAnalyzeInfo(const TAnalysisResult& result);

class TfrmAnalyzeInfo : public ui::TModalDialog {
public:
    explicit TfrmAnalyzeInfo(const TAnalysisResult& result);
    ~TfrmAnalyzeInfo() override;

private:
    void OnInit() override;

    TAnalysisResult FResult;
    HFONT FBold = nullptr;
};

} // namespace vorn
