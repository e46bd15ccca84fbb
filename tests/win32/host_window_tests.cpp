// FindHostWindow against real windows of the calling thread and of another thread.
#include "plugin/WinUtils_win.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Registers a window class under a given name, opens one hidden top-level window of it and undoes
// both on destruction, so each test can set up exactly the windows that FindHostWindow should find
// or pass over. The name is kept as a pointer and must outlive the object. The window goes before
// its class, because a class with open windows can't be unregistered.
class TClassWindow {
public:
    explicit TClassWindow(const char* className) : FClass(className) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = className;
        RegisterClassA(&wc);
        FWindow = CreateWindowA(className, "Tessel", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, wc.hInstance, nullptr);
    }
    ~TClassWindow() {
        DestroyWindow(FWindow);
        UnregisterClassA(FClass, GetModuleHandleA(nullptr));
    }
    TClassWindow(const TClassWindow&) = delete;
    TClassWindow& operator=(const TClassWindow&) = delete;

    HWND Handle() const { return FWindow; }

private:
    const char* FClass;
    HWND FWindow;
};

TEST(FindHostWindow, FindsTheHostsMainWindowOfThisThread) {
    TClassWindow other("SomeOtherWindow");
    TClassWindow host("TesselMainWindow");
    ASSERT_NE(host.Handle(), nullptr);
    EXPECT_EQ(vorn::FindHostWindow(), host.Handle());
}

TEST(FindHostWindow, IgnoresOtherClasses) {
    // Case matters, and a longer name that begins with the class is another class.
    for (const char* name : {"tesselmainwindow", "TesselMainWindowEx", "TesselMain"}) {
        // Destroyed at the end of each round, so each name is tried alone.
        TClassWindow window(name);
        ASSERT_NE(window.Handle(), nullptr) << name;
        EXPECT_EQ(vorn::FindHostWindow(), nullptr) << name;
    }
}

TEST(FindHostWindow, IgnoresWindowsOfOtherThreads) {
    // Starts as a non-null value, so the null expected below can only come from the call.
    HWND found = reinterpret_cast<HWND>(1);
    TClassWindow host("TesselMainWindow");
    ASSERT_NE(host.Handle(), nullptr);
    // Joined at once, so found is written before it is read and the host window still exists
    // during the search.
    std::thread([&] { found = vorn::FindHostWindow(); }).join();
    EXPECT_EQ(found, nullptr);
}

} // namespace
