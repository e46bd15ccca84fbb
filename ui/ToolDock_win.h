// The least docking layer that lets the user place a toolbar as a dockable toolbar would: drag
// it by its grip to any of the four edges of its window, or anywhere else to leave it floating
// in a small tool window, and back; a double click on the floating window's title docks it
// where it was docked last.
#pragma once

#include <windows.h>

#include <functional>

namespace vorn::ui {

enum class TDockSide { Top, Bottom, Left, Right, Floating };

class TToolDock {
public:
    // The toolbar is created with the given styles inside a frame of ours that draws the grip;
    // its notifications and commands go to the main window. onLayout runs whenever the room
    // the toolbar takes from the main window changes.
    TToolDock(HWND mainWindow, HINSTANCE instance, int toolbarId, DWORD toolbarStyle,
              std::function<void()> onLayout);
    ~TToolDock();
    TToolDock(const TToolDock&) = delete;
    TToolDock& operator=(const TToolDock&) = delete;

    HWND Toolbar() const { return FToolbar; }
    HWND Frame() const { return FFrame; }
    HWND FloatingWindow() const { return FFloat; }
    TDockSide Side() const { return FSide; }
    bool Visible() const { return FVisible; }

    void SetVisible(bool visible);
    // A floating toolbar is shown and hidden with its main window.
    void ShowWithMain(bool shown);
    // Docks at an edge, or floats with the frame's top left corner at the screen point.
    void DockTo(TDockSide side, POINT screenPoint = {0, 0});
    // Re-measures the buttons after they were added or changed.
    void Refresh();
    // The frame's size as it is laid out for its side.
    SIZE Size() const { return FrameSize(); }
    // Places a docked toolbar along its edge of the client rectangle and gives back the rest.
    RECT Layout(RECT client);

    // Where a grip released at this screen point puts the toolbar.
    TDockSide SideAt(POINT screenPoint) const;

private:
    // The procedures of the frame and of the floating window, entered through the thunk.
    LRESULT FrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT FloatMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool Vertical() const { return FSide == TDockSide::Left || FSide == TDockSide::Right; }
    SIZE FrameSize() const;
    void Arrange();
    void PaintGrip(HDC dc) const;

    HWND FMain;
    HINSTANCE FInstance;
    HWND FFrame = nullptr;
    HWND FFloat = nullptr;
    HWND FToolbar = nullptr;
    TDockSide FSide = TDockSide::Top;
    TDockSide FLastDocked = TDockSide::Top;
    bool FVisible = true;
    bool FDragging = false;
    std::function<void()> FOnLayout;
};

} // namespace vorn::ui
