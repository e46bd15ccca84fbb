// Takes a picture of each window of the real Vorn.dll, as a user sees it on the screen.
//
//     dialog_shots.exe VORN.DLL OUTDIR SAMPLES
//
// With --setup, the pages of the setup program instead (make dist makes it).
//
// Writes OUTDIR/NAME.bmp for every entry of kShots; tools/screenshots.sh turns them into the
// PNG files of docs/screenshots/. An entry opens its window through the plug-in on the main
// thread, as the host would, and acts on it from a second thread: waits for it, brings it into
// the state to be shown, shoots it and closes it.
#include "DialogDriver.h"
#include "PluginExports.h"
#include "codec/Encodings.h"
#include "plugin/ModuleStartup.h"
#include "plugin/ems_win.h"
#include "ui/DialogIds.h"
#include "ui/MainDialogRes.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vorn::test;

using TPlugin = TPluginExports;

std::string OutDir;
std::string SampleDir;
int Failures = 0;

// The windows speak the user's interface language (LC_MESSAGES=ru_RU.UTF-8 under Wine makes it
// Russian); each picture of the Russian interface is named with "-ru".
const bool Russian = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN;
const wchar_t* Caption(const wchar_t* english, const wchar_t* russian) {
    return Russian ? russian : english;
}
const wchar_t* const kWindowCaption =
    Caption(L"Vorn plug-in for Tessel", L"Модуль Vorn для Tessel");

void ShootArea(RECT box, const std::string& name);

// The window as it is on the screen, frame included, into a 24-bit BMP file.
void Shoot(HWND window, const std::string& name) {
    // Let the window and its controls finish painting.
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(500);
    RECT box{};
    GetWindowRect(window, &box);
    ShootArea(box, name);
}

// The window as the moves before left it: only what they left to paint is painted first, so
// that a strip a move did not repaint shows as it is on the screen.
void ShootAsShown(HWND window, const std::string& name, HWND beside = nullptr) {
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(500);
    RECT box{};
    GetWindowRect(window, &box);
    if (beside) {
        RECT other{};
        GetWindowRect(beside, &other);
        UnionRect(&box, &box, &other);
    }
    ShootArea(box, name);
}

// A rectangle of the screen, for a window with the menu or the floating toolbar beside it.
void ShootArea(RECT box, const std::string& shot) {
    const std::string name = Russian ? shot + "-ru" : shot;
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

// The Options dialog on each page in turn, the custom header editor from its page.
void ShootOptions(DWORD thread) {
    HWND options = WaitForWindow(thread, Caption(L"Options", L"Параметры"));
    if (!options) {
        ++Failures;
        return;
    }
    Shoot(options, "options-main-window");
    const HWND tabs = Control(options, IDC_OPTIONS_PAGES);
    const char* const pages[] = {"options-main-window", "options-advanced",
                                 "options-custom-headers"};
    const int pageIds[] = {IDD_OPTIONS_MAIN, IDD_OPTIONS_ADVANCED, IDD_OPTIONS_HEADERS};
    const int firstControls[] = {IDC_FONT_BUTTON, IDC_AUTO_DECODE, IDC_HEADER_LIST};
    for (int page = 1; page < 3; ++page) {
        static_cast<void>(pageIds[page]);
        ClickTab(tabs, page);
        const HWND control = Control(options, firstControls[page]);
        if (!WaitUntil([&] { return IsWindowVisible(control) != FALSE; }))
            ++Failures;
        Shoot(options, pages[page]);
    }
    // A row selected, then the editor on it.
    const HWND list = Control(options, IDC_HEADER_LIST);
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item));
    PostClick(options, IDC_EDIT_HEADER);
    HWND editor = WaitForWindow(thread, Caption(L"Custom header", L"Дополнительный заголовок"));
    if (editor) {
        Shoot(editor, "custom-header");
        Click(editor, IDCANCEL);
        WaitGone(editor);
    } else {
        ++Failures;
    }
    Click(options, IDCANCEL);
    WaitGone(options);
}

