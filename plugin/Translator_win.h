// The translators' bodies that open the plug-in's dialogs, called by the exports.
#pragma once

#include <cstdint>

namespace vorn {

// ems_queued_properties: the message charset dialog on the host's property-text field of the
// translator record and the message's on/off flag; OK writes both back, Cancel leaves them.
void ShowMessageCharsetDialog(char*& propertyText, std::int32_t& flag);

// ems_plugin_config: the Options dialog, owned by the host's main window.
void ConfigurePlugin();

} // namespace vorn
