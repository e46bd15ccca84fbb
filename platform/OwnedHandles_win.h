// Win32 handles that free themselves: each owning type gives its handle back to the system
// exactly once, on every way out. Paint and device contexts and selected objects are scopes.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <type_traits>
#include <utility>

namespace vorn {

// Whether a handle names an object: kernel handles have two values that name none (CreateFile
// answers INVALID_HANDLE_VALUE, most others null); every other handle has null.
template <typename THandle> bool NamesObject(THandle handle) {
    if constexpr (std::is_same_v<THandle, HANDLE>)
        return handle && handle != INVALID_HANDLE_VALUE;
    else
        return handle != nullptr;
}

// Owns one handle, which Free gives back to the system.
template <typename THandle, auto Free> class TOwned {
public:
    TOwned() = default;
    explicit TOwned(THandle handle) : FHandle(handle) {}
    ~TOwned() { Reset(); }
    TOwned(TOwned&& other) noexcept : FHandle(other.Release()) {}
    TOwned& operator=(TOwned&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    TOwned(const TOwned&) = delete;
    TOwned& operator=(const TOwned&) = delete;

    THandle Get() const { return FHandle; }
    explicit operator bool() const { return NamesObject(FHandle); }
    // Takes the new handle and frees the old one.
    void Reset(THandle handle = nullptr) {
        const THandle old = std::exchange(FHandle, handle);
        if (NamesObject(old))
            Free(old);
    }
    // Gives the handle away: the caller or the system frees it now.
    THandle Release() { return std::exchange(FHandle, nullptr); }

private:
    THandle FHandle = nullptr;
};

using TOwnedFont = TOwned<HFONT, DeleteObject>;
using TOwnedBrush = TOwned<HBRUSH, DeleteObject>;
using TOwnedBitmap = TOwned<HBITMAP, DeleteObject>;
using TOwnedImageList = TOwned<HIMAGELIST, ImageList_Destroy>;
using TOwnedIcon = TOwned<HICON, DestroyIcon>;
using TOwnedMenu = TOwned<HMENU, DestroyMenu>;
using TOwnedAccelerators = TOwned<HACCEL, DestroyAcceleratorTable>;
using TOwnedDC = TOwned<HDC, DeleteDC>;
using TOwnedHandle = TOwned<HANDLE, CloseHandle>;

// BeginPaint and EndPaint around the painting of one WM_PAINT.
class TPaintScope {
public:
    explicit TPaintScope(HWND window) : FWindow(window), FDC(BeginPaint(window, &FPaint)) {}
    ~TPaintScope() { EndPaint(FWindow, &FPaint); }
    TPaintScope(const TPaintScope&) = delete;
    TPaintScope& operator=(const TPaintScope&) = delete;
    HDC DC() const { return FDC; }

private:
    HWND FWindow;
    PAINTSTRUCT FPaint = {};
    HDC FDC;
};

// GetDC and ReleaseDC: a window's device context (the screen's for null) to measure or draw.
class TWindowDC {
public:
    explicit TWindowDC(HWND window) : FWindow(window), FDC(GetDC(window)) {}
    ~TWindowDC() {
        if (FDC)
            ReleaseDC(FWindow, FDC);
    }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    HDC DC() const { return FDC; }

private:
    HWND FWindow;
    HDC FDC;
};

// Selects an object into a device context for the scope and puts the previous one back.
class TSelection {
public:
    TSelection(HDC dc, HGDIOBJ object) : FDC(dc), FOld(SelectObject(dc, object)) {}
    ~TSelection() { SelectObject(FDC, FOld); }
    TSelection(const TSelection&) = delete;
    TSelection& operator=(const TSelection&) = delete;

private:
    HDC FDC;
    HGDIOBJ FOld;
};

} // namespace vorn
