/*
 * Hosts a toolbar in a frame window that is a child of the main window while docked and of a small
 * popup while floating. DockTo records the side, has Arrange wrap and measure the buttons, moves
 * the frame to its parent and runs the layout callback; Layout then places a docked frame and
 * returns the room left. The order matters, since the frame's size is read back from the toolbar
 * window that Arrange sized for the current side. Mouse messages of the two windows lead back to
 * DockTo or SetVisible.
 */
#include "ui/ToolDock_win.h"

#include "platform/OwnedHandles_win.h"
#include "ui/Dialog_win.h"
#include "ui/StringIds.h"
#include "ui/Toolbar_win.h"
#include "ui/WindowProc_win.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace vorn::ui {

namespace {

constexpr wchar_t kFrameClass[] = L"VornToolFrame";
constexpr wchar_t kFloatClass[] = L"VornToolFloat";
constexpr int kGrip = 9;             // the grip's depth along the toolbar, in pixels
constexpr int kPadding = 2;          // between the frame's edge and the buttons
constexpr int kDockZone = 24;        // how near an edge a released grip docks there
constexpr int kRoomToMeasure = 4000; // buttons laid out unwrapped before they are measured

void RegisterClassOnce(HINSTANCE instance, const wchar_t* name, WNDPROC proc) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    // With this style the second press of a double click on the grip comes as WM_LBUTTONDBLCLK,
    // which FrameMessage does not handle, so it starts no drag.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A system colour used as a class brush is passed as its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    RegisterModuleClass(wc);
}

} // namespace

TToolDock::TToolDock(HWND mainWindow, HINSTANCE instance, int toolbarId, DWORD toolbarStyle,
                     std::function<void()> onLayout)
    : FMain(mainWindow), FInstance(instance), FOnLayout(std::move(onLayout)) {
    RegisterClassOnce(instance, kFrameClass, WindowThunk<TToolDock, &TToolDock::FrameMessage>);
    RegisterClassOnce(instance, kFloatClass, WindowThunk<TToolDock, &TToolDock::FloatMessage>);
    FFrame = CreateWindowExW(0, kFrameClass, nullptr,
                             WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 10,
                             10, FMain, nullptr, instance, this);
    // CCS_NORESIZE and CCS_NOPARENTALIGN stop the control from sizing and aligning itself to its
    // parent, which would undo the bounds Arrange sets.
    FToolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                               WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN |
                                   CCS_NODIVIDER | TBSTYLE_WRAPABLE | toolbarStyle,
                               0, 0, kRoomToMeasure, 30, FFrame,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(toolbarId)), instance,
                               nullptr);
    TToolbar toolbar(FToolbar);
    // The control must know the structure's size before buttons are added.
    toolbar.SetButtonStructSize();
    // Commands and notifications reach the main window wherever the toolbar is.
    toolbar.SetNotifyWindow(FMain);
    // For a popup FMain is the owner, not the parent: the window stays above it and is destroyed
    // with it. It starts hidden, as the initial side is Top.
    FFloat =
        CreateWindowExW(WS_EX_TOOLWINDOW, kFloatClass, ui::LoadText(IDS_TOOLBAR_CAPTION).c_str(),
                        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 0, 0, 10, 10, FMain,
                        nullptr, instance, this);
}

TToolDock::~TToolDock() {
    if (FFloat)
        DestroyWindow(FFloat); // the frame may live in it
    // If the toolbar was floating, the frame went with its parent above and the handle is no
    // longer a window.
    if (FFrame && IsWindow(FFrame))
        DestroyWindow(FFrame);
    // The classes point into this module's code, which may be unloaded next.
    UnregisterClassW(kFrameClass, FInstance);
    // A class can be unregistered only when none of its windows is left, so this follows the
    // destruction of both.
    UnregisterClassW(kFloatClass, FInstance);
}

void TToolDock::SetVisible(bool visible) {
    FVisible = visible;
    // FVisible keeps the wish even while the main window is hidden, and ShowWithMain applies it
    // later. Showing without activation leaves the keyboard focus where it was.
    if (FSide == TDockSide::Floating)
        ShowWindow(FFloat, visible && IsWindowVisible(FMain) ? SW_SHOWNOACTIVATE : SW_HIDE);
    ShowWindow(FFrame, visible ? SW_SHOW : SW_HIDE);
    if (FOnLayout)
        FOnLayout();
}

