// What the About box shows, apart from its window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// A press on the logo shows the revision texts exactly when it is the second press of a double
// click with Shift, Ctrl and Alt held together.
bool IsVcsInfoGesture(bool shift, bool ctrl, bool alt, bool doubleClick);

// The revision texts, each followed by CR LF.
std::string VcsInfoText(const std::vector<std::string>& ids);

} // namespace vorn
