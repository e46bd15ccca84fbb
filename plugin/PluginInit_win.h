// The plug-in's life between ems_plugin_init and ems_plugin_finish, and its owner window.
#pragma once

#include <windows.h>

namespace vorn {

// Creates SystemSettings (loading every setting; a previous object is freed first) and sets
// the application icon.
void PluginStartup();
// Frees SystemSettings.
void PluginShutdown();

// If no owner window is set yet, looks for the host's main window and makes it the owner.
void AttachToHost();

// The window that owns every window of the plug-in; null until found or given.
HWND OwnerWindow();
void SetOwnerWindow(HWND window);

// "MAINICON", shown by the plug-in's windows; null before PluginStartup.
HICON ApplicationIcon();

} // namespace vorn
