// The translators' bodies that open the plug-in's windows and dialogs, called by the exports.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace vorn {

// ems_queued_properties: the message charset dialog on the host's property-text field of the
// translator record and the message's on/off flag; OK writes both back, Cancel leaves them.
void ShowMessageCharsetDialog(char*& propertyText, std::int32_t& flag);

// ems_plugin_config: the Options dialog, owned by the host's main window.
void ConfigurePlugin();

// Translator 1: the interactive window on the message; true when the user saved, and the
// output file then holds the edited message. Nothing is written otherwise.
bool TranslateInteractive(const std::string& inputPath, const std::string& outputPath);

// The windows kept between calls and our window classes go: at
// ems_plugin_finish and when the last window of non_plugin_entry's own session closes. Never at
// the module's unload, where the loader lock is held.
void ReleaseWindows();

// non_plugin_entry: the window on an empty text, owned by the given window; what the user
// saves goes nowhere.
void RunStandalone(HWND window);

} // namespace vorn
