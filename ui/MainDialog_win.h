// The interactive translator window: a Win32 window that binds the portable TMainDialogText to a
// wide-character editor, a menu, a dockable toolbar and a status bar, run in a modal loop of its
// own.
#pragma once

#include "mime/MessageFile.h"
#include "settings/PluginDef.h"

#include <windows.h>

namespace vorn {

// Shows the window on the lines (creating it at the first call) until the user closes it. True
// when the user chose "&Save and exit"; the lines then hold the edited message. Otherwise false,
// and the lines are left as they were. An error while the message is loaded propagates. The
// window shows the settings, and its Options command edits and saves them.
bool ExecuteMainDialog(TLines& lines, TSystemSettings& settings);

// The window as it is now, or null before the first call: for tests and screenshots.
HWND MainDialogWindow();

// Destroys the window kept between calls (ems_plugin_finish; not at the module's unload).
void DestroyMainDialog();

} // namespace vorn
