#include "cli/Version.h"

namespace vorn::cli {

// vorn.rc gives the program the plug-in's version resource, which GetVersionText reads.
void UseOwnVersion() {}

} // namespace vorn::cli
