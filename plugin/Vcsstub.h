// The list of revision-identification texts that every module registers at start-up.
#pragma once

#include <string>
#include <vector>

namespace vorn {

void RegisterVcsId(std::string text);
// In registration order; never sorted.
const std::vector<std::string>& VcsIds();
void FreeVcsIds();

} // namespace vorn
