// A thin wrapper over an edit control: each method one message.
#pragma once

#include <windows.h>

#include <cstddef>

namespace vorn::ui {

// Keeps a handle it does not own: copies of a TEdit drive the same control, and nothing here
// creates or destroys the window.
class TEdit {
public:
    explicit TEdit(HWND window = nullptr) : FWindow(window) {}
    HWND Handle() const { return FWindow; }

    struct TSelection {
        DWORD Start = 0;
        DWORD End = 0;
        // End is the position after the last selected character, so a caret at 5 gives 5 and 5,
        // length 0. The comparison keeps the unsigned subtraction from wrapping.
        std::size_t Length() const { return End > Start ? End - Start : 0; }
    };
    TSelection Selection() const {
        TSelection s;
        // The ends come back through the two pointers, since the message's return value packs them
        // into 16 bits each, too few for a position past 65535.
        SendMessageW(FWindow, EM_GETSEL, reinterpret_cast<WPARAM>(&s.Start),
                     reinterpret_cast<LPARAM>(&s.End));
        return s;
    }
    void Select(DWORD start, DWORD end) {
        SendMessageW(FWindow, EM_SETSEL, start, static_cast<LPARAM>(end));
    }
    // The pair 0 and -1 stands for the whole text, whatever its length.
    void SelectAll() { SendMessageW(FWindow, EM_SETSEL, 0, -1); }
    bool Modified() const { return SendMessageW(FWindow, EM_GETMODIFY, 0, 0) != 0; }
    void SetModified(bool modified) {
        SendMessageW(FWindow, EM_SETMODIFY, modified ? TRUE : FALSE, 0);
    }
    void SetLimit(std::size_t characters) {
        SendMessageW(FWindow, EM_SETLIMITTEXT, static_cast<WPARAM>(characters), 0);
    }
    LRESULT FirstVisibleLine() const { return SendMessageW(FWindow, EM_GETFIRSTVISIBLELINE, 0, 0); }
    // The offset of the line's first character, or -1 when there is no such line, so a caller has
    // to check before using it as an offset.
    LRESULT LineIndex(LRESULT line) const {
        return SendMessageW(FWindow, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    }
    LRESULT LineFromChar(LRESULT index) const {
        return SendMessageW(FWindow, EM_LINEFROMCHAR, static_cast<WPARAM>(index), 0);
    }
    // The count is relative to the lines now shown: a negative one scrolls towards the start.
    void ScrollLines(LRESULT lines) { SendMessageW(FWindow, EM_LINESCROLL, 0, lines); }
    void SetFont(HFONT font, bool redraw) {
        SendMessageW(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? TRUE : FALSE);
    }
    bool CanUndo() const { return SendMessageW(FWindow, EM_CANUNDO, 0, 0) != 0; }
    void Undo() { SendMessageW(FWindow, EM_UNDO, 0, 0); }
    void EmptyUndoBuffer() { SendMessageW(FWindow, EM_EMPTYUNDOBUFFER, 0, 0); }
    void Cut() { SendMessageW(FWindow, WM_CUT, 0, 0); }
    void Copy() { SendMessageW(FWindow, WM_COPY, 0, 0); }
    void Paste() { SendMessageW(FWindow, WM_PASTE, 0, 0); }

private:
    HWND FWindow;
};

} // namespace vorn::ui
