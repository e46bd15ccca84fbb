/*
 * Turns an analysis result into plain values for the dialog to copy into its controls: gauge
 * positions, the marked row and the button state.
 */
#include "ui/AnalyzeInfo.h"

#include <cmath>

namespace vorn {

int GaugeValue(double share) {
    if (!(share > 0)) // NaN too
        return 0;
    if (share >= 100)
        return 100;
    const double whole = std::floor(share);
    const double fraction = share - whole;
    auto value = static_cast<int>(whole);
    if (fraction > 0.5 || (fraction == 0.5 && value % 2 != 0))
        ++value;
    return value;
}

TAnalyzeView AnalyzeView(const TAnalysisResult& result) {
    TAnalyzeView view;
    for (int reading = 0; reading < kReadingCount; ++reading)
        view.Gauges[reading] = GaugeValue(result.Shares[reading]);
    // A verdict of kReadingCount or above names no reading and keeps the defaults, row -1 and
    // "Apply" disabled.
    if (result.Verdict < kReadingCount) {
        view.MarkedRow = result.Verdict;
        view.ApplyEnabled = true;
    } else {
        view.CancelCaption = "Close";
    }
    return view;
}

} // namespace vorn
