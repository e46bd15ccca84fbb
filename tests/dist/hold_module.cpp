// Holds a DLL loaded, as the mail client holds Vorn.dll while it runs: hold_module.exe DLL FLAG
// loads DLL, makes the file FLAG.held, and ends (freeing the DLL) once the file FLAG exists.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: hold_module.exe DLL FLAG\n", stderr);
        return 2;
    }
    const HMODULE module = LoadLibraryW(argv[1]);
    if (!module) {
        std::fprintf(stderr, "hold_module: cannot load the DLL: error %lu\n", GetLastError());
        return 1;
    }
    const std::wstring held = std::wstring(argv[2]) + L".held";
    CloseHandle(CreateFileW(held.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    while (GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES)
        Sleep(100);
    FreeLibrary(module);
    return 0;
}
