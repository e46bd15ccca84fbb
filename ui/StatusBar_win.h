// A thin wrapper over a status bar control: each method one message.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace vorn::ui {

class TStatusBar {
public:
    explicit TStatusBar(HWND window = nullptr) : FWindow(window) {}
    HWND Handle() const { return FWindow; }

    // The panels' right edges, left to right.
    void SetParts(const std::vector<int>& rights) {
        SendMessageW(FWindow, SB_SETPARTS, rights.size(), reinterpret_cast<LPARAM>(rights.data()));
    }
    void SetText(int part, const std::wstring& text) {
        SendMessageW(FWindow, SB_SETTEXTW, static_cast<WPARAM>(part),
                     reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Lets the bar take its height and its place along the parent's bottom edge.
    void FitToParent() { SendMessageW(FWindow, WM_SIZE, 0, 0); }

private:
    HWND FWindow;
};

} // namespace vorn::ui
