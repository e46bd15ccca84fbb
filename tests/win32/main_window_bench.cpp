// How long the user waits for the interactive window on a large message: opening it, switching
// the view, decoding quoted-printable and saving, through the real DLL as the host calls it.
//
//     main_window_bench.exe Vorn.dll SIZE_MB
#include "plugin/ems_win.h"
#include "ui/MainDialogRes.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

template <typename T> T Proc(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

double Seconds(TClock::time_point from) {
    return std::chrono::duration<double>(TClock::now() - from).count();
}

// Posts a command and waits until the window has handled it: a selection posted after it
// shows that the queue has got that far.
void Command(HWND window, int id) {
    const HWND editor = GetDlgItem(window, IDC_MAINDIALOG_EDITOR);
    PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(id), 0);
    PostMessageW(editor, EM_SETSEL, 1, 2);
    for (;;) {
        DWORD start = 0, end = 0;
        SendMessageW(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        if (start == 1 && end == 2)
            break;
        Sleep(5);
    }
    PostMessageW(editor, EM_SETSEL, 0, 0);
    for (;;) {
        DWORD start = 1, end = 1;
        SendMessageW(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        if (start == 0 && end == 0)
            break;
        Sleep(5);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: main_window_bench Vorn.dll SIZE_MB\n");
        return 2;
    }
    const std::size_t size = std::strtoul(argv[2], nullptr, 10) << 20;
    HMODULE module = LoadLibraryA(argv[1]);
    if (!module)
        return 1;
    auto init = Proc<vorn::TPluginInitProc>(module, "ems_plugin_init");
    auto translate = Proc<vorn::TTranslateFileProc>(module, "ems_translate_file");
    vorn::TPluginInfoRec info{};
    init(0, 0, 0, &info);

    // Russian text in Vorn-R, quoted-printable soft breaks now and then.
    const std::string line = "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2! \xFA\xC4\xD2\xC1\xD7\xD3"
                             "\xD4\xD7\xD5\xCA =3D \xD4\xC5\xD3\xD4 0123456789 abcdefghij\r\n";
    std::string message = "Subject: benchmark\r\n\r\n";
    while (message.size() < size)
        message += line;
    const auto dir = std::filesystem::temp_directory_path() / "vorn-window-bench";
    std::filesystem::create_directories(dir);
    const std::string input = (dir / "in.txt").string(), output = (dir / "out.txt").string();
    std::ofstream(input, std::ios::binary) << message;

    double open = 0, toRaw = 0, toKoi = 0, qp = 0, save = 0;
    TClock::time_point saveStart;
    const auto callStart = TClock::now();
    std::thread user([&] {
        HWND window = nullptr;
        while (!(window = FindWindowW(L"TfrmMainDialog", nullptr)) || !IsWindowVisible(window))
            Sleep(5);
        // Visible, and the first message after showing has been handled.
        Command(window, 0);
        open = Seconds(callStart);
        auto t = TClock::now();
        Command(window, IDM_VIEW_1251);
        toRaw = Seconds(t);
        t = TClock::now();
        Command(window, IDM_VIEW_VORN);
        toKoi = Seconds(t);
        t = TClock::now();
        Command(window, IDM_TOOLS_QPDECODE);
        qp = Seconds(t);
        saveStart = TClock::now();
        PostMessageW(window, WM_COMMAND, IDM_FILE_SAVEEXIT, 0);
    });
    char type[] = "text", subtype[] = "plain", version[] = "1.0";
    vorn::TMimeTypeRec mime{4, version, type, subtype, {}};
    vorn::TTranslatorRec rec{};
    rec.Id = 1;
    vorn::TMessageFileRec in{};
    in.Request = 4;
    in.MimeType = &mime;
    in.FileName = const_cast<char*>(input.c_str());
    vorn::TMessageFileRec out{};
    out.FileName = const_cast<char*>(output.c_str());
    const int result = translate(0, &rec, &in, 0, &out, 0);
    user.join();
    save = Seconds(saveStart);
    std::printf("window on a %zu MB message (result %d, %ju bytes written)\n", size >> 20, result,
                static_cast<std::uintmax_t>(std::filesystem::file_size(output)));
    std::printf("  open                        %7.3f s\n", open);
    std::printf("  view Windows-1251           %7.3f s\n", toRaw);
    std::printf("  view Vorn-R                 %7.3f s\n", toKoi);
    std::printf("  decode quoted-printable     %7.3f s\n", qp);
    std::printf("  save and exit               %7.3f s\n", save);
    std::filesystem::remove_all(dir);
    return result == 0 ? 0 : 1;
}
