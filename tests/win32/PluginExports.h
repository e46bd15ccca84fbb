// Vorn.dll as a host loads it: the module and its ten entry points, found by name.
#pragma once

#include "plugin/ems_win.h"

#include <windows.h>

namespace vorn::test {

struct TPluginExports {
    HMODULE Module = nullptr;
    TPluginVersionProc Version = nullptr;
    TPluginInitProc Init = nullptr;
    TTranslatorInfoProc Info = nullptr;
    TCanTranslateProc Can = nullptr;
    TTranslateFileProc Translate = nullptr;
    TPluginConfigProc Config = nullptr;
    TQueuedPropertiesProc Queued = nullptr;
    TPluginFinishProc Finish = nullptr;
    TFreeProc Free = nullptr;
    TNonPluginEntryProc Standalone = nullptr;
};

template <typename T> T ExportOf(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loads the DLL (it stays loaded, as in the host); Module is null when it cannot be loaded.
inline TPluginExports LoadPlugin(const char* path) {
    TPluginExports p;
    p.Module = LoadLibraryA(path);
    if (!p.Module)
        return p;
    p.Version = ExportOf<TPluginVersionProc>(p.Module, "ems_plugin_version");
    p.Init = ExportOf<TPluginInitProc>(p.Module, "ems_plugin_init");
    p.Info = ExportOf<TTranslatorInfoProc>(p.Module, "ems_translator_info");
    p.Can = ExportOf<TCanTranslateProc>(p.Module, "ems_can_translate");
    p.Translate = ExportOf<TTranslateFileProc>(p.Module, "ems_translate_file");
    p.Config = ExportOf<TPluginConfigProc>(p.Module, "ems_plugin_config");
    p.Queued = ExportOf<TQueuedPropertiesProc>(p.Module, "ems_queued_properties");
    p.Finish = ExportOf<TPluginFinishProc>(p.Module, "ems_plugin_finish");
    p.Free = ExportOf<TFreeProc>(p.Module, "ems_free");
    p.Standalone = ExportOf<TNonPluginEntryProc>(p.Module, "non_plugin_entry");
    return p;
}

// The host's hidden main window on the calling thread, of the class the plug-in looks for.
inline HWND CreateHostWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TesselMainWindow";
    RegisterClassA(&wc);
    return CreateWindowA("TesselMainWindow", "Tessel", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                         nullptr, wc.hInstance, nullptr);
}

} // namespace vorn::test
