// How long the user waits for the interactive window on a large message, from the command to
// the text shown: opening it, each view switch, each text tool and its undo, saving; through the
// real DLL as the host calls it. Beside each figure, the part that is ours, measured directly:
// the same steps of our own code (the text's views and tools, the editor's wide text and back,
// the copy kept for undo) run here on the same text, in the same 32-bit code. The rest is the
// system's edit control taking and laying out the text, measured alone too.
//
//     main_window_bench.exe Vorn.dll SIZE_MB
#include "TranslateRecords.h"
#include "mime/MessageFile.h"
#include "plugin/ModuleStartup.h"
#include "plugin/ems_win.h"
#include "ui/EditorText.h"
#include "ui/MainDialog.h"
#include "ui/MainDialogRes.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

template <typename T> T Proc(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

double Seconds(TClock::time_point from) {
    return std::chrono::duration<double>(TClock::now() - from).count();
}

// Waits until the window has handled everything posted before: a selection posted after it
// shows that the queue has got that far.
void Flush(HWND window) {
    const HWND editor = GetDlgItem(window, IDC_MAINDIALOG_EDITOR);
    for (const auto& [start, end] :
         {std::pair<DWORD, DWORD>{1, 2}, std::pair<DWORD, DWORD>{0, 0}}) {
        PostMessageW(editor, EM_SETSEL, start, static_cast<LPARAM>(end));
        for (;;) {
            DWORD s = 7, e = 7;
            SendMessageW(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&s),
                         reinterpret_cast<LPARAM>(&e));
            if (s == start && e == end)
                break;
            Sleep(2);
        }
    }
}

double Command(HWND window, int id) {
    const auto t = TClock::now();
    PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(id), 0);
    Flush(window);
    return Seconds(t);
}

// What the edit control alone takes to replace a text of this length by another and lay it out:
// an editor like the window's, in a window of the same client size, on this thread; the best of
// three.
double EditorAlone(HWND window, std::size_t length) {
    const HWND model = GetDlgItem(window, IDC_MAINDIALOG_EDITOR);
    RECT box;
    GetClientRect(model, &box);
    const auto style = static_cast<DWORD>(GetWindowLongW(model, GWL_STYLE));
    const HWND frame =
        CreateWindowExW(0, L"STATIC", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, box.right + 8,
                        box.bottom + 8, nullptr, nullptr, nullptr, nullptr);
    const HWND editor =
        CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", nullptr, (style & ~WS_VISIBLE) | WS_VISIBLE, 0,
                        0, box.right + 4, box.bottom + 4, frame, nullptr, nullptr, nullptr);
    SendMessageW(editor, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    SendMessageW(editor, WM_SETFONT, SendMessageW(model, WM_GETFONT, 0, 0), FALSE);
    // Russian letters and the line length of the benchmark's message.
    std::wstring line = L"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440! "
                        L"\u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439 = "
                        L"\u0442\u0435\u0441\u0442 0123456789 abcdefghij\r\n";
    std::wstring text;
    while (text.size() < length)
        text += line;
    text.resize(length);
    // As in the window, the editor holds a text as long already, which goes.
    SetWindowTextW(editor, text.c_str());
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        text[run] = L'x';
        const auto t = TClock::now();
        SetWindowTextW(editor, text.c_str());
        UpdateWindow(editor);
        best = std::min(best, Seconds(t));
    }
    DestroyWindow(frame);
    return best;
}

struct TStep {
    const char* Name;
    int Command;
    // What our code does for it, on the portable text (null: nothing of note).
    void (*Ours)(vorn::TMainDialogText& text);
};

// The window's work around a step that replaces the editor's text: the place's line counting,
// the text for the editor in 16-bit characters.
void ShowText(const vorn::TMainDialogText& text) {
    const std::u16string wide = vorn::EditorTextFromBytes(text.Text());
    static_cast<void>(wide);
}

void RunTool(vorn::TMainDialogText& text, void (*tool)(vorn::TMainDialogText&)) {
    const vorn::TToolOutcome outcome = text.RunTool({0, 0, 0}, [&] { tool(text); });
    if (outcome.TextChanged)
        ShowText(text);
}

