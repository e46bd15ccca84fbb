// Goes through a setup program's or an uninstaller's pages as a user who accepts each one:
// starts the command line in VORN_COMMAND_LINE, clicks the wizard's default button (Next,
// Install, Uninstall, Close) whenever it is enabled, answers each message box with Cancel where
// it has one (else OK), prints every message box's text and the last page's texts, and ends
// with the program's exit status. With a folder as its argument it saves a picture of each new
// page and message box there (shot-NN.bmp).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring Text(HWND window) {
    wchar_t text[4096] = L"";
    GetWindowTextW(window, text, 4096);
    return text;
}

void Print(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), size, nullptr, nullptr);
    std::printf("%s\n", utf8.c_str());
    std::fflush(stdout);
}

struct TSearch {
    DWORD Process;
    std::vector<HWND> Found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TSearch*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->Process && IsWindowVisible(window))
        search->Found.push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectText(HWND child, LPARAM param) {
    auto* texts = reinterpret_cast<std::wstring*>(param);
    if (IsWindowVisible(child)) {
        wchar_t name[64] = L"";
        GetClassNameW(child, name, 64);
        const std::wstring text = Text(child);
        if (!text.empty() && std::wstring(name) != L"Button")
            *texts += text + L"\n";
    }
    return TRUE;
}

// All the visible texts inside a window but its buttons', one a line.
std::wstring Texts(HWND window) {
    std::wstring texts;
    EnumChildWindows(window, CollectText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

void Shoot(HWND window, const std::string& folder, int& count) {
    if (folder.empty())
        return;
    RECT rect;
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, old);
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    const DWORD size = stride * static_cast<DWORD>(height);
    BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof file + sizeof info.bmiHeader + size), 0,
                          0, static_cast<DWORD>(sizeof file + sizeof info.bmiHeader)};
    char name[32];
    std::snprintf(name, sizeof name, "\\shot-%02d.bmp", ++count);
    if (FILE* out = std::fopen((folder + name).c_str(), "wb")) {
        std::fwrite(&file, sizeof file, 1, out);
        std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
        std::fwrite(bits, size, 1, out);
        std::fclose(out);
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

constexpr int kMessageText = 0xFFFF; // the static text of a message box
constexpr DWORD kTimeoutMs = 120000;

} // namespace

int main(int argc, char** argv) {
    const std::string shots = argc > 1 ? argv[1] : "";
    wchar_t line[4096] = L"";
    if (!GetEnvironmentVariableW(L"VORN_COMMAND_LINE", line, 4096)) {
        std::fputs("click_through: VORN_COMMAND_LINE is not set\n", stderr);
        return 125;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "click_through: cannot start: error %lu\n", GetLastError());
        return 126;
    }
    int count = 0;
    std::wstring lastPage;
    std::wstring lastShot;
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(process.hProcess, 200) == WAIT_TIMEOUT) {
        if (GetTickCount() - start > kTimeoutMs) {
            std::fputs("click_through: the program did not end\n", stderr);
            TerminateProcess(process.hProcess, 124);
            return 124;
        }
        TSearch search{process.dwProcessId, {}};
        EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
        for (HWND window : search.Found) {
            if (HWND message = GetDlgItem(window, kMessageText)) {
                Sleep(300); // drawn
                Shoot(window, shots, count);
                Print(L"message: " + Text(message));
                const HWND cancel = GetDlgItem(window, IDCANCEL);
                PostMessageW(window, WM_COMMAND, cancel ? IDCANCEL : IDOK, 0);
                Sleep(300);
                break;
            }
            const HWND next = GetDlgItem(window, IDOK);
            if (next && IsWindowEnabled(next) && IsWindowVisible(next)) {
                Sleep(300);
                const std::wstring page = Texts(window);
                if (page != lastShot) {
                    Shoot(window, shots, count);
                    lastShot = page;
                }
                lastPage = page;
                PostMessageW(window, WM_COMMAND, IDOK, 0);
                Sleep(300);
                break;
            }
        }
    }
    Print(L"last page:\n" + lastPage);
    DWORD status = 127;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
