#include "plugin/PluginInit_win.h"

#include "platform/ModuleInfo_win.h"
#include "plugin/WinUtils_win.h"
#include "settings/PluginDef.h"

namespace vorn {

namespace {

HWND Owner = nullptr;
HICON AppIcon = nullptr;

} // namespace

void PluginStartup() {
    auto* settings = new TSystemSettings("Oru", "Vorn Plug-in", "2.0");
    delete SystemSettings;
    SystemSettings = settings;
    AppIcon = static_cast<HICON>(LoadImageA(platform::OwnModule(), "MAINICON", IMAGE_ICON, 0, 0,
                                            LR_DEFAULTSIZE | LR_SHARED));
}

void PluginShutdown() {
    delete SystemSettings;
    SystemSettings = nullptr;
}

void AttachToHost() {
    // A window handed to non_plugin_entry may be gone since: then the host's is looked up.
    if (!Owner || !IsWindow(Owner))
        Owner = FindHostWindow();
}

HWND OwnerWindow() {
    return Owner;
}

void SetOwnerWindow(HWND window) {
    Owner = window;
}

HICON ApplicationIcon() {
    return AppIcon;
}

} // namespace vorn
