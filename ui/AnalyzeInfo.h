// What the analysis results dialog shows of an analysis, apart from its window.
#pragma once

#include "analysis/StatAnalyzer.h"

namespace vorn {

// A share as its gauge shows it: rounded to the nearest whole percent, a half to the even
// neighbour (12.5 shows 12, 13.5 shows 14), kept within 0 to 100.
int GaugeValue(double share);

struct TAnalyzeView {
    int Gauges[kReadingCount] = {};
    int MarkedRow = -1;        // the verdict's row, -1 for none
    bool ApplyEnabled = false; // "Apply" only with a verdict
    const char* CancelCaption = "Cancel";
};

// The marking follows the verdict alone, not the largest share.
TAnalyzeView AnalyzeView(const TAnalysisResult& result);

} // namespace vorn
