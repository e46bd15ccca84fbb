// Starts the program named first in the environment variable VORN_COMMAND_LINE with exactly that
// command line, waits for it and ends with its exit status: Windows programs parse their own
// command line, and Wine's start from a Unix shell quotes every argument again.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain() {
    const DWORD size = GetEnvironmentVariableW(L"VORN_COMMAND_LINE", nullptr, 0);
    if (size == 0) {
        std::fputs("exact_command_line: VORN_COMMAND_LINE is not set\n", stderr);
        return 125;
    }
    std::wstring line(size, L'\0');
    line.resize(GetEnvironmentVariableW(L"VORN_COMMAND_LINE", line.data(), size));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "exact_command_line: cannot start: error %lu\n", GetLastError());
        return 126;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 127;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