// Custom headers as a user may have them, so that their page has rows to show.
void SeedCustomHeaders() {
    const wchar_t key[] = L"Software\\Oru\\Vorn Plug-in\\2.0\\Custom headers";
    auto number = [&](const wchar_t* name, DWORD value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof value);
    };
    auto text = [&](const wchar_t* name, const std::wstring& value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, value.c_str(),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    };
    number(L"No", 0);
    number(L"Disabled", 0);
    number(L"Count", 3);
    text(L"Header0", L"X-Organization");
    text(L"Value0", L"\u041E\u041E\u041E \u00AB\u0420\u043E\u043C\u0430\u0448\u043A\u0430\u00BB");
    text(L"Header1", L"X-Face-Colour");
    text(L"Value1", L"blue");
    // A name with a blank, which outgoing mail cannot carry: the page marks it.
    text(L"Header2", L"X Mood");
    text(L"Value2", L"sunny");
}

// The interactive window on a Russian message in Vorn-R, through translator 1 as the host
// opens it; the sample's path is given relative to the build directory's parent.
void OpenMainWindow(TPlugin& p, const std::string& message) {
    const auto dir = std::filesystem::temp_directory_path() / "vorn-shots";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "in.txt", std::ios::binary) << message;
    vorn::test::TTranslateRecords records(1, dir / "in.txt", dir / "out.txt");
    records.Call(p.Translate);
    std::filesystem::remove_all(dir);
}