double Time(const std::function<void()>& work) {
    const auto t = TClock::now();
    work();
    return Seconds(t);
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

    // Russian text in Vorn-R with quoted-printable escapes, an encoded subject and one UTF-8
    // sequence, so that every tool has work.
    const std::string line = "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2! \xFA\xC4\xD2\xC1\xD7\xD3"
                             "\xD4\xD7\xD5\xCA =3D \xD4\xC5\xD3\xD4 0123456789 abcdefghij\r\n";
    // (The subject's first word is decoded at opening, the second by the tool.)
    std::string message =
        "Subject: =?koi8-r?B?8NLJ18XU?= =?koi8-r?B?8NLJ18XU?=\r\n\r\n\xD0\x94\xD0\xB0\r\n";
    while (message.size() < size)
        message += line;
    const auto dir = std::filesystem::temp_directory_path() / "vorn-window-bench";
    std::filesystem::create_directories(dir);
    const std::string input = (dir / "in.txt").string(), output = (dir / "out.txt").string();
    std::ofstream(input, std::ios::binary) << message;

    using vorn::TMainDialogText;
    const auto undo = [](TMainDialogText& t) {
        const std::string now = t.Text();
        t.UndoTool();
        if (t.Text() != now)
            ShowText(t);
    };
    const TStep steps[] = {
        {"view Windows-1251 (F3)", IDM_VIEW_1251,
         [](TMainDialogText& t) {
             t.SetView(false);
             ShowText(t);
         }},
        {"view Vorn-R (F2)", IDM_VIEW_VORN,
         [](TMainDialogText& t) {
             t.SetView(true);
             ShowText(t);
         }},
        {"decode RFC 1522 headers", IDM_TOOLS_DECODE1522,
         [](TMainDialogText& t) { RunTool(t, [](TMainDialogText& w) { w.DecodeHeaders(); }); }},
        {"decode quoted-printable", IDM_TOOLS_QPDECODE,
         [](TMainDialogText& t) {
             RunTool(t, [](TMainDialogText& w) { w.DecodeQuotedPrintable(); });
         }},
        {"undo", IDM_EDIT_UNDO, undo},
        {"decode UTF-8", IDM_TOOLS_DECODEUTF8,
         [](TMainDialogText& t) { RunTool(t, [](TMainDialogText& w) { w.DecodeUTF8(); }); }},
        {"undo", IDM_EDIT_UNDO, undo},
        {"translit", IDM_EDIT_TRANSLIT,
         [](TMainDialogText& t) { RunTool(t, [](TMainDialogText& w) { w.Transliterate(); }); }},
        {"undo", IDM_EDIT_UNDO, undo},
        // The screen stays: the editor keeps its text.
        {"convert to Windows-1251", IDM_EDIT_1251,
         [](TMainDialogText& t) { RunTool(t, [](TMainDialogText& w) { w.ConvertTo1251(); }); }},
        {"undo", IDM_EDIT_UNDO, undo},
    };
    std::vector<double> times(std::size(steps));
    double open = 0, save = 0, editor = 0;
    std::size_t shown = 0;
    TClock::time_point saveStart;
    const auto callStart = TClock::now();
    std::thread user([&] {
        HWND window = nullptr;
        while (!(window = FindWindowW(L"TfrmMainDialog", nullptr)) || !IsWindowVisible(window))
            Sleep(2);
        // Visible, and the first message after showing has been handled.
        Flush(window);
        open = Seconds(callStart);
        for (std::size_t i = 0; i < std::size(steps); ++i)
            times[i] = Command(window, steps[i].Command);
        shown = static_cast<std::size_t>(
            GetWindowTextLengthW(GetDlgItem(window, IDC_MAINDIALOG_EDITOR)));
        editor = EditorAlone(window, shown);
        saveStart = TClock::now();
        PostMessageW(window, WM_COMMAND, IDM_FILE_SAVEEXIT, 0);
    });
    vorn::test::TTranslateRecords records(1, input, output);
    const int result = records.Call(translate);
    user.join();
    save = Seconds(saveStart);

    // Our part of each step, on the same message: opening (the lines joined, the analysis and
    // the header words at opening, the editor's text), each step, saving (the editor's text
    // back to bytes, the lines).
    vorn::BuildTables();
    const vorn::TLines lines = vorn::SplitLines(message);
    TMainDialogText text;
    std::vector<double> ours(std::size(steps));
    const double oursOpen = Time([&] {
        text.LoadMessage(lines, {true, true}, [](const vorn::TAnalysisResult&) { return false; });
        ShowText(text);
    });
    for (std::size_t i = 0; i < std::size(steps); ++i)
        ours[i] = Time([&] { steps[i].Ours(text); });
    const double oursSave = Time([&] {
        const std::u16string wide = vorn::EditorTextFromBytes(text.Text());
        text.SetText(vorn::BytesFromEditorText(wide));
        vorn::TLines stored;
        text.StoreMessage(stored);
    });
    std::printf("window on a %zu MB message (result %d, %ju bytes written)\n", size >> 20, result,
                static_cast<std::uintmax_t>(std::filesystem::file_size(output)));
    std::printf("  the edit control alone takes %.3f s for the text (%zu characters)\n", editor,
                shown);
    std::printf("  %-28s %8s %8s %6s\n", "", "total", "ours", "share");
    const auto row = [](const char* name, double total, double part) {
        std::printf("  %-28s %7.3fs %7.3fs %5.0f%%\n", name, total, part,
                    total > 0 ? 100 * part / total : 0.0);
    };
    row("open", open, oursOpen);
    for (std::size_t i = 0; i < std::size(steps); ++i)
        row(steps[i].Name, times[i], ours[i]);
    row("save and exit (the file too)", save, oursSave);
    std::filesystem::remove_all(dir);
    return result == 0 ? 0 : 1;
}
