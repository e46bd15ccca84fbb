// The interactive window of the real Vorn.dll, opened by the host's calls (translator 1 and
// non_plugin_entry) and driven from a second thread as a user would: menus, shortcuts, toolbar
// buttons, the editor, the system's file dialogs; then what the host received is checked.
#include "DialogDriver.h"
#include "PluginExports.h"
#include "codec/Encodings.h"
#include "plugin/ModuleStartup.h"
#include "plugin/ems_win.h"
#include "ui/DialogIds.h"
#include "ui/MainDialogRes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using vorn::TMessageFileRec;
using vorn::TMimeTypeRec;
using vorn::TPluginInfoRec;
using vorn::TTranslatorRec;

// The build defines VORN_DLL_PATH, and SetUpTestSuite hands it to LoadOnce.
constexpr char kDllPath[] = VORN_DLL_PATH;
using vorn::test::kSettingsKey;
// Class and caption are used together to find the main window. The caption alone also marks the
// plug-in's error boxes, which ErrorBoxText looks for under the system's dialog class.
constexpr wchar_t kWindowClass[] = L"TfrmMainDialog";
constexpr wchar_t kCaption[] = L"Vorn plug-in for Tessel";
// What Translate returns when the window is closed without saving. The host then gets no output
// file and no MIME type, as ClosingFromTheTitleBarDiscards checks.
constexpr int kNotSaved = 12;

// "Привет, мир" in Windows-1251 and in Vorn-R, and as the editor shows it.
const std::string kHelloWin = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0";
// Both byte strings have 11 bytes and the shown text has 11 characters, one byte to a character. A
// change of view therefore moves no position in the text, and the tests can compare character
// offsets across views.
const std::string kHelloKoi = "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2";
const std::wstring kHelloShown = L"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440";

using vorn::test::ReadBytes;
using vorn::test::WriteBytes;

// Polls every 20 ms on the calling thread, by the steady clock, so that setting the system time
// neither shortens nor stretches the wait. A condition that itself blocks can run past the limit,
// since the time is looked at only between calls.
bool WaitFor(const std::function<bool()>& ready, int milliseconds = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look after the deadline: a condition that came true during the final sleep still
    // counts, and a limit of 0 still tests it once.
    return ready();
}

// Carries the search into the enumeration callback and the result back out. A negative Id matches
// any control id.
struct TChildSearch {
    const wchar_t* ClassName;
    int Id;
    HWND Found;
};

// Window class names ignore case, hence the comparison without case. Returning FALSE ends the
// enumeration, so the first match is the one kept.
BOOL CALLBACK MatchChild(HWND child, LPARAM p) {
    auto* s = reinterpret_cast<TChildSearch*>(p);
    wchar_t name[64] = L"";
    GetClassNameW(child, name, 64);
    if (_wcsicmp(name, s->ClassName) == 0 && (s->Id < 0 || GetDlgCtrlID(child) == s->Id)) {
        s->Found = child;
        return FALSE;
    }
    return TRUE;
}