std::string SampleMessage() {
    std::ifstream in(SampleDir + "/message-koi8-r.txt", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "Мы сидели за столом и говорили о новостях." in Windows-1251, converted to Vorn-R twice.
std::string ConvertedTwice() {
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += "\xCC\xFB \xF1\xE8\xE4\xE5\xEB\xE8 \xE7\xE0 \xF1\xF2\xEE\xEB\xEE\xEC \xE8 "
                "\xE3\xEE\xE2\xEE\xF0\xE8\xEB\xE8 \xEE \xED\xEE\xE2\xEE\xF1\xF2\xFF\xF5.\r\n";
    return "Subject: =?koi8-r?B?8NLJ18XU?=\r\n\r\n" + vorn::Win2KOI(vorn::Win2KOI(text));
}

void SetAdvanced(const wchar_t* name, DWORD value) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Oru\\Vorn Plug-in\\2.0\\Advanced", 0, nullptr, 0,
                    KEY_WRITE, nullptr, &key, nullptr);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

void Command(HWND window, int id) {
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

RECT Union(HWND a, HWND b) {
    RECT ra{}, rb{}, both{};
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    UnionRect(&both, &ra, &rb);
    return both;
}

// Drags the toolbar by its grip to a point of the screen, as the user would with the mouse.
void DragToolbar(HWND frame, POINT screen) {
    RECT f{};
    GetWindowRect(frame, &f);
    const auto x = static_cast<short>(screen.x - f.left);
    const auto y = static_cast<short>(screen.y - f.top);
    SendMessageW(frame, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(frame, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(frame, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void ShootMainWindow(DWORD thread) {
    HWND window = WaitForWindow(thread, kWindowCaption);
    if (!window) {
        ++Failures;
        return;
    }
    Shoot(window, "main-window-vorn-r");
    Command(window, IDM_VIEW_1251);
    Shoot(window, "main-window-windows-1251");
    Command(window, IDM_VIEW_VORN);

    // The View menu open, its first item highlighted and its hint in the status bar.
    PostMessageW(window, WM_SYSCOMMAND, SC_KEYMENU, Russian ? L'\u0432' : L'v'); // "&Вид"/"&View"
    HWND menu = nullptr;
    WaitUntil([&] { return (menu = FindWindowW(L"#32768", nullptr)) && IsWindowVisible(menu); });
    if (menu) {
        Sleep(300);
        ShootArea(Union(window, menu), "main-window-view-menu");
        PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
        WaitUntil([&] { return !IsWindowVisible(menu); });
    } else {
        ++Failures;
    }

    // The toolbar along each edge, floating and docked back, then the window resized: each
    // shot as the move left the window.
    HWND frame = FindWindowExW(window, nullptr, L"VornToolFrame", nullptr);
    RECT client{};
    GetClientRect(window, &client);
    const auto dragTo = [&](LONG x, LONG y) {
        POINT at = {x, y};
        ClientToScreen(window, &at);
        DragToolbar(frame, at);
    };
    dragTo(4, client.bottom / 2);
    ShootAsShown(window, "main-window-toolbar-left");
    dragTo(client.right - 4, client.bottom / 2);
    ShootAsShown(window, "main-window-toolbar-right");
    dragTo(client.right / 2, client.bottom - 8);
    ShootAsShown(window, "main-window-toolbar-bottom");
    dragTo(client.right / 2, 3);
    ShootAsShown(window, "main-window-toolbar-top");
    // Released over the text, away from the edges: the toolbar floats there.
    dragTo(client.right / 3, client.bottom / 2);
    HWND floating = GetParent(frame);
    ShootAsShown(window, "main-window-toolbar-floating", floating);
    PostMessageW(floating, WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    WaitUntil([&] { return GetParent(frame) == window; });
    ShootAsShown(window, "main-window-toolbar-docked-back");
    RECT outer{};
    GetWindowRect(window, &outer);
    SetWindowPos(window, nullptr, 0, 0, 480, 320, SWP_NOMOVE | SWP_NOZORDER);
    ShootAsShown(window, "main-window-smaller");
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    PostMessageW(window, WM_COMMAND, IDM_FILE_DISCARD, 0);
    WaitUntil([&] { return !IsWindowVisible(window); });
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
     [](DWORD thread) {
         ShootAndCancel(thread, Caption(L"Message content-type", L"Кодировка сообщения"),
                        "message-content-type");
     }},
    {"options", [](TPlugin& p) { p.Config(0, 0); }, ShootOptions},
    // The results dialog as a message converted twice opens, before the window shows.
    {"charset-analyzing-results",
     [](TPlugin& p) {
         SetAdvanced(L"Analyze on open", 1);
         OpenMainWindow(p, ConvertedTwice());
     },
     [](DWORD thread) {
         ShootAndCancel(thread,
                        Caption(L"Charset analyzing results", L"Результаты анализа кодировки"),
                        "charset-analyzing-results");
         HWND window = WaitForWindow(thread, kWindowCaption);
         if (window) {
             PostMessageW(window, WM_COMMAND, IDM_FILE_DISCARD, 0);
             WaitUntil([&] { return !IsWindowVisible(window); });
         }
     }},
    {"main-window", [](TPlugin& p) { OpenMainWindow(p, SampleMessage()); }, ShootMainWindow},
    // A message in UTF-8: the question before the window shows, then the window left as it is.
    {"utf8-question",
     [](TPlugin& p) {
         SetAdvanced(L"Analyze on open", 1);
         OpenMainWindow(p, "Subject: Privet\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                           "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, "
                           "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0!\r\n");
     },
     [](DWORD thread) {
         HWND question = WaitForWindow(thread, kWindowCaption);
         if (!question) {
             ++Failures;
             return;
         }
         Shoot(question, "utf8-question");
         PostClick(question, IDNO);
         WaitGone(question);
         HWND window = WaitForWindow(thread, kWindowCaption);
         if (window) {
             Shoot(window, "main-window-utf8");
             PostMessageW(window, WM_COMMAND, IDM_FILE_DISCARD, 0);
             WaitUntil([&] { return !IsWindowVisible(window); });
         } else {
             ++Failures;
         }
     }},
    // The About box from the window's Help menu, collapsed and with its credits.
    {"about", [](TPlugin& p) { OpenMainWindow(p, SampleMessage()); },
     [](DWORD thread) {
         HWND window = WaitForWindow(thread, kWindowCaption);
         if (!window) {
             ++Failures;
             return;
         }
         PostMessageW(window, WM_COMMAND, IDM_HELP_ABOUT, 0);
         HWND box = WaitForWindow(thread, Caption(L"About", L"О модуле"));
         if (box) {
             Shoot(box, "about");
             Click(box, IDC_ABOUT_CREDITS_BUTTON);
             Shoot(box, "about-credits");
             Click(box, IDOK);
             WaitGone(box);
         } else {
             ++Failures;
         }
         PostMessageW(window, WM_COMMAND, IDM_FILE_DISCARD, 0);
         WaitUntil([&] { return !IsWindowVisible(window); });
     }},
};

// ---- the setup program's pages, as a user starts it and leaves it with Cancel ----

struct TProcessWindow {
    DWORD Process;
    HWND Other;
    HWND Found;
};

BOOL CALLBACK MatchProcessWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TProcessWindow*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search->Process || window == search->Other || !IsWindowVisible(window))
        return TRUE;
    search->Found = window;
    return FALSE;
}

// A visible top-level window of the process other than other (a page's message box).
HWND WaitForProcessWindow(DWORD process, HWND other = nullptr) {
    TProcessWindow search{process, other, nullptr};
    WaitUntil([&] {
        EnumWindows(MatchProcessWindow, reinterpret_cast<LPARAM>(&search));
        return search.Found != nullptr;
    });
    if (!search.Found)
        ++Failures;
    return search.Found;
}

// The setup program's buttons: Next (1) and Cancel (2); a message box's OK (1) and Yes (6).
constexpr int kNext = 1, kCancel = 2, kYes = 6;
constexpr int kFolderEdit = 1019; // the folder field of a folder page

void ShootSetup(const std::string& setup) {
    std::string command = "\"" + setup + "\"";
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &start, &process)) {
        std::fprintf(stderr, "dialog_shots: cannot start %s\n", setup.c_str());
        ++Failures;
        return;
    }
    const HWND wizard = WaitForProcessWindow(process.dwProcessId);
    if (wizard) {
        Shoot(wizard, "setup-welcome");
        PostClick(wizard, kNext);
        WaitUntil([&] {
            return FindWindowExW(wizard, nullptr, nullptr, nullptr) &&
                   Control(wizard, kFolderEdit) != nullptr;
        });
        Shoot(wizard, "setup-plugin-folder");
        // The default folder does not exist in a fresh prefix: the page says so.
        PostClick(wizard, kNext);
        if (const HWND missing = WaitForProcessWindow(process.dwProcessId, wizard)) {
            Shoot(missing, "setup-plugin-folder-missing");
            PostClick(missing, kNext);
            WaitGone(missing);
        }
        SetWindowTextW(Control(wizard, kFolderEdit), L"C:\\windows");
        PostClick(wizard, kNext);
        WaitUntil([&] {
            return Text(Control(wizard, kFolderEdit)).find(L"Programs") != std::wstring::npos;
        });
        Shoot(wizard, "setup-program-folder");
        PostClick(wizard, kCancel);
        if (const HWND sure = WaitForProcessWindow(process.dwProcessId, wizard)) {
            PostClick(sure, kYes);
        }
    }
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        ++Failures;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--setup") {
        OutDir = argv[3];
        CreateDirectoryA(OutDir.c_str(), nullptr);
        ShootSetup(argv[2]);
        return Failures == 0 ? 0 : 1;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: dialog_shots.exe VORN.DLL OUTDIR SAMPLES\n"
                             "       dialog_shots.exe --setup SETUP.EXE OUTDIR\n");
        return 2;
    }
    OutDir = argv[2];
    SampleDir = argv[3];
    CreateDirectoryA(OutDir.c_str(), nullptr);

    // The host's main window, hidden, so that the plug-in's windows belong to it.
    CreateHostWindow();
    vorn::BuildTables();
    TPlugin plugin = LoadPlugin(argv[1]);
    if (!plugin.Module) {
        std::fprintf(stderr, "dialog_shots: cannot load %s\n", argv[1]);
        return 2;
    }

    SeedCustomHeaders();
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
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Oru\\Vorn Plug-in\\2.0");
    return Failures == 0 ? 0 : 1;
}
