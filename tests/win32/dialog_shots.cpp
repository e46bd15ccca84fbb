// Takes a picture of each window of the real Vorn.dll, as a user sees it on the screen.
//
//     dialog_shots.exe VORN.DLL OUTDIR
//
// Writes OUTDIR/NAME.bmp for every entry of kShots; tools/screenshots.sh turns them into the
// PNG files of docs/screenshots/. An entry opens its window through the plug-in on the main
// thread, as the host would, and acts on it from a second thread: waits for it, brings it into
// the state to be shown, shoots it and closes it.
#include "DialogDriver.h"
#include "plugin/ems_win.h"
#include "ui/DialogIds.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vorn::test;

struct TPlugin {
    HMODULE Module = nullptr;
    vorn::TPluginInitProc Init = nullptr;
    vorn::TPluginConfigProc Config = nullptr;
    vorn::TQueuedPropertiesProc Queued = nullptr;
    vorn::TPluginFinishProc Finish = nullptr;
    vorn::TFreeProc Free = nullptr;
    vorn::TNonPluginEntryProc Standalone = nullptr;
};

template <typename T> T Proc(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::string OutDir;
int Failures = 0;

// The window as it is on the screen, frame included, into a 24-bit BMP file.
void Shoot(HWND window, const std::string& name) {
    // Let the window and its controls finish painting.
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(500);
    RECT box{};
    GetWindowRect(window, &box);
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, box.left, box.top, SRCCOPY | CAPTUREBLT);
    SelectObject(memory, old);

    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    const int stride = (width * 3 + 3) & ~3;
    std::vector<char> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
              reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    std::ofstream out(OutDir + "/" + name + ".bmp", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    if (!out) {
        std::fprintf(stderr, "dialog_shots: cannot write %s\n", name.c_str());
        ++Failures;
        return;
    }
    std::printf("%s: %d x %d\n", name.c_str(), width, height);
}

// Waits for the window, shoots it, and closes it with Cancel.
void ShootAndCancel(DWORD thread, const wchar_t* caption, const std::string& name) {
    HWND window = WaitForWindow(thread, caption);
    if (!window) {
        ++Failures;
        return;
    }
    Shoot(window, name);
    Click(window, IDCANCEL);
    WaitGone(window);
}

struct TShot {
    const char* Name;
    // On the main thread: opens the window through the plug-in and returns when it closes.
    std::function<void(TPlugin&)> Open;
    // On the user's thread.
    std::function<void(DWORD)> Act;
};

const std::vector<TShot> kShots = {
    {"message-content-type",
     [](TPlugin& p) {
         vorn::TTranslatorRec rec{};
         rec.Id = 2;
         char text[] = "W";
         rec.Properties = text;
         std::int32_t flag = 1;
         p.Queued(0, &rec, &flag);
     },
     [](DWORD thread) { ShootAndCancel(thread, L"Message content-type", "message-content-type"); }},
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dialog_shots.exe VORN.DLL OUTDIR\n");
        return 2;
    }
    OutDir = argv[2];
    CreateDirectoryA(OutDir.c_str(), nullptr);

    // The host's main window, hidden, so that the plug-in's windows belong to it.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TesselMainWindow";
    RegisterClassA(&wc);
    CreateWindowA("TesselMainWindow", "Tessel", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                  nullptr, wc.hInstance, nullptr);

    TPlugin plugin;
    plugin.Module = LoadLibraryA(argv[1]);
    if (!plugin.Module) {
        std::fprintf(stderr, "dialog_shots: cannot load %s\n", argv[1]);
        return 2;
    }
    plugin.Init = Proc<vorn::TPluginInitProc>(plugin.Module, "ems_plugin_init");
    plugin.Config = Proc<vorn::TPluginConfigProc>(plugin.Module, "ems_plugin_config");
    plugin.Queued = Proc<vorn::TQueuedPropertiesProc>(plugin.Module, "ems_queued_properties");
    plugin.Finish = Proc<vorn::TPluginFinishProc>(plugin.Module, "ems_plugin_finish");
    plugin.Free = Proc<vorn::TFreeProc>(plugin.Module, "ems_free");
    plugin.Standalone = Proc<vorn::TNonPluginEntryProc>(plugin.Module, "non_plugin_entry");

    vorn::TPluginInfoRec info{};
    plugin.Init(0, 0, 0, &info);
    plugin.Free(info.Description);
    plugin.Free(info.Icon);
    for (const TShot& shot : kShots) {
        std::printf("%s ...\n", shot.Name);
        std::fflush(stdout);
        AsUser([&] { shot.Open(plugin); }, shot.Act);
    }
    plugin.Finish(0);
    return Failures == 0 ? 0 : 1;
}
