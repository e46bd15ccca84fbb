#include "plugin/WinUtils.h"

#include <cstring>

namespace vorn {

namespace {

BOOL CALLBACK MatchHostWindow(HWND window, LPARAM param) {
    // Room for 19 characters and the NUL: a longer class name cannot match.
    char name[20] = {};
    if (GetClassNameA(window, name, sizeof name) == 0)
        return TRUE;
    if (std::strcmp(name, kHostWindowClass) != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(param) = window;
    return FALSE;
}

} // namespace

HWND FindHostWindow() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), MatchHostWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

HMODULE PluginModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&PluginModule), &module);
    return module;
}

} // namespace vorn
