/*
 * Decides which press on the logo reveals the revision texts and joins those texts for display.
 */
#include "ui/About.h"

namespace vorn {

bool IsVcsInfoGesture(bool shift, bool ctrl, bool alt, bool doubleClick) {
    return shift && ctrl && alt && doubleClick;
}

std::string VcsInfoText(const std::vector<std::string>& ids) {
    std::string text;
    for (const std::string& id : ids)
        text += id + "\r\n";
    return text;
}

} // namespace vorn