// A docked frame needs nothing here: as a child it disappears and returns with the main window.
// FVisible is left alone.
void TToolDock::ShowWithMain(bool shown) {
    if (FSide == TDockSide::Floating)
        ShowWindow(FFloat, shown && FVisible ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void TToolDock::DockTo(TDockSide side, POINT screenPoint) {
    // Set before Arrange, which asks Vertical() how to lay out the buttons.
    FSide = side;
    if (side != TDockSide::Floating)
        FLastDocked = side;
    Arrange();
    if (side == TDockSide::Floating) {
        const SIZE size = FrameSize();
        // Grows the client size to the outer size; left and top become negative. With a 200 by 30
        // frame, 3 pixel borders and a 20 pixel title, outer is {-3, -23, 203, 33}. For the point
        // (500, 400) the window goes to (497, 377), so the frame's corner lands exactly on the
        // point.
        RECT outer = {0, 0, size.cx, size.cy};
        AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(FFloat, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongW(FFloat, GWL_EXSTYLE)));
        // The new parent comes first, because a child's position is relative to its parent.
        SetParent(FFrame, FFloat);
        SetWindowPos(FFrame, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(FFloat, nullptr, screenPoint.x + outer.left, screenPoint.y + outer.top,
                     outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(FFloat, FVisible ? SW_SHOWNOACTIVATE : SW_HIDE);
    } else {
        // Only the parent changes here; the frame gets its place along the edge when Layout is
        // called.
        SetParent(FFrame, FMain);
        ShowWindow(FFloat, SW_HIDE);
    }
    if (FOnLayout)
        FOnLayout();
}

void TToolDock::Refresh() {
    Arrange();
    if (FSide == TDockSide::Floating) {
        // The client origin is where the frame's corner is now, so floating again at that point
        // resizes the window around the buttons without shifting them.
        POINT origin = {0, 0};
        ClientToScreen(FFloat, &origin);
        DockTo(TDockSide::Floating, origin);
    } else if (FOnLayout) {
        FOnLayout();
    }
}

void TToolDock::Arrange() {
    // Along a side the toolbar is vertical: its separators become lines across it, between the
    // groups, instead of short strokes beside the buttons.
    // Each button and separator then ends a row of its own, as the toolbar would not wrap it by
    // itself when vertical.
    const LONG_PTR style = GetWindowLongPtrW(FToolbar, GWL_STYLE);
    // Exactly one of these two styles is set at a time: vertical along a side, wrapable otherwise.
    const LONG_PTR flow = LONG_PTR{CCS_VERT} | LONG_PTR{TBSTYLE_WRAPABLE};
    const LONG_PTR oriented =
        (style & ~flow) | (Vertical() ? LONG_PTR{CCS_VERT} : LONG_PTR{TBSTYLE_WRAPABLE});
    if (oriented != style)
        SetWindowLongPtrW(FToolbar, GWL_STYLE, oriented);
    const auto buttons = static_cast<int>(SendMessageW(FToolbar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < buttons; ++i) {
        TBBUTTONINFOW info = {};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_BYINDEX | TBIF_STATE;
        SendMessageW(FToolbar, TB_GETBUTTONINFOW, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&info));
        // Only the wrap bit changes, so enabled and checked buttons stay so. An enabled button
        // (0x04) becomes 0x24 along a side and 0x04 again elsewhere.
        const BYTE state = Vertical() ? static_cast<BYTE>(info.fsState | TBSTATE_WRAP)
                                      : static_cast<BYTE>(info.fsState & ~TBSTATE_WRAP);
        if (state == info.fsState)
            continue;
        info.fsState = state;
        SendMessageW(FToolbar, TB_SETBUTTONINFOW, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&info));
    }
    // A wrapable toolbar one button wide puts every button on a row of its own.
    TToolbar toolbar(FToolbar);
    const int count = toolbar.ButtonCount();
    const int buttonWidth = toolbar.ButtonWidth();
    // The toolbar still has the tight size of the last call; without this room a horizontal one
    // would wrap at its old width.
    SetWindowPos(FToolbar, nullptr, 0, 0, Vertical() ? buttonWidth : kRoomToMeasure, kRoomToMeasure,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    toolbar.AutoSize();
    // UnionRect ignores an empty rectangle, so the first button replaces this one. With no
    // measurable button the toolbar shrinks to nothing and the frame keeps just its grip and
    // padding.
    RECT all = {0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        RECT item;
        if (toolbar.ItemRect(i, item))
            UnionRect(&all, &all, &item);
    }
    const int x = Vertical() ? kPadding : kGrip + kPadding;
    const int y = Vertical() ? kGrip + kPadding : kPadding;
    SetWindowPos(FToolbar, nullptr, x, y, all.right, all.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    const SIZE size = FrameSize();
    SetWindowPos(FFrame, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    // The grip moves between the left and top edges, and a resize alone would not repaint the area
    // already shown.
    InvalidateRect(FFrame, nullptr, TRUE);
}

// Valid for the current side only after Arrange. A horizontal 200 by 30 toolbar gives 213 by 34:
// padding on both sides, plus the grip along its length.
SIZE TToolDock::FrameSize() const {
    RECT r;
    GetWindowRect(FToolbar, &r);
    const int w = r.right - r.left + 2 * kPadding;
    const int h = r.bottom - r.top + 2 * kPadding;
    return Vertical() ? SIZE{w, h + kGrip} : SIZE{w + kGrip, h};
}

// The rectangle is in the main window's client coordinates. The frame keeps its own length, but
// the whole strip is taken: a 34 pixel high frame at the bottom of an 800 by 600 area goes to y
// 566 and leaves 800 by 566.
RECT TToolDock::Layout(RECT client) {
    if (!FVisible || FSide == TDockSide::Floating)
        return client;
    const SIZE size = FrameSize();
    int x = client.left;
    int y = client.top;
    switch (FSide) {
    case TDockSide::Top:
        client.top += size.cy;
        break;
    case TDockSide::Bottom:
        y = client.bottom - size.cy;
        client.bottom -= size.cy;
        break;
    case TDockSide::Left:
        client.left += size.cx;
        break;
    case TDockSide::Right:
        x = client.right - size.cx;
        client.right -= size.cx;
        break;
    case TDockSide::Floating:
        break;
    }
    SetWindowPos(FFrame, nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    return client;
}

TDockSide TToolDock::SideAt(POINT p) const {
    RECT r;
    GetClientRect(FMain, &r);
    MapWindowPoints(FMain, nullptr, reinterpret_cast<POINT*>(&r), 2);
    if (!PtInRect(&r, p))
        return TDockSide::Floating;
    // The two arrays share one order. On a tie the earlier entry wins, so 5 pixels from both top
    // and left means Top; 10 from the top and 6 from the left means Left.
    const int distances[] = {p.y - r.top, r.bottom - p.y, p.x - r.left, r.right - p.x};
    const TDockSide sides[] = {TDockSide::Top, TDockSide::Bottom, TDockSide::Left,
                               TDockSide::Right};
    const auto nearest = std::min_element(std::begin(distances), std::end(distances));
    if (*nearest > kDockZone)
        return TDockSide::Floating;
    return sides[nearest - std::begin(distances)];
}

void TToolDock::PaintGrip(HDC dc) const {
    RECT r;
    GetClientRect(FFrame, &r);
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    for (int i = 0; i < 2; ++i) {
        // The two ridges cover pixels 2 to 5 and 5 to 8, within the grip's 9.
        const int at = 2 + 3 * i;
        RECT line =
            Vertical() ? RECT{3, at, r.right - 3, at + 3} : RECT{at, 3, at + 3, r.bottom - 3};
        DrawEdge(dc, &line, BDR_RAISEDINNER, BF_RECT);
    }
}

LRESULT TToolDock::FrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The frame and the floating window are being made: not ours yet.
    if (window != FFrame)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PaintGrip(TPaintScope(FFrame).DC());
        return 0;
    }
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            // This message carries a hit code but no position, so the pointer is asked for. A
            // point past the grip falls through to the default cursor.
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(FFrame, &p);
            if ((Vertical() ? p.y : p.x) < kGrip) {
                SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
                return TRUE;
            }
        }
        break;
    case WM_LBUTTONDOWN: {
        const int along = Vertical() ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
        if (along < kGrip) {
            FDragging = true;
            // Capture brings the moves and the release here even when the pointer is outside the
            // frame.
            SetCapture(FFrame);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        // No WM_SETCURSOR is sent while the mouse is captured, so the cursor is set on the moves.
        if (FDragging)
            SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
        return 0;
    case WM_LBUTTONUP:
        if (FDragging) {
            FDragging = false;
            // The coordinates are signed, since a release left of or above the frame is negative.
            // They are converted before DockTo moves the frame.
            POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(FFrame, &p);
            if (GetCapture() == FFrame)
                ReleaseCapture();
            // Half the grip is 4 pixels, so a toolbar released at (500, 400) floats with its
            // corner at (496, 396) and the pointer on the grip. An edge ignores the point.
            DockTo(SideAt(p), {p.x - kGrip / 2, p.y - kGrip / 2});
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window cancels the drag and leaves the toolbar where it
        // was.
        FDragging = false;
        return 0;
    case WM_COMMAND:
    case WM_NOTIFY:
        return SendMessageW(FMain, message, wParam, lParam);
    default:
        break;
    }
    return DefWindowProcW(FFrame, message, wParam, lParam);
}

LRESULT TToolDock::FloatMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window != FFloat)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTCAPTION) {
            DockTo(FLastDocked);
            return 0;
        }
        break;
    case WM_EXITSIZEMOVE: {
        // A floating toolbar moved over an edge of the window docks there.
        POINT p;
        // The pointer decides, not the window's bounds: a window overlapping an edge stays
        // floating unless the pointer is near that edge.
        GetCursorPos(&p);
        const TDockSide side = SideAt(p);
        if (side != TDockSide::Floating)
            DockTo(side);
        return 0;
    }
    case WM_CLOSE:
        // Hiding replaces the default, which would destroy the window together with the frame and
        // toolbar inside it. The side stays Floating, so SetVisible(true) shows it again in place.
        SetVisible(false);
        return 0;
    case WM_COMMAND:
    case WM_NOTIFY:
        return SendMessageW(FMain, message, wParam, lParam);
    default:
        break;
    }
    return DefWindowProcW(FFloat, message, wParam, lParam);
}

} // namespace vorn::ui
