// The version text the command reports and writes into X-Vorn-Plugin-Info: the plug-in's own.
#pragma once

namespace vorn::cli {

// Makes GetVersionText answer this build's version: on Windows from the program's version
// resource, which the plug-in's module reads there; elsewhere there is no resource, and the build
// hands its version to the portable stand-in.
void UseOwnVersion();

} // namespace vorn::cli
