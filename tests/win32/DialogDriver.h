// Drives the plug-in's dialogs as a user would, from a second thread: the test's own thread
// opens a dialog through the plug-in (and waits in its modal loop), the user's thread finds the
// dialog by its caption and its controls by their IDs, clicks, types and presses keys.
#pragma once

#include "Win32Fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace vorn::test {

struct TWindowSearch {
    const std::wstring* Caption;
    HWND Other;
    HWND Found;
};

inline BOOL CALLBACK MatchCaption(HWND window, LPARAM param) {
    auto* s = reinterpret_cast<TWindowSearch*>(param);
    wchar_t text[256] = {};
    if (window == s->Other || !IsWindowVisible(window))
        return TRUE;
    GetWindowTextW(window, text, 256);
    if (*s->Caption != text)
        return TRUE;
    s->Found = window;
    return FALSE;
}

inline BOOL CALLBACK CloseVisible(HWND window, LPARAM) {
    if (IsWindowVisible(window))
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// The visible top-level window of the thread with this caption, or null.
inline HWND FindVisible(DWORD thread, const std::wstring& caption, HWND other = nullptr) {
    TWindowSearch search{&caption, other, nullptr};
    EnumThreadWindows(thread, MatchCaption, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// The visible top-level window of the thread with this caption, waiting for it up to kWaitMs;
// other, when given, is passed over (the dialog that opened the one looked for).
inline HWND WaitForWindow(DWORD thread, const std::wstring& caption, HWND other = nullptr) {
    if (HWND found = WaitForShown(thread, [&] { return FindVisible(thread, caption, other); }))
        return found;
    ADD_FAILURE() << "no window \"" << std::string(caption.begin(), caption.end()) << "\" appeared";
    return nullptr;
}

// Waits until the window is hidden or gone; false after kWaitMs.
inline bool WaitGone(HWND window) {
    if (!IsWindow(window) || !IsWindowVisible(window))
        return true;
    return WaitHidden(GetWindowThreadProcessId(window, nullptr), window);
}

struct TControlSearch {
    int Id;
    HWND Found;
};

inline BOOL CALLBACK MatchId(HWND window, LPARAM param) {
    auto* s = reinterpret_cast<TControlSearch*>(param);
    if (GetDlgCtrlID(window) != s->Id)
        return TRUE;
    s->Found = window;
    return FALSE;
}

// The control with this ID in the dialog or in one of its pages.
inline HWND Control(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        TControlSearch search{id, nullptr};
        EnumChildWindows(dialog, MatchId, reinterpret_cast<LPARAM>(&search));
        control = search.Found;
    }
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

inline std::wstring Text(HWND window) {
    wchar_t text[1024] = {};
    SendMessageW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return text;
}

inline std::wstring ItemText(HWND dialog, int id) {
    return Text(Control(dialog, id));
}

inline void SetItemText(HWND dialog, int id, const std::wstring& text) {
    SendMessageW(Control(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

inline bool Checked(HWND dialog, int id) {
    return SendMessageW(Control(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

inline bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(Control(dialog, id)) != FALSE;
}

// A click that completes before it returns; one that opens a modal dialog must be posted.
inline void Click(HWND dialog, int id) {
    SendMessageW(Control(dialog, id), BM_CLICK, 0, 0);
}

inline void PostClick(HWND dialog, int id) {
    PostMessageW(Control(dialog, id), BM_CLICK, 0, 0);
}

// A key pressed in the control that has the focus, through the dialog's own message loop.
inline void PressKey(HWND dialog, WPARAM key) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
    HWND target = info.hwndFocus ? info.hwndFocus : dialog;
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

// A key pressed as on the keyboard, with modifiers held: through the system's input, so that the
// window sees the modifiers' state. The window is brought to the front first: the system only
// tells the window's thread to activate it, and input goes to the focus its thread has when the
// input is sent (none yet: the keys are lost), so the thread must have taken that first.
inline void TypeKey(HWND window, WORD key, std::initializer_list<WORD> modifiers = {}) {
    SetForegroundWindow(window);
    EXPECT_TRUE(FlushThread(GetWindowThreadProcessId(window, nullptr)));
    std::vector<INPUT> in;
    const auto add = [&](WORD vk, bool up) {
        INPUT i = {};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = vk;
        i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        in.push_back(i);
    };
    for (const WORD m : modifiers)
        add(m, false);
    add(key, false);
    add(key, true);
    for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m)
        add(*m, true);
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

// The control that has the focus in the window's thread.
inline HWND FocusOf(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

// A click with the left button at a point of the window's client area.
inline void ClickAt(HWND window, POINT point) {
    const LPARAM where = MAKELPARAM(point.x, point.y);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageW(window, WM_LBUTTONUP, 0, where);
}

// A click on a tab of a page control, done when it returns: the tabs take the focus and the page
// shows. (A posted click could be taken after the messages a test sends next, and take the focus
// from where they put it.)
inline void ClickTab(HWND tabs, int index) {
    RECT box{};
    SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&box));
    const LPARAM where = MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, where);
    SendMessageW(tabs, WM_LBUTTONUP, 0, where);
}

// Waits up to kWaitMs for what a posted input leads to.
inline bool WaitUntil(const std::function<bool()>& condition) {
    for (int waited = 0; waited < kWaitMs; waited += 20) {
        if (condition())
            return true;
        Sleep(20);
    }
    return condition();
}

// The close box in the title bar.
inline void CloseBox(HWND window) {
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Runs open() on this thread while user() acts on another. Whatever the user leaves open when
// it is done (a failed step) is closed, so that a broken test fails instead of hanging.
inline void AsUser(const std::function<void()>& open, const std::function<void(DWORD)>& user) {
    const DWORD thread = GetCurrentThreadId();
    WatchThisThread();
    // Set when open() has returned.
    const HANDLE returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread actor([&] {
        user(thread);
        if (WaitForSingleObject(returned, 3000) == WAIT_OBJECT_0)
            return;
        ADD_FAILURE() << "the plug-in's window was left open; closing it";
        for (int tries = 0; tries < kWaitMs / 50; ++tries) {
            EnumThreadWindows(thread, CloseVisible, 0);
            if (WaitForSingleObject(returned, 50) == WAIT_OBJECT_0)
                return;
        }
    });
    open();
    SetEvent(returned);
    actor.join();
    CloseHandle(returned);
}

} // namespace vorn::test
