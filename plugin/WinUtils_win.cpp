#include "plugin/WinUtils_win.h"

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

} // namespace vorn
