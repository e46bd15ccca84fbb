// A thin wrapper over a list view control in report view: each method one message.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

namespace vorn::ui {

class TListView {
public:
    explicit TListView(HWND window = nullptr) : FWindow(window) {}
    HWND Handle() const { return FWindow; }
    explicit operator bool() const { return FWindow != nullptr; }

    void SetExtendedStyle(DWORD mask, DWORD style) {
        SendMessageW(FWindow, LVM_SETEXTENDEDLISTVIEWSTYLE, mask, style);
    }
    void InsertColumn(int index, const wchar_t* caption, int width) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(caption);
        column.cx = width;
        SendMessageW(FWindow, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&column));
    }
    void SetColumnWidth(int column, int width) {
        SendMessageW(FWindow, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), width);
    }
    int Count() const { return static_cast<int>(SendMessageW(FWindow, LVM_GETITEMCOUNT, 0, 0)); }
    // A new row at the end with the first column's text; its index.
    int AddRow(const std::wstring& text) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = Count();
        item.pszText = const_cast<wchar_t*>(text.c_str());
        return static_cast<int>(
            SendMessageW(FWindow, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    void SetSmallImages(HIMAGELIST images) {
        SendMessageW(FWindow, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    }
    // The row's picture in the small image list; I_IMAGENONE for none.
    void SetImage(int row, int image) {
        LVITEMW item = {};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        item.iImage = image;
        SendMessageW(FWindow, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    int Image(int row) const {
        LVITEMW item = {};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        SendMessageW(FWindow, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return item.iImage;
    }
    void DeleteRow(int row) { SendMessageW(FWindow, LVM_DELETEITEM, static_cast<WPARAM>(row), 0); }
    void Clear() { SendMessageW(FWindow, LVM_DELETEALLITEMS, 0, 0); }
    // The row selected and focused, scrolled into view.
    void Select(int row) {
        LVITEMW item = {};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(FWindow, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        SendMessageW(FWindow, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    }
    // The first selected row, or -1.
    int Selected() const {
        return static_cast<int>(
            SendMessageW(FWindow, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }
    void SetText(int row, int column, const std::wstring& text) {
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = const_cast<wchar_t*>(text.c_str());
        SendMessageW(FWindow, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
    }
    // The cell's whole text, however long.
    std::wstring Text(int row, int column) const;

private:
    HWND FWindow;
};

// The message copies at most the buffer less one; a text that fills it may be longer.
inline std::wstring TListView::Text(int row, int column) const {
    std::wstring text(256, L'\0');
    for (;;) {
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = text.data();
        item.cchTextMax = static_cast<int>(text.size());
        const auto copied = static_cast<std::size_t>(SendMessageW(
            FWindow, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
        if (copied + 1 < text.size()) {
            text.resize(copied);
            return text;
        }
        text.resize(text.size() * 2);
    }
}

} // namespace vorn::ui
