// A thin wrapper over a toolbar control: each method one message.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <vector>

namespace vorn::ui {

class TToolbar {
public:
    explicit TToolbar(HWND window = nullptr) : FWindow(window) {}
    HWND Handle() const { return FWindow; }

    void SetButtonStructSize() { SendMessageW(FWindow, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0); }
    // Commands and notifications go to this window instead of the toolbar's parent.
    void SetNotifyWindow(HWND window) {
        SendMessageW(FWindow, TB_SETPARENT, reinterpret_cast<WPARAM>(window), 0);
    }
    void SetImageList(HIMAGELIST pictures) {
        SendMessageW(FWindow, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pictures));
    }
    void AddButtons(const std::vector<TBBUTTON>& buttons) {
        SendMessageW(FWindow, TB_ADDBUTTONSW, buttons.size(),
                     reinterpret_cast<LPARAM>(buttons.data()));
    }
    int ButtonCount() const {
        return static_cast<int>(SendMessageW(FWindow, TB_BUTTONCOUNT, 0, 0));
    }
    int ButtonWidth() const { return LOWORD(SendMessageW(FWindow, TB_GETBUTTONSIZE, 0, 0)); }
    // The button's rectangle in the toolbar; false when there is no such button.
    bool ItemRect(int index, RECT& box) const {
        return SendMessageW(FWindow, TB_GETITEMRECT, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(&box)) != FALSE;
    }
    void AutoSize() { SendMessageW(FWindow, TB_AUTOSIZE, 0, 0); }
    void Check(int command, bool down) {
        SendMessageW(FWindow, TB_CHECKBUTTON, static_cast<WPARAM>(command), MAKELPARAM(down, 0));
    }
    void Enable(int command, bool enabled) {
        SendMessageW(FWindow, TB_ENABLEBUTTON, static_cast<WPARAM>(command),
                     MAKELPARAM(enabled, 0));
    }

private:
    HWND FWindow;
};

} // namespace vorn::ui
