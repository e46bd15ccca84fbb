// What the About box shows, apart from its window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// The line with the years and the author.
inline constexpr char kCopyrightLine[] = "Copyright \xA9 2026 the Vorn developers";

// The credits: one rich-text document (names in bold, web addresses underlined).
std::string_view CreditsDocument();

// A press on the logo shows the revision texts exactly when it is the second press of a double
// click with Shift, Ctrl and Alt held together.
bool IsVcsInfoGesture(bool shift, bool ctrl, bool alt, bool doubleClick);

// The revision texts, each followed by CR LF.
std::string VcsInfoText(const std::vector<std::string>& ids);

} // namespace vorn