// EnumChildWindows also visits the children of children, so the toolbar is found although it sits
// inside a frame of its own. The call is synchronous, which lets the search record live on this
// stack. Null when nothing matches.
HWND FindChild(HWND parent, const wchar_t* className, int id = -1) {
    TChildSearch search = {className, id, nullptr};
    EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// A visible top-level window of this process with the given class and caption.
HWND FindTopWindow(const wchar_t* className, const wchar_t* caption) {
    // A hidden window counts as absent. That matters because the plug-in keeps its main window
    // between the host's calls, hidden but still there for FindWindowW to find.
    HWND w = FindWindowW(className, caption);
    return w && IsWindowVisible(w) ? w : nullptr;
}

// The length message leaves out the closing NUL while WM_GETTEXT's count includes it: for "body" n
// is 4, the buffer and the count are 5, and the last resize drops the NUL again. Both messages are
// sent, so a call from the driver's thread blocks until the window's thread handles them.
std::wstring WindowText(HWND window) {
    const auto n = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(n + 1),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// The test's own thread, which calls the plug-in and so makes its windows.
DWORD gWindowThread = 0;

// The user at the window: everything here runs on the driver's thread.
struct TUser {
    // Null until the driver has found the window; the methods below need it set.
    HWND Window = nullptr;
    // Copied when the object is made, so SetUpTestSuite must have stored the thread's id before
    // any TUser exists.
    DWORD Thread = gWindowThread;

    // Looked up afresh at each call, because switching word wrap replaces the edit control with a
    // new window. A handle kept across that switch would point at the old one.
    HWND Editor() const { return GetDlgItem(Window, IDC_MAINDIALOG_EDITOR); }
    HWND StatusBar() const { return GetDlgItem(Window, IDC_MAINDIALOG_STATUSBAR); }
    // A docked toolbar is a descendant of the main window. A floating one lives in a separate
    // top-level window, which a search under Window cannot reach, so that one is searched second.
    HWND Toolbar() const {
        if (HWND t = FindChild(Window, TOOLBARCLASSNAMEW))
            return t;
        HWND floating = FindWindowW(L"VornToolFloat", nullptr);
        return floating ? FindChild(floating, TOOLBARCLASSNAMEW) : nullptr;
    }
    HMENU Menu() const { return GetMenu(Window); }
    std::wstring Text() const { return WindowText(Editor()); }

    // Waits until everything posted before has been handled: the window's thread has taken a
    // marker posted after it.
    void Flush() const { ASSERT_TRUE(vorn::test::FlushThread(Thread)); }
    // A menu command as the menu sends it.
    void Choose(int id) const {
        // Posted, not sent, so that the driver's thread is not held inside the command's handler.
        // The tests post commands that open a dialog or close the window directly, without coming
        // through here and its flush.
        PostMessageW(Window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        Flush();
    }
    // GetMenuState reports an unknown id with all bits set, so an id missing from the menu reads
    // as checked here and as disabled in Enabled.
    bool Checked(int id) const {
        return (GetMenuState(Menu(), static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    bool Enabled(int id) const {
        return (GetMenuState(Menu(), static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) == 0;
    }
    // TB_ISBUTTONCHECKED takes the command id, unlike TB_GETITEMRECT in Click, which takes the
    // button's index.
    bool ButtonDown(int id) const {
        return SendMessageW(Toolbar(), TB_ISBUTTONCHECKED, static_cast<WPARAM>(id), 0) != 0;
    }
    // A left click in the middle of a toolbar button.
    void Click(int id, bool flush = true) const {
        // Callers know a button by its command id, but its rectangle is asked for by index, so the
        // id is translated first. The toolbar fills in this thread's RECT directly, which works
        // because the driver runs in the same process.
        const HWND toolbar = Toolbar();
        const auto index = SendMessageW(toolbar, TB_COMMANDTOINDEX, static_cast<WPARAM>(id), 0);
        RECT r = {};
        SendMessageW(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&r));
        // The middle in the toolbar's own client coordinates: a button from 23 to 46 is hit at (23
        // + 46) / 2 = 34.
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PostMessageW(toolbar, WM_MOUSEMOVE, 0, at);
        // The press reports the left button as held; the release below passes 0, since by then it
        // no longer is.
        PostMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(toolbar, WM_LBUTTONUP, 0, at);
        // The toolbar may post its command while it handles the click: a second flush waits
        // for that one too.
        if (flush) {
            // Skipped on request, for clicks after which the window replaces its editor or closes;
            // those callers wait in a way of their own.
            Flush();
            Flush();
        }
    }
    // Keys pressed on the keyboard, with Ctrl or Shift held.
    void Press(WORD key, WORD modifier = 0) const {
        // A modifier of 0 means none. Nothing here waits for the key to take effect: callers
        // follow with WaitFor on its result, or with Flush.
        if (modifier)
            vorn::test::TypeKey(Window, key, {modifier});
        else
            vorn::test::TypeKey(Window, key);
    }
    // Reads the first part of the status bar. SB_GETTEXTW is told no buffer size, so the text
    // there must stay shorter than 512 characters.
    std::wstring Status() const {
        wchar_t text[512] = L"";
        SendMessageW(StatusBar(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
        return text;
    }
    // Posted without a flush, because the window closes in answer. It has to be the user's last
    // act: Drive then waits for the window to go.
    void SaveAndExit() const { PostMessageW(Window, WM_COMMAND, IDM_FILE_SAVEEXIT, 0); }
};

// The process's dpi awareness as the system reports it, or -1 where it cannot say.
int ProcessAwareness() {
    using TGetContext = DPI_AWARENESS_CONTEXT(WINAPI*)();
    using TGetAwareness = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const HMODULE user = GetModuleHandleW(L"user32.dll");
    const auto context = reinterpret_cast<TGetContext>(
        reinterpret_cast<void (*)()>(GetProcAddress(user, "GetThreadDpiAwarenessContext")));
    const auto awareness = reinterpret_cast<TGetAwareness>(
        reinterpret_cast<void (*)()>(GetProcAddress(user, "GetAwarenessFromDpiAwarenessContext")));
    return context && awareness ? static_cast<int>(awareness(context())) : -1;
}

// The host's awareness before the plug-in was loaded.
int gAwarenessBefore = -1;

class MainWindow : public vorn::test::TPluginFixture {
protected:
    static void SetUpTestSuite() {
        vorn::BuildTables(); // the oracle's conversion: the same tables as the plug-in's
        gWindowThread = GetCurrentThreadId();
        vorn::test::WatchThisThread();
        gAwarenessBefore = ProcessAwareness();
        LoadOnce(kDllPath);
    }

    void SetUp() override {
        TPluginFixture::SetUp();
        // No dialog at opening unless a test asks for one.
        Setting("Advanced", "Analyze on open", 0);
        Setting("Advanced", "Auto decode RFC1522 headers", 0);
        // A directory of its own for each test, named after it. Whatever a broken-off earlier run
        // left there goes first, so that a stale out.txt cannot pass for a result.
        FDir = std::filesystem::temp_directory_path() /
               (std::string("vorn-window-") +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir);
    }

    void TearDown() override {
        std::filesystem::remove_all(FDir);
        TPluginFixture::TearDown();
    }

    // Writes a DWORD under the current user's settings, creating the section's key when it is
    // missing. The value must be there before Run makes the plug-in open its window. A failed
    // assertion leaves only this function; the test goes on.
    static void Setting(const char* section, const char* name, DWORD value) {
        HKEY key = nullptr;
        const std::string path = std::string(kSettingsKey) + "\\" + section;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
        RegCloseKey(key);
    }

    // The defaults stand for a call that handed nothing back. MimeType is true only when the host
    // received exactly text/plain, and Written tells an empty output file from a missing one.
    struct TResultOfRun {
        int Result = -1;
        bool MimeType = false;
        bool Written = false;
        std::string Output;
    };

    // Translator 1 on the message, with the user acting on the window from another thread.
    TResultOfRun Run(const std::string& message, const std::function<void(TUser&)>& user,
                     int openWithinMs = 20000, const std::function<void()>& beforeWindow = {}) {
        TPluginInfoRec info{};
        // A run is a whole session, from Init through Translate to Finish, so a test that calls
        // Run twice starts the second from a fresh Init. The description and the icon are the
        // caller's to release, through the plug-in's own Free.
        EXPECT_EQ(Init(0, 0, 0, &info), 0);
        Free(info.Description);
        Free(info.Icon);
        const auto input = FDir / "in.txt";
        const auto output = FDir / "out.txt";
        WriteBytes(input, message);
        // Started before the call below, which does not return until the window is closed.
        // Capturing by reference is sound because the thread is joined before this function ends.
        std::thread driver([&] {
            // Runs on the driver's thread before the search for the window begins, for a dialog
            // that must be answered first. The time it takes does not count against openWithinMs.
            if (beforeWindow)
                beforeWindow();
            Drive(user, openWithinMs);
        });
        vorn::test::TTranslateRecords records(1, input, output);
        TMessageFileRec& outRec = records.Out;
        TResultOfRun run;
        run.Result = records.Call(Translate);
        // The driver must be done before its captures go out of scope, and before the results are
        // read.
        driver.join();
        EXPECT_TRUE(IsWindowEnabled(Host)) << "the host gets its input back";
        // Null when the window was closed without saving. The strings are compared before they are
        // freed, and the record goes last because its fields are still read through it.
        if (outRec.MimeType) {
            run.MimeType = std::string(outRec.MimeType->Type) == "text" &&
                           std::string(outRec.MimeType->Subtype) == "plain";
            Free(outRec.MimeType->MimeVersion);
            Free(outRec.MimeType->Type);
            Free(outRec.MimeType->Subtype);
            Free(outRec.MimeType);
        }
        run.Written = std::filesystem::exists(output);
        if (run.Written)
            run.Output = ReadBytes(output);
        EXPECT_EQ(Finish(0), 0);
        return run;
    }

    // Uses EXPECT and plain returns: it runs on the driver's thread, and Run still has to join it
    // and free what the plug-in returned.
    void Drive(const std::function<void(TUser&)>& user, int openWithinMs) {
        TUser u;
        // The assignment inside the condition keeps the handle for the user's calls while the
        // comparison gives the outcome.
        const bool shown = (u.Window = vorn::test::WaitForShown(
                                u.Thread, [&] { return FindTopWindow(kWindowClass, kCaption); },
                                openWithinMs)) != nullptr;
        EXPECT_TRUE(shown) << "the window did not appear";
        if (!shown)
            return;
        EXPECT_FALSE(IsWindowEnabled(Host)) << "the host takes no input while the window is open";
        // Found as it is activated: the user starts once it is open, its thread in its loop (the
        // toolbar laid out, the editor focused).
        u.Flush();
        // An ASSERT that fails in the test's lambda returns from that lambda only, so the closing
        // steps below still run.
        user(u);
        // Whatever the test left open is closed, so that the call returns.
        vorn::test::WaitHidden(u.Thread, u.Window, 3000);
        // Without this a test that stopped halfway would leave the window open and Translate would
        // never return. Discarding ends the call, and the failure is recorded first so that the
        // forced close does not go unnoticed.
        if (IsWindowVisible(u.Window)) {
            ADD_FAILURE() << "the window stayed open";
            PostMessageW(u.Window, WM_COMMAND, IDM_FILE_DISCARD, 0);
        }
    }

    // Holds in.txt and out.txt of the current run and the files a test makes for the dialogs.
    std::filesystem::path FDir;
};

// One line of 253 bytes: 1 to 255 without CR and LF, which would break the line. NUL is left out
// here and has a test of its own.
std::string EveryByteMessage() {
    std::string line;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            line += static_cast<char>(b);
    return "Subject: all bytes\r\n\r\n" + line + "\r\n" + kHelloKoi + "\r\n";
}

TEST_F(MainWindow, SwitchingViewsAndSavingGivesBackEveryByteReceived) {
    const std::string message = EveryByteMessage();
    for (const bool endInRawView : {false, true}) {
        SCOPED_TRACE(endInRawView ? "saved in the Windows-1251 view" : "saved in the Vorn-R view");
        // The views go Vorn-R, Windows-1251 and back twice, by button and by menu alike, and the
        // last step decides in which one the message is saved. Neither the number of switches nor
        // the final view may change a byte.
        const TResultOfRun run = Run(message, [&](TUser& u) {
            EXPECT_TRUE(u.Checked(IDM_VIEW_VORN));
            EXPECT_TRUE(u.ButtonDown(IDM_VIEW_VORN));
            EXPECT_NE(u.Text().find(kHelloShown), std::wstring::npos) << "Vorn-R shown as Cyrillic";
            u.Click(IDM_VIEW_1251);
            EXPECT_TRUE(u.Checked(IDM_VIEW_1251));
            EXPECT_FALSE(u.ButtonDown(IDM_VIEW_VORN));
            u.Choose(IDM_VIEW_VORN);
            u.Choose(IDM_VIEW_1251);
            u.Click(IDM_VIEW_VORN);
            if (endInRawView)
                u.Choose(IDM_VIEW_1251);
            u.SaveAndExit();
        });
        EXPECT_EQ(run.Result, 0);
        EXPECT_TRUE(run.MimeType);
        // Compared inside EXPECT_TRUE so that a failure prints the short message and not a line of
        // raw bytes.
        EXPECT_TRUE(run.Output == message) << "the bytes came back changed";
    }
}

// Replaces whatever the clipboard held. A failed assertion leaves only this function, not the
// calling test.
void PutOnClipboard(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Counted in bytes with the closing NUL, which CF_UNICODETEXT requires: one character takes (1
    // + 1) * 2 = 4.
    const SIZE_T size = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), text.c_str(), size);
    GlobalUnlock(block);
    // From here on the system owns the block, which is why it is not freed.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

TEST_F(MainWindow, TheSymbolForNulTypedOrPastedIsNoNulByte) {
    // The length is given because a plain literal would end at its NUL: 14 bytes up to the blank
    // line, then a, NUL, b, CR and LF make 19.
    const std::string message("Subject: x\r\n\r\na\0b\r\n", 19);
    const TResultOfRun run = Run(message, [&](TUser& u) {
        PutOnClipboard(L"\u2400");
        // Puts the caret at the very start, so the pasted symbol becomes the first character of
        // the message.
        SendMessageW(u.Editor(), EM_SETSEL, 0, 0);
        PostMessageW(u.Editor(), WM_PASTE, 0, 0);
        u.Flush();
        // Measured only after the paste has been handled, since the pasted character has moved the
        // end by one.
        const int end = GetWindowTextLengthW(u.Editor());
        SendMessageW(u.Editor(), EM_SETSEL, end, end);
        // A character message needs no key for the symbol, which a keyboard layout would hardly
        // offer.
        PostMessageW(u.Editor(), WM_CHAR, 0x2400, 1);
        u.Flush();
        const std::wstring shown = u.Text();
        EXPECT_EQ(shown.front(), L'\u2400');
        EXPECT_EQ(shown.back(), L'\u2400');
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Result, 0);
    // Both are characters Windows-1251 lacks; the message's own NUL goes back as it came.
    EXPECT_EQ(run.Output, "?" + message + "?\r\n");
}

// Convert rewrites the message in the other charset and moves to that charset's view, so the
// screen looks the same before and after. The saved bytes are what shows that anything happened.
TEST_F(MainWindow, ConvertToVornThenSaveHandsBackTheMessageInVornR) {
    const std::string message = "Subject: hi\r\n\r\n" + kHelloWin + "\r\n";
    const TResultOfRun run = Run(message, [&](TUser& u) {
        // In the Vorn-R view its shortcut does nothing: the item is disabled.
        EXPECT_FALSE(u.Enabled(IDM_EDIT_VORN));
        // Pressed while its item is disabled. Were it to convert all the same, the Windows-1251
        // text would be converted once too often and the output below would differ.
        u.Press(VK_F2, VK_SHIFT);
        u.Press(VK_F3); // the Windows-1251 view, by its shortcut
        ASSERT_TRUE(WaitFor([&] { return u.Checked(IDM_VIEW_1251); }));
        // The check mark comes first: the rest of the states once the command is done.
        u.Flush();
        EXPECT_TRUE(u.Enabled(IDM_EDIT_VORN));
        EXPECT_FALSE(u.Enabled(IDM_EDIT_1251));
        const std::wstring shown = u.Text();
        EXPECT_NE(shown.find(kHelloShown), std::wstring::npos);
        u.Press(VK_F2, VK_SHIFT);
        ASSERT_TRUE(WaitFor([&] { return u.Checked(IDM_VIEW_VORN); }));
        u.Flush();
        EXPECT_EQ(u.Text(), shown) << "the text on the screen does not change";
        // Saves and closes the window, so nothing may touch the window after it.
        u.Press('S', VK_CONTROL);
    });
    EXPECT_EQ(run.Result, 0);
    EXPECT_EQ(run.Output, vorn::Win2KOI(message));
}

// The Subject line carries two encoded words and a pass takes the first, so the second must still
// be there, on screen and in the output. The third line of words stands after the blank line and
// so belongs to the body.
TEST_F(MainWindow, DecodeHeadersTakesOneWordPerLineAboveTheBody) {
    const std::string message = "Subject: =?koi8-r?B?8NLJ18XU?= =?koi8-r?B?8NLJ18XU?=\r\n"
                                "To: =?windows-1251?Q?=CF=F0=E8=E2=E5=F2?=\r\n\r\n"
                                "=?koi8-r?B?8NLJ18XU?=\r\n";
    const TResultOfRun run = Run(message, [&](TUser& u) {
        u.Choose(IDM_TOOLS_DECODE1522);
        const std::wstring hello = L"\u041F\u0440\u0438\u0432\u0435\u0442";
        const std::wstring text = u.Text();
        // Cuts the text at the first line break, to compare the Subject line alone.
        EXPECT_EQ(text.substr(0, text.find(L"\r\n")),
                  L"Subject: " + hello + L" =?koi8-r?B?8NLJ18XU?=");
        EXPECT_NE(text.find(L"\r\nTo: " + hello + L"\r\n"), std::wstring::npos)
            << "a Windows-1251 word shows as itself in the Vorn-R view";
        EXPECT_NE(u.Text().find(L"\r\n\r\n=?koi8-r?B?8NLJ18XU?=\r\n"), std::wstring::npos)
            << "the body is never decoded";
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Result, 0);
    // Each word goes into the message in the view's charset, Vorn-R here.
    EXPECT_EQ(run.Output, "Subject: \xF0\xD2\xC9\xD7\xC5\xD4 =?koi8-r?B?8NLJ18XU?=\r\n"
                          "To: \xF0\xD2\xC9\xD7\xC5\xD4\r\n\r\n=?koi8-r?B?8NLJ18XU?=\r\n");
}

TEST_F(MainWindow, DecodeUTF8EndsInTheWindows1251View) {
    // An em dash in UTF-8: 97 in Windows-1251 and in the test system's code page alike.
    const TResultOfRun run = Run("Subject: x\r\n\r\nplain \xE2\x80\x94\r\n", [&](TUser& u) {
        // Decoding turns the three UTF-8 bytes into one character, kept as one Windows-1251 byte:
        // the body's last nine bytes before the line break become seven.
        u.Click(IDM_TOOLS_DECODEUTF8);
        EXPECT_TRUE(u.Checked(IDM_VIEW_1251));
        EXPECT_TRUE(u.ButtonDown(IDM_VIEW_1251));
        EXPECT_FALSE(u.ButtonDown(IDM_TOOLS_DECODEUTF8)) << "down only for a moment";
        EXPECT_FALSE(u.ButtonDown(IDM_VIEW_VORN));
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Output, "Subject: x\r\n\r\nplain \x97\r\n");
}

// The window's text is Windows-1251 by design; on an English Windows (code page 1252, as this
// suite runs) the system's code page would turn every Russian letter into "?".
TEST_F(MainWindow, DecodeUTF8GivesWindows1251WhateverTheSystemCodePage) {
    // Puts the machine's code page into the failure text, as the result must not depend on it.
    SCOPED_TRACE("ANSI code page " + std::to_string(GetACP()));
    // "Привет, мир" in UTF-8.
    const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, "
                             "\xD0\xBC\xD0\xB8\xD1\x80";
    const TResultOfRun run = Run("Subject: x\r\n\r\n" + utf8 + "\r\n", [&](TUser& u) {
        u.Click(IDM_TOOLS_DECODEUTF8);
        EXPECT_EQ(u.Text(), L"Subject: x\r\n\r\n" + kHelloShown + L"\r\n");
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Output, "Subject: x\r\n\r\n" + kHelloWin + "\r\n");
}

TEST_F(MainWindow, DecodeUTF8LeavesTextThatDoesNotReadAsUTF8AndSaysSo) {
    // "всё лёд отчёт": in Vorn-R each small letter before "ё" is a well-formed UTF-8 pair.
    const std::string yoKoi = "\xD7\xD3\xA3 \xCC\xA3\xC4 \xCF\xD4\xDE\xA3\xD4";
    const std::string yoWin = "\xE2\xF1\xB8 \xEB\xB8\xE4 \xEE\xF2\xF7\xB8\xF2";
    const std::wstring note = L"The text does not read as UTF-8: nothing was decoded";
    for (const std::string& body : {yoKoi, yoWin, kHelloKoi}) {
        SCOPED_TRACE(testing::PrintToString(body));
        const std::string message = "Subject: x\r\n\r\n" + body + "\r\n";
        const TResultOfRun run = Run(message, [&](TUser& u) {
            const std::wstring text = u.Text();
            u.Click(IDM_TOOLS_DECODEUTF8);
            EXPECT_EQ(u.Text(), text);
            EXPECT_TRUE(u.Checked(IDM_VIEW_VORN)) << "the view stays";
            EXPECT_FALSE(u.ButtonDown(IDM_TOOLS_DECODEUTF8));
            EXPECT_EQ(u.Status(), note);
            u.SaveAndExit();
        });
        EXPECT_EQ(run.Output, message);
    }
    // The note was about that message: the next one opens without it.
    Run("Subject: next\r\n\r\nbody\r\n", [&](TUser& u) {
        EXPECT_EQ(u.Status(), L"");
        u.SaveAndExit();
    });
}

TEST_F(MainWindow, DecodeUTF8DecodesUTF8WithAFewDamagedBytes) {
    // "всё лёд" in UTF-8, the lead of the second "ё" lost in transit.
    const std::string damaged = "\xD0\xB2\xD1\x81\xD1\x91 \xD0\xBB\xFF\x91\xD0\xB4";
    const TResultOfRun run = Run("Subject: x\r\n\r\n" + damaged + "\r\n", [&](TUser& u) {
        u.Click(IDM_TOOLS_DECODEUTF8);
        EXPECT_EQ(u.Text(), L"Subject: x\r\n\r\n\u0432\u0441\u0451 \u043B??\u0434\r\n");
        EXPECT_TRUE(u.Checked(IDM_VIEW_1251));
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Output, "Subject: x\r\n\r\n\xE2\xF1\xB8 \xEB??\xE4\r\n");
}

// Where the reader is: the selection, the caret's end and the first line shown.
struct TPlaceSeen {
    DWORD Start = 0, End = 0;
    LRESULT FirstLine = 0;
    // Compares the selection's two ends and the first visible line together, so a view that kept
    // the selection but scrolled would not be equal.
    bool operator==(const TPlaceSeen&) const = default;
};

TPlaceSeen PlaceOf(HWND editor) {
    TPlaceSeen p;
    // The positions are read through pointers because the message's return value packs them into
    // 16 bits each, too few for text beyond 65535 characters.
    SendMessageW(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&p.Start),
                 reinterpret_cast<LPARAM>(&p.End));
    p.FirstLine = SendMessageW(editor, EM_GETFIRSTVISIBLELINE, 0, 0);
    return p;
}

// Switches views by key, menu and button, then converts, and expects the same selection and scroll
// position after each. The end of the test does the same for a caret at the end of the text, where
// typing shows its place.
TEST_F(MainWindow, ThePlaceIsKeptAcrossViewsAndConvert) {
    std::string body;
    for (int i = 0; i < 400; ++i)
        body += kHelloKoi + " " + std::to_string(i) + "\r\n";
    const std::string message = "Subject: x\r\n\r\n" + body;
    const TResultOfRun run = Run(message, [&](TUser& u) {
        // A selection in the middle, scrolled to a line of its own.
        SendMessageW(u.Editor(), EM_SETSEL, 3000, 3010);
        SendMessageW(u.Editor(), EM_LINESCROLL, 0, 150);
        const TPlaceSeen middle = PlaceOf(u.Editor());
        // Near the top, a view that had lost its place and jumped to the start would be hard to
        // tell from one that kept it.
        ASSERT_GT(middle.FirstLine, 100);
        // F3 comes first because the window opens in the Vorn-R view. F2 first would find its
        // check mark already set and prove nothing.
        for (const WORD key : {WORD{VK_F3}, WORD{VK_F2}}) {
            u.Press(key);
            ASSERT_TRUE(
                WaitFor([&] { return u.Checked(key == VK_F3 ? IDM_VIEW_1251 : IDM_VIEW_VORN); }));
            u.Flush();
            EXPECT_EQ(PlaceOf(u.Editor()), middle) << (key == VK_F3 ? "F3" : "F2");
        }
        u.Choose(IDM_VIEW_1251); // from the menu
        EXPECT_EQ(PlaceOf(u.Editor()), middle) << "View menu";
        u.Click(IDM_VIEW_VORN);
        EXPECT_EQ(PlaceOf(u.Editor()), middle) << "toolbar";
        u.Press(VK_F3, VK_SHIFT); // Convert to Windows-1251: the screen stays, and the place
        ASSERT_TRUE(WaitFor([&] { return u.Checked(IDM_VIEW_1251); }));
        u.Flush();
        EXPECT_EQ(PlaceOf(u.Editor()), middle) << "Convert";
        // Typed after Ctrl+End and two switches, the text lands at the end.
        u.Press(VK_END, VK_CONTROL);
        u.Flush();
        u.Press(VK_F2);
        u.Press(VK_F3);
        ASSERT_TRUE(WaitFor([&] { return u.Checked(IDM_VIEW_1251); }));
        // Letters pressed without Shift arrive in lower case, hence "abc" below.
        u.Press('A');
        u.Press('B');
        u.Press('C');
        ASSERT_TRUE(WaitFor([&] { return u.Text().ends_with(L"abc"); }));
        u.SaveAndExit();
    });
    // Converted to Windows-1251 on the way: the screen's text, and what was typed, at the end.
    EXPECT_EQ(run.Output, vorn::KOI2Win(message) + "abc\r\n");
}

TEST_F(MainWindow, TextToolsKeepTheCaretAtItsLine) {
    std::string message = "Subject: x\r\n\r\n";
    for (int i = 0; i < 300; ++i)
        message += "=F0=D2=C9=D7=C5=D4 line " + std::to_string(i) + "\r\n";
    const TResultOfRun run = Run(message, [&](TUser& u) {
        const auto line200 = SendMessageW(u.Editor(), EM_LINEINDEX, 200, 0);
        SendMessageW(u.Editor(), EM_SETSEL, static_cast<WPARAM>(line200 + 5), line200 + 5);
        SendMessageW(u.Editor(), EM_LINESCROLL, 0, 190);
        const TPlaceSeen before = PlaceOf(u.Editor());
        u.Choose(IDM_TOOLS_QPDECODE);
        ASSERT_NE(u.Text().find(L"\u041F\u0440\u0438\u0432\u0435\u0442 line 0"),
                  std::wstring::npos);
        const TPlaceSeen after = PlaceOf(u.Editor());
        EXPECT_EQ(SendMessageW(u.Editor(), EM_LINEFROMCHAR, after.End, 0), 200);
        EXPECT_EQ(after.End - static_cast<DWORD>(SendMessageW(u.Editor(), EM_LINEINDEX, 200, 0)),
                  5u);
        EXPECT_EQ(after.FirstLine, before.FirstLine);
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Result, 0);
}

TEST_F(MainWindow, CtrlZGivesBackTheTextAndTheViewBeforeEachTool) {
    // Once its header and quoted-printable are decoded, the text still reads as UTF-8.
    const std::string hello = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    const std::string message = "Subject: =?utf-8?B?0J/RgNC40LLQtdGC?=\r\n\r\n"
                                "=F0=D2 \xD0\x94\xD0\xB0\r\n" +
                                hello + " " + hello + "\r\n";
    const TResultOfRun run = Run(message, [&](TUser& u) {
        const auto openEditMenu = [&] {
            PostMessageW(u.Window, WM_INITMENUPOPUP,
                         reinterpret_cast<WPARAM>(GetSubMenu(u.Menu(), 1)), 1);
            u.Flush();
        };
        openEditMenu();
        EXPECT_FALSE(u.Enabled(IDM_EDIT_UNDO)) << "nothing to undo yet";
        struct TState {
            std::wstring Text;
            bool VornView;
        };
        std::vector<TState> states;
        const auto tool = [&](const std::function<void()>& act) {
            states.push_back({u.Text(), u.Checked(IDM_VIEW_VORN)});
            act();
            // A key pressed comes after what was posted: wait for what it changes.
            EXPECT_TRUE(WaitFor([&] {
                return u.Text() != states.back().Text ||
                       u.Checked(IDM_VIEW_VORN) != states.back().VornView;
            })) << "the tool changed something";
            u.Flush();
            EXPECT_TRUE(u.Enabled(IDM_EDIT_UNDO));
        };
        tool([&] { u.Choose(IDM_TOOLS_DECODE1522); });
        tool([&] { u.Choose(IDM_TOOLS_QPDECODE); });
        tool([&] { u.Click(IDM_TOOLS_DECODEUTF8); }); // ends in the Windows-1251 view
        tool([&] { u.Press(VK_F2, VK_SHIFT); });      // Convert to Vorn-R
        tool([&] { u.Press(VK_F4, VK_SHIFT); });      // Translit
        // Typing after a tool is the next step back.
        const std::wstring beforeTyping = u.Text();
        SendMessageW(u.Editor(), EM_SETSEL, 0, 0);
        u.Press('X');
        ASSERT_TRUE(WaitFor([&] { return u.Text() == L"x" + beforeTyping; }));
        u.Press('Z', VK_CONTROL);
        ASSERT_TRUE(WaitFor([&] { return u.Text() == beforeTyping; }));
        while (!states.empty()) {
            SCOPED_TRACE(states.size());
            u.Press('Z', VK_CONTROL);
            // A step may have changed the view alone: wait for the text and the view both.
            ASSERT_TRUE(WaitFor([&] {
                return u.Text() == states.back().Text &&
                       u.Checked(IDM_VIEW_VORN) == states.back().VornView;
            }));
            u.Flush();
            EXPECT_EQ(u.Checked(IDM_VIEW_VORN), states.back().VornView);
            EXPECT_EQ(u.ButtonDown(IDM_VIEW_VORN), states.back().VornView);
            states.pop_back();
        }
        // The Edit menu's own item, now with nothing left.
        openEditMenu();
        EXPECT_FALSE(u.Enabled(IDM_EDIT_UNDO));
        u.Choose(IDM_EDIT_TRANSLIT);
        u.Choose(IDM_EDIT_UNDO);
        EXPECT_EQ(u.Text().substr(0, 9), L"Subject: ");
        EXPECT_NE(u.Text().find(L"=?utf-8?B?"), std::wstring::npos);
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Output, message) << "all undone: the message as it came";
}

TEST_F(MainWindow, CtrlZTakesBackTypingAndToolsAlike) {
    const TResultOfRun run = Run("", [&](TUser& u) {
        // "Привет " typed, transliterated, more typed; then back step by step.
        for (const wchar_t c : std::wstring(L"\u041F\u0440\u0438\u0432\u0435\u0442 "))
            PostMessageW(u.Editor(), WM_CHAR, c, 1);
        u.Flush();
        u.Press(VK_F4, VK_SHIFT);
        ASSERT_TRUE(WaitFor([&] { return u.Text() == L"Privet "; }));
        for (const wchar_t c : std::wstring(L"mir"))
            PostMessageW(u.Editor(), WM_CHAR, c, 1);
        u.Flush();
        const wchar_t* const back[] = {L"Privet ", L"\u041F\u0440\u0438\u0432\u0435\u0442 ", L""};
        for (const wchar_t* text : back) {
            u.Press('Z', VK_CONTROL);
            ASSERT_TRUE(WaitFor([&] { return u.Text() == text; })) << "now: " << u.Text().size();
        }
        PostMessageW(u.Window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(u.Menu(), 1)),
                     1);
        u.Flush();
        EXPECT_FALSE(u.Enabled(IDM_EDIT_UNDO)) << "all taken back";
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Output, "");
}

TEST_F(MainWindow, SavedAfterADecodingTheHeaderSaysWhatTheBodyIs) {
    const std::string header = "Content-Type: text/plain; charset=koi8-r\r\n"
                               "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    const std::string body = "=F0=D2=C9=D7=C5=D4 x=3D1\r\n";
    struct TCase {
        const char* Name;
        bool Decode;
        std::string Output;
    };
    const TCase cases[] = {
        // The header block stays as it is; the body is text and no longer quoted-printable.
        {"decoded", true,
         "Content-Type: text/plain; charset=koi8-r\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
         "\xF0\xD2\xC9\xD7\xC5\xD4 x=1\r\n"},
        {"no tool: headers untouched", false, header + body},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TResultOfRun run = Run(header + body, [&](TUser& u) {
            if (c.Decode)
                u.Choose(IDM_TOOLS_QPDECODE);
            u.SaveAndExit();
        });
        EXPECT_EQ(run.Output, c.Output);
    }
}

TEST_F(MainWindow, AMessageInUTF8IsOfferedForDecodingBeforeTheWindowOpens) {
    Setting("Advanced", "Analyze on open", 1);
    // "Привет, мир" in UTF-8, labelled so.
    const std::string message = "Content-Type: text/plain; charset=utf-8\r\n\r\n"
                                "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, "
                                "\xD0\xBC\xD0\xB8\xD1\x80\r\n";
    for (const bool decode : {true, false}) {
        SCOPED_TRACE(decode ? "Yes" : "No");
        const TResultOfRun run = Run(
            message,
            [&](TUser& u) {
                if (decode) {
                    EXPECT_TRUE(u.Checked(IDM_VIEW_1251));
                    EXPECT_NE(u.Text().find(kHelloShown), std::wstring::npos);
                }
                wchar_t panel[64] = L"";
                SendMessageW(u.StatusBar(), SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(panel));
                EXPECT_STREQ(panel, decode ? L"" : L"UTF-8") << "the status bar names it";
                u.SaveAndExit();
            },
            20000,
            [&] {
                HWND question = nullptr;
                ASSERT_TRUE((question = vorn::test::WaitForShown(gWindowThread, [&] {
                                 return FindTopWindow(L"#32770", kCaption);
                             })));
                EXPECT_EQ(FindTopWindow(kWindowClass, kCaption), nullptr) << "before the window";
                EXPECT_NE(
                    WindowText(GetDlgItem(question, 0xFFFF)).find(L"9 Russian letters in UTF-8"),
                    std::wstring::npos)
                    << "it names what it found";
                PostMessageW(question, WM_COMMAND, decode ? IDYES : IDNO, 0);
            });
        EXPECT_EQ(run.Result, 0);
        // Decoded, the message is Windows-1251 and says so; left, it comes back as it came.
        EXPECT_EQ(run.Output, decode ? "Content-Type: text/plain; charset=windows-1251\r\n\r\n" +
                                           kHelloWin + "\r\n"
                                     : message);
    }
}

// An encoded word is read by the charset it names, so both lines show the same letters in either
// view. The view only decides which bytes those letters become in the message.
TEST_F(MainWindow, EncodedWordsShowInTheirOwnCharsetInEitherView) {
    const std::string message = "Subject: =?windows-1251?B?z/Do4uXy?=\r\n"
                                "To: =?utf-8?B?0J/RgNC40LLQtdGC?=\r\n\r\nbody\r\n";
    const std::wstring hello = L"\u041F\u0440\u0438\u0432\u0435\u0442";
    for (const bool vornView : {true, false}) {
        SCOPED_TRACE(vornView ? "Vorn-R view" : "Windows-1251 view");
        const TResultOfRun run = Run(message, [&](TUser& u) {
            if (!vornView)
                u.Choose(IDM_VIEW_1251);
            u.Choose(IDM_TOOLS_DECODE1522);
            u.Choose(IDM_TOOLS_DECODE1522); // the next line's word is its own line's first
            EXPECT_EQ(u.Text(), L"Subject: " + hello + L"\r\nTo: " + hello + L"\r\n\r\nbody\r\n");
            u.SaveAndExit();
        });
        // The same six letters in the charset of the view the message is saved from.
        const std::string bytes =
            vornView ? "\xF0\xD2\xC9\xD7\xC5\xD4" : "\xCF\xF0\xE8\xE2\xE5\xF2";
        EXPECT_EQ(run.Output, "Subject: " + bytes + "\r\nTo: " + bytes + "\r\n\r\nbody\r\n");
    }
}

TEST_F(MainWindow, EncodedWordsInEveryCyrillicCharsetDecodeAtOpening) {
    Setting("Advanced", "Auto decode RFC1522 headers", 1);
    // "Привет" in iso-8859-5, cp866 (by its alias ibm866), x-mac-cyrillic; "Привіт" in koi8-u.
    const std::string message = "Subject: =?iso-8859-5?B?v+DY0tXi?=\r\n"
                                "From: =?IBM866?Q?=8F=E0=A8=A2=A5=E2?=\r\n"
                                "To: =?x-mac-cyrillic?B?j/Do4uXy?=\r\n"
                                "Cc: =?koi8-u?B?8NLJ16bU?=\r\n\r\nbody\r\n";
    const std::wstring hello = L"\u041F\u0440\u0438\u0432\u0435\u0442";
    const TResultOfRun run = Run(message, [&](TUser& u) {
        EXPECT_EQ(u.Text(), L"Subject: " + hello + L"\r\nFrom: " + hello + L"\r\nTo: " + hello +
                                L"\r\nCc: \u041F\u0440\u0438\u0432\u0456\u0442\r\n\r\nbody\r\n");
        u.SaveAndExit();
    });
    // Opened in the Vorn-R view: each word goes back in Vorn-R.
    EXPECT_EQ(run.Output, "Subject: " + kHelloKoi.substr(0, 6) +
                              "\r\nFrom: " + kHelloKoi.substr(0, 6) +
                              "\r\nTo: " + kHelloKoi.substr(0, 6) + "\r\nCc: \xF0\xD2\xC9\xD7" +
                              vorn::Win2KOI("\xB3") + "\xD4\r\n\r\nbody\r\n");
}

TEST_F(MainWindow, ClosingFromTheTitleBarDiscards) {
    const TResultOfRun run = Run("Subject: x\r\n\r\nbody\r\n", [&](TUser& u) {
        // Makes an unsaved change first, so that the test covers throwing away an edit and not
        // merely closing an untouched text.
        PostMessageW(u.Editor(), WM_CHAR, 'z', 0);
        u.Flush();
        PostMessageW(u.Window, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(run.Result, kNotSaved);
    EXPECT_FALSE(run.Written);
    EXPECT_FALSE(run.MimeType);
}

// Drives the system's open or save dialog of the window to a file name.
// The popup the window opened (a file dialog, the question it asks), once it shows; or null.
HWND WaitForPopup(HWND owner) {
    // GetLastActivePopup answers with the owner itself when it has no popup, hence the comparison
    // with the owner. It also works one level down: given the file dialog, it finds the question
    // that dialog asks.
    HWND popup = nullptr;
    const bool shown = WaitFor([&] {
        popup = GetLastActivePopup(owner);
        return popup && popup != owner && IsWindowVisible(popup);
    });
    EXPECT_TRUE(shown) << "no dialog opened";
    return shown ? popup : nullptr;
}

// Types the name into the file dialog the window opened and presses its OK; the dialog, or null.
HWND TypeFileName(HWND owner, const std::wstring& path) {
    const HWND dialog = WaitForPopup(owner);
    if (!dialog)
        return nullptr;
    // The name field's id differs between forms of the system's dialog. Two ids are tried in turn,
    // then the first edit control of any id.
    HWND name = FindChild(dialog, L"Edit", 0x47C);
    if (!name)
        name = FindChild(dialog, L"Edit", 0x480);
    if (!name)
        name = FindChild(dialog, L"Edit");
    EXPECT_NE(name, nullptr);
    // Sent, so that the name is in place before OK is handled. OK itself is posted, because it may
    // open a further dialog and a sent message would block until that one is answered.
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    return dialog;
}

// For dialogs that close as soon as OK is pressed. Where the dialog asks a question first, this
// wait could not succeed, so the overwrite test uses TypeFileName and answers by itself. The path
// should be a full one, independent of the folder the dialog opens in.
void PickFile(HWND owner, const std::wstring& path) {
    const HWND dialog = TypeFileName(owner, path);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(vorn::test::WaitHidden(gWindowThread, dialog));
}

// A file with a line in it, opened here with no sharing: the window can neither open nor
// replace it until the lock goes.
class TLockedFile {
public:
    // The file is written before it is opened without sharing, since the lock would keep this
    // process out as well.
    explicit TLockedFile(const std::filesystem::path& path) {
        WriteBytes(path, "locked\r\n");
        FHandle = CreateFileW(path.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
        EXPECT_NE(FHandle, INVALID_HANDLE_VALUE);
    }
    // Ends the lock. The tests hold the object inside the user's lambda, so the file can be read
    // again once Run has returned.
    ~TLockedFile() { CloseHandle(FHandle); }
    // A copy would close the same handle a second time.
    TLockedFile(const TLockedFile&) = delete;
    TLockedFile& operator=(const TLockedFile&) = delete;

private:
    HANDLE FHandle;
};

// The text of the window's error box, once it shows; the box is then closed.
std::wstring ErrorBoxText() {
    // Message boxes share the system's dialog class, so the plug-in's caption tells this box from
    // other dialogs. When none appears the failure is recorded and the text is empty.
    HWND box = nullptr;
    EXPECT_TRUE((box = vorn::test::WaitForShown(
                     gWindowThread, [&] { return FindTopWindow(L"#32770", kCaption); })));
    if (!box)
        return {};
    const HWND text = FindChild(box, L"Static", 0xFFFF);
    const std::wstring message = text ? WindowText(text) : L"";
    // Posted to the box, whose own loop handles it; waiting until the box is destroyed lets the
    // caller go on with the main window.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(vorn::test::WaitDestroyed(gWindowThread, box));
    return message;
}

// Loading replaces the whole text, the Subject line included. The screen shows the file's letters
// as they are, while the message, saved from the Vorn-R view, gets them converted.
TEST_F(MainWindow, TextFileLoadedInTheVornRViewReachesTheHostConverted) {
    const auto file = FDir / "letter.txt";
    WriteBytes(file, kHelloWin + "\r\n");
    const TResultOfRun run = Run("Subject: x\r\n\r\nold\r\n", [&](TUser& u) {
        // Posted directly, as the command does not finish until the file dialog is closed.
        PostMessageW(u.Window, WM_COMMAND, IDM_FILE_LOAD, 0);
        PickFile(u.Window, file.wstring());
        ASSERT_TRUE(WaitFor([&] { return u.Text() == kHelloShown + L"\r\n"; }))
            << "the file's text shown unchanged";
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Output, vorn::Win2KOI(kHelloWin) + "\r\n");
}

TEST_F(MainWindow, FileThatCannotBeOpenedShowsTheSystemsErrorAndKeepsTheText) {
    const auto file = FDir / "locked.txt";
    const TResultOfRun run = Run("Subject: x\r\n\r\nkept\r\n", [&](TUser& u) {
        // Lives until the lambda ends, so the file stays locked through the dialog and the error
        // box.
        const TLockedFile lock(file);
        const std::wstring before = u.Text();
        PostMessageW(u.Window, WM_COMMAND, IDM_FILE_LOAD, 0);
        PickFile(u.Window, file.wstring());
        const std::wstring message = ErrorBoxText();
        EXPECT_NE(message.find(L"locked.txt"), std::wstring::npos) << "names the file";
        EXPECT_TRUE(IsWindowVisible(u.Window)) << "the window stays open";
        EXPECT_EQ(u.Text(), before);
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Output, "Subject: x\r\n\r\nkept\r\n");
}

// The system's text for an error, as the window's error box gives it.
std::wstring SystemText(DWORD error) {
    // The system allocates the buffer and stores its address here, which is why a pointer to this
    // pointer is passed and LocalFree is called. It stays null when there is no text for the
    // error, and the result is then empty.
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = text ? text : L"";
    LocalFree(text);
    // System messages end with a line break, trimmed here so that the text can be compared as it
    // stands.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.pop_back();
    return message;
}

TEST_F(MainWindow, SaveToFileTakesAnyNameTheSystemsDialogGives) {
    // Neither Windows-1251 nor the Western code page has these letters.
    const auto file = FDir / L"\u65E5\u672C \u03BB.txt";
    const TResultOfRun run = Run("Subject: x\r\n\r\n" + kHelloKoi + "\r\n", [&](TUser& u) {
        PostMessageW(u.Window, WM_COMMAND, IDM_FILE_SAVETO, 0);
        PickFile(u.Window, file.wstring());
        // PickFile returns when the dialog is gone, which says nothing yet about the file. Its
        // contents are read only after Run, when the window's thread has finished saving.
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(file); }));
        EXPECT_EQ(FindTopWindow(L"#32770", kCaption), nullptr) << "no error";
        u.SaveAndExit();
    });
    // The text on the screen, in the Windows-1251 bytes of the view.
    EXPECT_EQ(ReadBytes(file), "Subject: x\r\n\r\n" + kHelloWin + "\r\n");
    EXPECT_EQ(run.Result, 0);
}

TEST_F(MainWindow, FileThatCannotBeSavedShowsTheSystemsErrorAndKeepsTheWindow) {
    const auto file = FDir / "locked.txt";
    // Declared outside the lambda because it is checked on the test's thread after the run.
    std::wstring message;
    const TResultOfRun run = Run("Subject: x\r\n\r\nkept\r\n", [&](TUser& u) {
        const TLockedFile lock(file);
        PostMessageW(u.Window, WM_COMMAND, IDM_FILE_SAVETO, 0);
        const HWND dialog = TypeFileName(u.Window, file.wstring());
        ASSERT_NE(dialog, nullptr);
        // The dialog asks before it overwrites: yes.
        const HWND ask = WaitForPopup(dialog);
        ASSERT_NE(ask, nullptr);
        PostMessageW(ask, WM_COMMAND, IDYES, 0);
        message = ErrorBoxText();
        EXPECT_TRUE(IsWindowVisible(u.Window)) << "the window stays open";
        u.SaveAndExit();
    });
    // The box gives a fixed sentence with the full path and then the system's own reason. The two
    // are compared separately because the reason may be either of two errors.
    const std::wstring start = L"Cannot save file \"" + file.wstring() + L"\". ";
    ASSERT_EQ(message.substr(0, start.size()), start)
        << std::string(message.begin(), message.end());
    const std::wstring reason = message.substr(start.size());
    EXPECT_TRUE(reason == SystemText(ERROR_SHARING_VIOLATION) ||
                reason == SystemText(ERROR_ACCESS_DENIED))
        << std::string(reason.begin(), reason.end());
    // Readable again here, as the lock went with the lambda; the old line proves that the failed
    // save did not truncate the file.
    EXPECT_EQ(ReadBytes(file), "locked\r\n") << "the file is left as it was";
    EXPECT_EQ(run.Output, "Subject: x\r\n\r\nkept\r\n");
}

// The body is one long line with spaces, so that wrapping really breaks it on the screen. Those
// breaks must not reach the saved message.
TEST_F(MainWindow, WordWrapSwitchedKeepsTextAndSelection) {
    std::string body;
    for (int i = 0; i < 200; ++i)
        body += kHelloKoi + " " + std::to_string(i) + " ";
    const std::string message = "Subject: x\r\n\r\n" + body + "\r\n";
    const TResultOfRun run = Run(message, [&](TUser& u) {
        // Kept to recognise the replacement: whether an edit control wraps is fixed when it is
        // created, so switching makes a new one.
        const HWND wrapping = u.Editor();
        EXPECT_FALSE(GetWindowLongW(wrapping, GWL_STYLE) & WS_HSCROLL) << "wraps by default";
        EXPECT_TRUE(u.ButtonDown(IDM_VIEW_WORDWRAP));
        // Caret after the first letter, so the Tab lands at index 1 and the header reads "S", Tab,
        // "ubject" here and in the output.
        SendMessageW(u.Editor(), EM_SETSEL, 1, 1);
        PostMessageW(u.Editor(), WM_CHAR, L'\t', 0); // Tab goes into the text
        u.Flush();
        const std::wstring text = u.Text();
        EXPECT_EQ(text.find(L'\t'), 1u);
        SendMessageW(u.Editor(), EM_SETSEL, 100, 250);
        const LRESULT margins = SendMessageW(u.Editor(), EM_GETMARGINS, 0, 0);
        // Where the first character is drawn, x and y packed into one value; equal values before
        // and after mean that the text did not shift.
        const LRESULT firstAt = SendMessageW(u.Editor(), EM_POSFROMCHAR, 0, 0);
        u.Click(IDM_VIEW_WORDWRAP, false);
        // The click was not flushed: a new handle is the sign that the switch has happened, and
        // only then is the rest compared.
        ASSERT_TRUE(WaitFor([&] { return u.Editor() != wrapping; }));
        u.Flush();
        // The text stays where it was on the screen: the same margins.
        EXPECT_EQ(SendMessageW(u.Editor(), EM_GETMARGINS, 0, 0), margins);
        EXPECT_EQ(SendMessageW(u.Editor(), EM_POSFROMCHAR, 0, 0), firstAt);
        EXPECT_TRUE(GetWindowLongW(u.Editor(), GWL_STYLE) & WS_HSCROLL);
        EXPECT_FALSE(u.ButtonDown(IDM_VIEW_WORDWRAP));
        EXPECT_EQ(u.Text(), text);
        DWORD start = 0, end = 0;
        SendMessageW(u.Editor(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 100u);
        EXPECT_EQ(end, 250u);
        // As if the View menu, third in the bar, were opened, so that its check marks are brought
        // up to date before one is read.
        PostMessageW(u.Window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(u.Menu(), 2)),
                     2);
        u.Flush();
        EXPECT_FALSE(u.Checked(IDM_VIEW_WORDWRAP));
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Output, "S\tubject: x\r\n\r\n" + body + "\r\n");
}

// Drags the toolbar by its grip to a point of the screen. Moving the toolbar changes its parent,
// size and window one after another: this returns once the window has taken the whole move.
void DragToolbar(const TUser& u, POINT screen) {
    const HWND frame = GetParent(u.Toolbar());
    RECT f;
    GetWindowRect(frame, &f);
    PostMessageW(frame, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    const auto x = static_cast<short>(screen.x - f.left);
    const auto y = static_cast<short>(screen.y - f.top);
    PostMessageW(frame, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(frame, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    u.Flush();
}

TEST_F(MainWindow, ToolbarDockedLeftFloatedAndDockedAgainStillWorks) {
    const TResultOfRun run = Run("Subject: x\r\n\r\n" + kHelloKoi + "\r\n", [&](TUser& u) {
        const HWND frame = GetParent(u.Toolbar());
        RECT client;
        GetClientRect(u.Window, &client);
        POINT left = {5, (client.bottom) / 2};
        ClientToScreen(u.Window, &left);
        DragToolbar(u, left);
        ASSERT_TRUE(WaitFor([&] {
            RECT f;
            GetWindowRect(frame, &f);
            return GetParent(frame) == u.Window && f.bottom - f.top > f.right - f.left;
        })) << "docked along the left edge";
        {
            // One column, each group below the one before it: the separators lie across it.
            const HWND toolbar = u.Toolbar();
            EXPECT_TRUE(GetWindowLongW(toolbar, GWL_STYLE) & CCS_VERT);
            const auto count = SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0);
            RECT previous{};
            for (LRESULT i = 0; i < count; ++i) {
                RECT item{};
                SendMessageW(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(i),
                             reinterpret_cast<LPARAM>(&item));
                if (i > 0) {
                    EXPECT_GE(item.top, previous.bottom) << "item " << i;
                    EXPECT_LT(item.left, previous.right) << "item " << i;
                }
                previous = item;
            }
        }
        u.Click(IDM_VIEW_1251);
        EXPECT_TRUE(u.Checked(IDM_VIEW_1251));

        POINT outside = {left.x + 900, left.y + 300};
        DragToolbar(u, outside);
        HWND floating = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            floating = GetParent(frame);
            return floating != u.Window && IsWindowVisible(floating);
        })) << "floating";
        EXPECT_TRUE(GetWindowLongW(floating, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
        EXPECT_EQ(GetWindow(floating, GW_OWNER), u.Window);
        u.Click(IDM_VIEW_VORN);
        EXPECT_TRUE(u.Checked(IDM_VIEW_VORN));

        // A double click on its title docks it where it was docked last.
        PostMessageW(floating, WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
        u.Flush();
        ASSERT_TRUE(WaitFor([&] { return GetParent(frame) == u.Window; })) << "docked again";
        EXPECT_FALSE(IsWindowVisible(floating));
        RECT f;
        GetWindowRect(frame, &f);
        EXPECT_GT(f.bottom - f.top, f.right - f.left) << "along the left edge again";

        POINT top = {client.right / 2, 3};
        ClientToScreen(u.Window, &top);
        DragToolbar(u, top);
        ASSERT_TRUE(WaitFor([&] {
            GetWindowRect(frame, &f);
            return f.right - f.left > f.bottom - f.top;
        })) << "along the top edge";
        EXPECT_LE(f.top - top.y, 3);
        u.Click(IDM_FILE_SAVEEXIT, false); // the window closes: nothing to wait for
    });
    EXPECT_EQ(run.Result, 0);
    EXPECT_EQ(run.Output, "Subject: x\r\n\r\n" + kHelloKoi + "\r\n");
}

// The pixels of a window as it has painted them, its frame and children included, the caret
// left out (it blinks). They are read from the window's own DC, not from the screen: the display
// shows them some time after the painting, and how long is no event a test can wait for.
std::vector<DWORD> WindowPixels(HWND window, DWORD thread) {
    RECT box;
    GetWindowRect(window, &box);
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    HDC own = GetWindowDC(window);
    HDC memory = CreateCompatibleDC(own);
    HBITMAP bitmap = CreateCompatibleBitmap(own, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, own, 0, 0, SRCCOPY);
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(thread, &info) && info.hwndCaret) {
        RECT caret = info.rcCaret;
        MapWindowPoints(info.hwndCaret, nullptr, reinterpret_cast<POINT*>(&caret), 2);
        OffsetRect(&caret, -box.left, -box.top);
        InflateRect(&caret, 2, 2);
        FillRect(memory, &caret, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    SelectObject(memory, old);
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
              reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, own);
    for (DWORD& pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}

BOOL CALLBACK AddShown(HWND window, LPARAM found) {
    if (IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

// The windows the thread shows: the main window and, while the toolbar floats, its frame.
std::vector<HWND> ShownWindows(DWORD thread) {
    std::vector<HWND> windows;
    EnumThreadWindows(thread, AddShown, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// How many pixels of the shown windows differ between what they show and what they show once
// all of them is painted anew: none when every move repainted what it uncovered. Painting that a
// window has been asked for is done when RedrawWindow returns (it sends WM_PAINT), so the pixels
// are read then, with no wait.
int StalePixels(const TUser& u) {
    const std::vector<HWND> windows = ShownWindows(u.Thread);
    const auto pixels = [&] {
        std::vector<DWORD> all;
        for (HWND window : windows) {
            const std::vector<DWORD> one = WindowPixels(window, u.Thread);
            all.insert(all.end(), one.begin(), one.end());
        }
        return all;
    };
    // What the moves left to paint, painted.
    for (HWND window : windows)
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    u.Flush();
    const std::vector<DWORD> shown = pixels();
    for (HWND window : windows)
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    u.Flush();
    const std::vector<DWORD> painted = pixels();
    // A window read as one colour was not read at all.
    EXPECT_TRUE(std::any_of(painted.begin(), painted.end(),
                            [&](DWORD pixel) { return pixel != painted.front(); }));
    int stale = 0;
    for (std::size_t i = 0; i < shown.size() && i < painted.size(); ++i)
        stale += shown[i] != painted[i];
    return stale;
}

TEST_F(MainWindow, EveryMoveOfTheToolbarAndEveryResizeRepaintsTheWindow) {
    std::string message = "Subject: x\r\n\r\n";
    for (int i = 0; i < 60; ++i)
        message += kHelloKoi + " line " + std::to_string(i) + "\r\n";
    const TResultOfRun run = Run(message, [&](TUser& u) {
        const HWND frame = GetParent(u.Toolbar());
        // A status bar that shows text, so that one left white shows.
        PostMessageW(u.Window, WM_MENUSELECT, MAKEWPARAM(IDM_FILE_DISCARD, MF_HILITE),
                     reinterpret_cast<LPARAM>(u.Menu()));
        u.Flush();
        EXPECT_EQ(StalePixels(u), 0) << "as it opened";
        const auto drag = [&](POINT client) {
            ClientToScreen(u.Window, &client);
            DragToolbar(u, client);
        };
        RECT client;
        GetClientRect(u.Window, &client);
        struct TMove {
            const char* Name;
            std::function<void()> Act;
        };
        const TMove moves[] = {
            {"docked left",
             [&] {
                 drag({4, client.bottom / 2});
             }},
            {"left to right",
             [&] {
                 drag({client.right - 4, client.bottom / 2});
             }},
            {"right to bottom",
             [&] {
                 drag({client.right / 2, client.bottom - 8});
             }},
            {"bottom to top",
             [&] {
                 drag({client.right / 2, 3});
             }},
            {"floated",
             [&] {
                 drag({client.right / 3, client.bottom / 2});
             }},
            {"docked back",
             [&] {
                 PostMessageW(GetParent(frame), WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
                 u.Flush();
             }},
            {"made smaller",
             [&] {
                 SetWindowPos(u.Window, nullptr, 0, 0, 420, 300, SWP_NOMOVE | SWP_NOZORDER);
                 u.Flush();
             }},
            {"made larger",
             [&] {
                 SetWindowPos(u.Window, nullptr, 0, 0, 760, 520, SWP_NOMOVE | SWP_NOZORDER);
                 u.Flush();
             }},
        };
        for (const TMove& move : moves) {
            move.Act();
            EXPECT_EQ(StalePixels(u), 0) << move.Name;
        }
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Result, 0);
}

// The dpi a window is shown at, as the host would ask.
UINT DpiOf(HWND window) {
    using TGetDpiForWindow = UINT(WINAPI*)(HWND);
    const auto get = reinterpret_cast<TGetDpiForWindow>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (get)
        return get(window);
    HDC dc = GetDC(window);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
    return static_cast<UINT>(dpi);
}

TEST_F(MainWindow, TheWindowIsSizedAndPicturedForItsDpi) {
    // tests/win32/dpi-tests.sh runs this at other dpi settings and says which.
    const char* expected = std::getenv("VORN_EXPECT_DPI");
    vorn::test::SetDword("Custom headers", L"No", 0); // the page with the header buttons
    const TResultOfRun run = Run("Subject: x\r\n\r\nbody\r\n", [&](TUser& u) {
        const UINT dpi = DpiOf(u.Window);
        if (expected) {
            EXPECT_EQ(dpi, static_cast<UINT>(std::atoi(expected)));
        }
        RECT outer;
        GetWindowRect(u.Window, &outer);
        EXPECT_EQ(outer.right - outer.left, MulDiv(706, static_cast<int>(dpi), 96));
        EXPECT_EQ(outer.bottom - outer.top, MulDiv(487, static_cast<int>(dpi), 96));
        // The pictures are drawn at 16, 24 and 32 pixels.
        const struct {
            UINT UpTo;
            int Size;
        } sizes[] = {{96, 16}, {144, 24}, {100000, 32}};
        int size = 0;
        for (const auto& s : sizes)
            if (size == 0 && dpi <= s.UpTo)
                size = s.Size;
        int cx = 0, cy = 0;
        ImageList_GetIconSize(
            reinterpret_cast<HIMAGELIST>(SendMessageW(u.Toolbar(), TB_GETIMAGELIST, 0, 0)), &cx,
            &cy);
        EXPECT_EQ(cx, size);
        EXPECT_EQ(cy, size);
        RECT button;
        SendMessageW(u.Toolbar(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&button));
        EXPECT_GE(button.bottom - button.top, size) << "the buttons hold their pictures";
        // Options' custom-header buttons show their pictures at the same size.
        PostMessageW(u.Window, WM_COMMAND, IDM_TOOLS_OPTIONS, 0);
        HWND options = vorn::test::WaitForShown(
            gWindowThread, [&] { return FindTopWindow(L"#32770", L"Options"); });
        ASSERT_NE(options, nullptr);
        const auto icon = reinterpret_cast<HICON>(
            SendMessageW(vorn::test::Control(options, IDC_NEW_HEADER), BM_GETIMAGE, IMAGE_ICON, 0));
        ICONINFO info = {};
        BITMAP picture = {};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        GetObjectW(info.hbmColor, sizeof picture, &picture);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        EXPECT_EQ(picture.bmWidth, size);
        PostMessageW(options, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(vorn::test::WaitHidden(gWindowThread, options));
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Result, 0);
    // The host's, whatever it is: the plug-in lives in the host's process.
    EXPECT_EQ(ProcessAwareness(), gAwarenessBefore);
}

TEST_F(MainWindow, TheSmallestWindowKeepsTheMenuOnOneRowAndTheToolbarWhole) {
    const TResultOfRun run = Run("Subject: x\r\n\r\nbody\r\n", [&](TUser& u) {
        RECT before;
        GetWindowRect(u.Window, &before);
        // Asks for far less than the contents need; the window must hold to a smallest size of its
        // own.
        SetWindowPos(u.Window, nullptr, 0, 0, 50, 30, SWP_NOMOVE | SWP_NOZORDER);
        u.Flush();
        RECT client;
        GetClientRect(u.Window, &client);
        EXPECT_GT(client.bottom, 0) << "room left for the editor and the status bar";
        // Every button lies inside the window.
        const HWND toolbar = u.Toolbar();
        const auto count = SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0);
        RECT last{};
        SendMessageW(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(count - 1),
                     reinterpret_cast<LPARAM>(&last));
        // Turns the button's rectangle from toolbar into window coordinates, as two points, so
        // that it can be compared with the client area.
        MapWindowPoints(toolbar, u.Window, reinterpret_cast<POINT*>(&last), 2);
        EXPECT_LE(last.right, client.right);
        // The menu's titles on one row.
        RECT first{}, end{};
        GetMenuItemRect(u.Window, u.Menu(), 0, &first);
        GetMenuItemRect(u.Window, u.Menu(), static_cast<UINT>(GetMenuItemCount(u.Menu()) - 1),
                        &end);
        // A menu bar too narrow for its titles moves the last ones to a second row, which would
        // give the last title a larger top than the first.
        EXPECT_EQ(end.top, first.top);
        SetWindowPos(u.Window, nullptr, 0, 0, before.right - before.left,
                     before.bottom - before.top, SWP_NOMOVE | SWP_NOZORDER);
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Result, 0);
}

TEST_F(MainWindow, HintsOfMenuItemsAndButtonsShowInTheStatusBar) {
    const TResultOfRun run = Run("Subject: x\r\n\r\nbody\r\n", [&](TUser& u) {
        // What the system sends while the user moves through the File menu and then closes it.
        // (Driving Wine's menu loop with posted keys proved unreliable on a loaded machine.)
        const auto highlight = [&](UINT item, UINT flags, HMENU menu) {
            SendMessageW(u.Window, WM_MENUSELECT, MAKEWPARAM(item, flags),
                         reinterpret_cast<LPARAM>(menu));
        };
        const HMENU file = GetSubMenu(u.Menu(), 0);
        highlight(IDM_FILE_SAVEEXIT, MF_HILITE, file);
        EXPECT_EQ(u.Status(), L"Save and exit to Tessel");
        highlight(0, MF_POPUP | MF_HILITE, u.Menu());
        EXPECT_EQ(u.Status(), L"") << "a menu title has no hint";
        highlight(IDM_FILE_DISCARD, MF_HILITE, file);
        EXPECT_EQ(u.Status(), L"Discard and exit to Tessel");
        highlight(IDM_EDIT_UNDO, MF_HILITE, GetSubMenu(u.Menu(), 1));
        EXPECT_EQ(u.Status(),
                  L"Undo typing, or restore the text and the view before the last text tool");
        // Flags of 0xFFFF with no menu are how the system reports that the menu was closed.
        highlight(0, 0xFFFF, nullptr);
        EXPECT_EQ(u.Status(), L"") << "cleared when it closes";
        // The mouse over a toolbar button: the long part of its hint.
        const HWND toolbar = u.Toolbar();
        RECT r = {};
        SendMessageW(
            toolbar, TB_GETITEMRECT,
            static_cast<WPARAM>(SendMessageW(toolbar, TB_COMMANDTOINDEX, IDM_TOOLS_OPTIONS, 0)),
            reinterpret_cast<LPARAM>(&r));
        PostMessageW(toolbar, WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 3, r.top + 3));
        EXPECT_TRUE(WaitFor([&] { return u.Status() == L"Plug-in configuration"; }));
        // What a tooltip asks for: "&&" shows as "&", where a single one would be a mnemonic.
        for (const auto& [id, tip] : {std::pair{IDM_FILE_SAVEEXIT, L"save && exit"},
                                      std::pair{IDM_FILE_DISCARD, L"discard && exit"},
                                      std::pair{IDM_VIEW_VORN, L"as koi8-r"}}) {
            // Asks the window the way the toolbar's tooltip control does, with the command id as
            // the source, so that no real tooltip has to appear. The window answers by setting
            // lpszText.
            NMTTDISPINFOW info{};
            info.hdr.hwndFrom = reinterpret_cast<HWND>(SendMessageW(toolbar, TB_GETTOOLTIPS, 0, 0));
            info.hdr.idFrom = static_cast<UINT_PTR>(id);
            info.hdr.code = TTN_GETDISPINFOW;
            SendMessageW(u.Window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
            ASSERT_NE(info.lpszText, nullptr);
            EXPECT_EQ(std::wstring(info.lpszText), tip);
        }
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Result, 0);
}

TEST_F(MainWindow, EditMenuFollowsTheSelectionAndTheClipboard) {
    const TResultOfRun run = Run("Subject: x\r\n\r\nbody\r\n", [&](TUser& u) {
        // Starts from an empty clipboard, so that Paste has a reason to be disabled and the later
        // copy a visible effect.
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
        auto openEdit = [&] {
            PostMessageW(u.Window, WM_INITMENUPOPUP,
                         reinterpret_cast<WPARAM>(GetSubMenu(u.Menu(), 1)), 1);
            u.Flush();
        };
        openEdit();
        EXPECT_FALSE(u.Enabled(IDM_EDIT_CUT));
        EXPECT_FALSE(u.Enabled(IDM_EDIT_PASTE));
        EXPECT_TRUE(u.Enabled(IDM_EDIT_SELECTALL));
        EXPECT_FALSE(SendMessageW(u.Toolbar(), TB_ISBUTTONENABLED, IDM_EDIT_PASTE, 0));
        // Ctrl+V with nothing to paste does nothing.
        u.Press('V', VK_CONTROL);
        u.Press('A', VK_CONTROL);
        // Copy becomes available as soon as there is a selection, without the menu being opened
        // again.
        ASSERT_TRUE(WaitFor([&] { return u.Enabled(IDM_EDIT_COPY); }));
        EXPECT_TRUE(SendMessageW(u.Toolbar(), TB_ISBUTTONENABLED, IDM_EDIT_COPY, 0));
        u.Click(IDM_EDIT_COPY);
        EXPECT_TRUE(WaitFor([&] { return u.Enabled(IDM_EDIT_PASTE); }));
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Output, "Subject: x\r\n\r\nbody\r\n");
}

int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool SystemHasFace(const wchar_t* face, BYTE charset) {
    LOGFONTW log = {};
    log.lfCharSet = charset;
    wcsncpy(log.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(dc, &log, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

TEST_F(MainWindow, AFaceTheSystemLacksGivesWayToAFixedPitchFaceOfItsCharset) {
    for (const wchar_t* face : {L"Courier Cyrillic", L"Courier"}) {
        SCOPED_TRACE(std::string(face, face + wcslen(face)));
        ASSERT_FALSE(SystemHasFace(L"Courier Cyrillic", RUSSIAN_CHARSET));
        vorn::test::SetString("Main window", L"Font name", face);
        vorn::test::SetDword("Main window", L"Font charset", RUSSIAN_CHARSET);
        const bool courierInSet = SystemHasFace(face, RUSSIAN_CHARSET);
        const TResultOfRun run = Run("Subject: x\r\n\r\nbody\r\n", [&](TUser& u) {
            // What the editor shows its text in.
            LOGFONTW log = {};
            GetObjectW(reinterpret_cast<HFONT>(SendMessageW(u.Editor(), WM_GETFONT, 0, 0)),
                       sizeof log, &log);
            HFONT font = CreateFontIndirectW(&log);
            HDC dc = GetDC(nullptr);
            HGDIOBJ old = SelectObject(dc, font);
            TEXTMETRICW metrics = {};
            GetTextMetricsW(dc, &metrics);
            wchar_t shown[LF_FACESIZE] = L"";
            GetTextFaceW(dc, LF_FACESIZE, shown);
            SelectObject(dc, old);
            ReleaseDC(nullptr, dc);
            DeleteObject(font);
            EXPECT_EQ(metrics.tmCharSet, RUSSIAN_CHARSET);
            // The flag is set for a variable pitch: a fixed-pitch font clears it.
            EXPECT_FALSE(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) << "fixed pitch";
            if (courierInSet) {
                EXPECT_STREQ(shown, face);
            } else if (SystemHasFace(L"Courier New", RUSSIAN_CHARSET)) {
                EXPECT_STREQ(shown, L"Courier New");
            }
            // Options names the face beside the one chosen, and OK keeps the chosen one.
            PostMessageW(u.Window, WM_COMMAND, IDM_TOOLS_OPTIONS, 0);
            HWND options = vorn::test::WaitForShown(
                gWindowThread, [&] { return FindTopWindow(L"#32770", L"Options"); });
            ASSERT_NE(options, nullptr);
            EXPECT_EQ(WindowText(vorn::test::Control(options, IDC_FONT_IN_USE)),
                      std::wstring(L"In use: ") + shown);
            EXPECT_EQ(WindowText(vorn::test::Control(options, IDC_FONT_BUTTON)),
                      std::wstring(face) + L" Cyrillic, 10");
            PostMessageW(options, WM_COMMAND, IDOK, 0);
            ASSERT_TRUE(vorn::test::WaitHidden(gWindowThread, options));
            u.SaveAndExit();
        });
        EXPECT_EQ(run.Result, 0);
        EXPECT_EQ(vorn::test::StoredString("Main window", L"Font name"), face);
    }
}

TEST_F(MainWindow, OptionsAndAboutBelongToTheWindow) {
    const TResultOfRun run = Run("Subject: x\r\n\r\nbody\r\n", [&](TUser& u) {
        // The command, the caption to expect and the button that closes the dialog. Options is
        // left by Cancel, so no setting is saved.
        struct TDialogCase {
            int Command;
            const wchar_t* Caption;
            int Close;
        };
        const TDialogCase cases[] = {{IDM_TOOLS_OPTIONS, L"Options", IDCANCEL},
                                     {IDM_HELP_ABOUT, L"About", IDOK}};
        for (const TDialogCase& c : cases) {
            PostMessageW(u.Window, WM_COMMAND, static_cast<WPARAM>(c.Command), 0);
            HWND dialog = nullptr;
            // The assignment inside the assertion keeps the handle; a dialog that never shows ends
            // the user's part here.
            ASSERT_TRUE((dialog = vorn::test::WaitForShown(
                             gWindowThread, [&] { return FindTopWindow(L"#32770", c.Caption); })))
                << "no dialog";
            EXPECT_EQ(GetWindow(dialog, GW_OWNER), u.Window);
            EXPECT_FALSE(IsWindowEnabled(u.Window)) << "the window waits for the dialog";
            PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(c.Close), 0);
            ASSERT_TRUE(vorn::test::WaitHidden(gWindowThread, dialog));
            EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(u.Window) != FALSE; }));
        }
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Result, 0);
    EXPECT_EQ(run.Output, "Subject: x\r\n\r\nbody\r\n");
}

TEST_F(MainWindow, StandaloneWindowOnAnEmptyTextOwnedByTheGivenWindow) {
    // Made on the test's thread, which also calls the plug-in and later destroys it, as only the
    // creating thread may.
    const HWND owner = CreateWindowW(L"TesselMainWindow", L"Owner", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                     100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // A driver of its own, because Drive checks the fixture's Host and here another window is the
    // owner that must be disabled.
    std::thread driver([&] {
        TUser u;
        ASSERT_TRUE((u.Window = vorn::test::WaitForShown(
                         gWindowThread, [&] { return FindTopWindow(kWindowClass, kCaption); })));
        EXPECT_EQ(GetWindow(u.Window, GW_OWNER), owner);
        EXPECT_FALSE(IsWindowEnabled(owner));
        EXPECT_EQ(u.Text(), L"");
        EXPECT_TRUE(u.Checked(IDM_VIEW_VORN));
        PostMessageW(u.Editor(), WM_CHAR, L'x', 0);
        u.Flush();
        u.SaveAndExit();
    });
    // Does not return until the driver has closed the window. There is no result to read: the test
    // looks only at the owner and the window.
    Standalone(owner, 0, 0, 0);
    driver.join();
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
    // With that window gone, the host's next call gives the window back to the host.
    const TResultOfRun run = Run("Subject: x\r\n\r\nbody\r\n", [&](TUser& u) {
        EXPECT_EQ(GetWindow(u.Window, GW_OWNER), Host);
        u.SaveAndExit();
    });
    EXPECT_EQ(run.Result, 0);
}

// The window kept between calls, and the classes of ours it uses, go at ems_plugin_finish, or
// with the window when non_plugin_entry ran without ems_plugin_init: the module's unload, under
// the loader lock, has nothing of them left to destroy.
TEST_F(MainWindow, WindowAndItsClassesGoAtFinishOrWithAStandaloneSession) {
    // Counts how many of the three classes are registered by the plug-in's module: 3 while the
    // window is kept, 0 once everything has gone.
    const auto classes = [] {
        int registered = 0;
        for (const wchar_t* name : {kWindowClass, L"VornGauge", L"VornToolFrame"}) {
            WNDCLASSEXW wc = {};
            wc.cbSize = sizeof wc;
            registered += GetClassInfoExW(Module, name, &wc) ? 1 : 0;
        }
        return registered;
    };
    const auto openAndClose = [&] {
        std::thread driver([&] {
            TUser u;
            ASSERT_TRUE((u.Window = vorn::test::WaitForShown(gWindowThread, [&] {
                             return FindTopWindow(kWindowClass, kCaption);
                         })));
            PostMessageW(u.Window, WM_COMMAND, IDM_FILE_DISCARD, 0);
        });
        Standalone(Host, 0, 0, 0);
        driver.join();
    };
    // After Init the window outlives the session and goes at Finish. Without Init no Finish will
    // follow, so it must be gone when Standalone returns.
    for (const bool initialised : {true, false}) {
        SCOPED_TRACE(initialised ? "after ems_plugin_init" : "without ems_plugin_init");
        if (initialised) {
            TPluginInfoRec info{};
            ASSERT_EQ(Init(0, 0, 0, &info), 0);
            Free(info.Description);
            Free(info.Icon);
        }
        openAndClose();
        if (initialised) {
            // Kept for the host's next call.
            EXPECT_NE(FindWindowW(kWindowClass, kCaption), nullptr);
            EXPECT_EQ(classes(), 3);
            EXPECT_EQ(Finish(0), 0);
        }
        EXPECT_EQ(FindWindowW(kWindowClass, kCaption), nullptr);
        EXPECT_EQ(classes(), 0);
    }
}

TEST_F(MainWindow, MessageConvertedTwiceAsksBeforeTheWindowOpens) {
    // Overrides the 0 that SetUp wrote, so that the analysis runs before the window opens.
    Setting("Advanced", "Analyze on open", 1);
    // "Мы сидели за столом и говорили о новостях." converted from Windows-1251 to Vorn-R twice.
    const std::string sentence = "\xCC\xFB \xF1\xE8\xE4\xE5\xEB\xE8 \xE7\xE0 \xF1\xF2\xEE\xEB\xEE"
                                 "\xEC \xE8 \xE3\xEE\xE2\xEE\xF0\xE8\xEB\xE8 \xEE \xED\xEE\xE2\xEE"
                                 "\xF1\xF2\xFF\xF5.\r\n";
    std::string body;
    // Eight copies of the sentence, each converted twice, give the analysis enough text to judge
    // by.
    for (int i = 0; i < 8; ++i)
        body += vorn::Win2KOI(vorn::Win2KOI(sentence));
    const std::string message = "Subject: x\r\n\r\n" + body;
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "Apply" : "Cancel");
        const TResultOfRun run = Run(
            message,
            [&](TUser& u) {
                EXPECT_TRUE(u.Checked(IDM_VIEW_VORN)) << "the Vorn-R view either way";
                u.SaveAndExit();
            },
            20000,
            [&] {
                // Runs as beforeWindow, since the main window stays hidden until this dialog has
                // been answered; Drive would otherwise wait for it in vain.
                HWND dialog = nullptr;
                ASSERT_TRUE((dialog = vorn::test::WaitForShown(gWindowThread, [&] {
                                 return FindTopWindow(L"#32770", L"Charset analyzing results");
                             })));
                EXPECT_EQ(FindTopWindow(kWindowClass, kCaption), nullptr) << "before the window";
                PostMessageW(dialog, WM_COMMAND, apply ? IDOK : IDCANCEL, 0);
            });
        EXPECT_EQ(run.Result, 0);
        // Apply repairs one conversion too many; Cancel leaves the message untouched.
        std::string once;
        // The expected repair: the same eight sentences converted a single time. The Subject line
        // is plain ASCII and stays as it is either way.
        for (int i = 0; i < 8; ++i)
            once += vorn::Win2KOI(sentence);
        EXPECT_EQ(run.Output, "Subject: x\r\n\r\n" + (apply ? once : body));
    }
}

TEST_F(MainWindow, TwentyMegabyteMessageOpensAndSavesWithoutLoss) {
    std::string message = "Subject: big\r\n\r\n";
    // The shift is done before the comparison, so the limit is 20 * 1048576 = 20971520 bytes. With
    // 16 bytes of header and lines of 54, the loop stops after 388362 lines at 20971564 bytes.
    while (message.size() < 20u << 20)
        message += kHelloKoi + " \x98\x01 0123456789 abcdefghijklmnopqrstuvwxyz\r\n";
    // The system's edit control under Wine lays out about a megabyte a second.
    const TResultOfRun run = Run(
        message, [&](TUser& u) { u.SaveAndExit(); }, 180000);
    EXPECT_EQ(run.Result, 0);
    // Sizes are compared first, as two numbers are readable in a failure; the contents are
    // compared without printing 20 megabytes.
    EXPECT_EQ(run.Output.size(), message.size());
    EXPECT_TRUE(run.Output == message);
}

} // namespace
