// Small Win32 helpers of the plug-in's shell.
#pragma once

#include <windows.h>

namespace vorn {

constexpr char kHostWindowClass[] = "TesselMainWindow";

// The calling thread's top-level window of the host's main-window class, or null.
HWND FindHostWindow();

} // namespace vorn
