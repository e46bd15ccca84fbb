// What the DLL, dialog and window tests share: Vorn.dll loaded as a host loads it, the host's
// window, the plug-in's settings in the registry, a folder per test, the host's records, and
// waits that wake on what a window does instead of polling.
#pragma once

#include "TranslateRecords.h"
#include "plugin/ems_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vorn::test {

// ---- the plug-in as the host loads it ----

struct TPluginExports {
    HMODULE Module = nullptr;
    TPluginVersionProc Version = nullptr;
    TPluginInitProc Init = nullptr;
    TTranslatorInfoProc Info = nullptr;
    TCanTranslateProc Can = nullptr;
    TTranslateFileProc Translate = nullptr;
    TPluginConfigProc Config = nullptr;
    TQueuedPropertiesProc Queued = nullptr;
    TPluginFinishProc Finish = nullptr;
    TFreeProc Free = nullptr;
    TNonPluginEntryProc Standalone = nullptr;
};

template <typename T> T ExportOf(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loads the DLL (it stays loaded, as in the host); Module is null when it cannot be loaded.
inline TPluginExports LoadPlugin(const char* path) {
    TPluginExports p;
    p.Module = LoadLibraryA(path);
    if (!p.Module)
        return p;
    p.Version = ExportOf<TPluginVersionProc>(p.Module, "ems_plugin_version");
    p.Init = ExportOf<TPluginInitProc>(p.Module, "ems_plugin_init");
    p.Info = ExportOf<TTranslatorInfoProc>(p.Module, "ems_translator_info");
    p.Can = ExportOf<TCanTranslateProc>(p.Module, "ems_can_translate");
    p.Translate = ExportOf<TTranslateFileProc>(p.Module, "ems_translate_file");
    p.Config = ExportOf<TPluginConfigProc>(p.Module, "ems_plugin_config");
    p.Queued = ExportOf<TQueuedPropertiesProc>(p.Module, "ems_queued_properties");
    p.Finish = ExportOf<TPluginFinishProc>(p.Module, "ems_plugin_finish");
    p.Free = ExportOf<TFreeProc>(p.Module, "ems_free");
    p.Standalone = ExportOf<TNonPluginEntryProc>(p.Module, "non_plugin_entry");
    return p;
}

// The host's hidden main window on the calling thread, of the class the plug-in looks for.
inline HWND CreateHostWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TesselMainWindow";
    RegisterClassA(&wc);
    return CreateWindowA("TesselMainWindow", "Tessel", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                         nullptr, wc.hInstance, nullptr);
}

// ---- the plug-in's settings ----

constexpr char kSettingsKey[] = "Software\\Oru\\Vorn Plug-in\\2.0";

inline std::wstring SettingsSection(const char* section) {
    const std::string key = std::string(kSettingsKey) + "\\" + section;
    return {key.begin(), key.end()};
}

// Back to no settings at all: the plug-in then writes its defaults.
inline void ResetSettings() {
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
}

inline void SetDword(const char* section, const wchar_t* name, DWORD value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, SettingsSection(section).c_str(), name, REG_DWORD, &value,
                    sizeof value);
}

inline void SetString(const char* section, const wchar_t* name, const std::wstring& value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, SettingsSection(section).c_str(), name, REG_SZ,
                    value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

inline std::optional<DWORD> StoredDword(const char* section, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, SettingsSection(section).c_str(), name, RRF_RT_REG_DWORD,
                     nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

inline std::optional<std::wstring> StoredString(const char* section, const wchar_t* name) {
    DWORD size = 0;
    const std::wstring key = SettingsSection(section);
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value.data(),
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    value.resize(size / sizeof(wchar_t) - 1);
    return value;
}

// ---- files ----

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// An empty folder of the test's own (named after prefix and the running test), gone after it.
class TTestFolder {
public:
    explicit TTestFolder(const std::string& prefix)
        : FPath(std::filesystem::temp_directory_path() /
                (prefix + testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
    }
    ~TTestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TTestFolder(const TTestFolder&) = delete;
    TTestFolder& operator=(const TTestFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// ---- waiting for windows ----

constexpr int kWaitMs = 10000;

// What the windows of one thread do, as a CBT hook on that thread sees it (a window made,
// activated or destroyed: a window shown is activated, and one hidden passes the activation on),
// and how far the thread has got through what was posted to it (a marker window of its own). A
// waiter wakes at each of them and looks again, instead of every few milliseconds. (A hook on every
// message the thread's windows get would see shows and hides themselves, but under Wine it slowed
// the window tests by a third.)
class TThreadWatch {
public:
    // The watch of the thread, made on first use and kept while the process runs. The hooks may
    // be set from any thread of this process; the thread that makes the windows sets its own
    // before it opens one (Watch), so that no change passes before the hooks are there.
    static TThreadWatch& Of(DWORD thread) {
        static std::mutex guard;
        static std::map<DWORD, std::unique_ptr<TThreadWatch>> watches;
        const std::lock_guard<std::mutex> lock(guard);
        auto& watch = watches[thread];
        if (!watch)
            watch.reset(new TThreadWatch(thread));
        return *watch;
    }

    // Waits until found() gives a window or timeoutMs have passed; found() runs outside any lock,
    // so it may send messages to the watched thread.
    HWND WaitFor(const std::function<HWND()>& found, int timeoutMs = kWaitMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const unsigned seen = Generation();
            if (HWND window = found())
                return window;
            const auto now = std::chrono::steady_clock::now();
            if (now >= end)
                return nullptr;
            // The slice only guards against a change that no hook saw (a hook set from another
            // thread while the watched one was already making its window).
            std::unique_lock<std::mutex> lock(FLock);
            FChanged.wait_until(lock, std::min(end, now + kBackstop),
                                [&] { return FGeneration != seen; });
        }
    }

    bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kWaitMs) {
        static const HWND kTrue = reinterpret_cast<HWND>(1);
        return WaitFor([&] { return condition() ? kTrue : nullptr; }, timeoutMs) != nullptr;
    }

    // Returns once the thread has taken from its queue every message posted to it before: what
    // they would show is then shown (or, in a loop the thread entered for one of them, showing).
    bool Flush(int timeoutMs = kWaitMs) {
        EXPECT_NE(FMarker, nullptr) << "flush on a thread that did not watch itself";
        unsigned marker = 0;
        {
            const std::lock_guard<std::mutex> lock(FLock);
            marker = ++FMarkersPosted;
        }
        if (!FMarker || !PostMessageW(FMarker, kMarkerMessage, marker, 0))
            return false;
        return WaitUntil(
            [&] {
                const std::lock_guard<std::mutex> lock(FLock);
                return FMarkerTaken >= marker;
            },
            timeoutMs);
    }

private:
    static constexpr std::chrono::milliseconds kBackstop{250};
    static constexpr UINT kMarkerMessage = WM_APP + 0x3A7;
    static constexpr UINT kSettledMessage = WM_APP + 0x3A8;

    explicit TThreadWatch(DWORD thread) : FThread(thread) {
        Register(thread, this);
        FShown = SetWindowsHookExW(WH_CBT, WindowChanged, nullptr, thread);
        EXPECT_NE(FShown, nullptr) << "no window hook on thread " << thread;
        // Only the thread itself can make its marker window.
        if (thread == GetCurrentThreadId()) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = MarkerTaken;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"VornTestMarker";
            RegisterClassW(&wc);
            FMarker = CreateWindowW(wc.lpszClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    wc.hInstance, nullptr);
        }
    }

    unsigned Generation() {
        const std::lock_guard<std::mutex> lock(FLock);
        return FGeneration;
    }

    void Changed() {
        {
            const std::lock_guard<std::mutex> lock(FLock);
            ++FGeneration;
        }
        FChanged.notify_all();
    }

    static std::map<DWORD, TThreadWatch*>& Registry() {
        static std::map<DWORD, TThreadWatch*> watches;
        return watches;
    }
    static std::mutex& RegistryLock() {
        static std::mutex lock;
        return lock;
    }
    static void Register(DWORD thread, TThreadWatch* watch) {
        const std::lock_guard<std::mutex> lock(RegistryLock());
        Registry()[thread] = watch;
    }
    // The hooks run on the watched thread.
    static TThreadWatch* Current() {
        const std::lock_guard<std::mutex> lock(RegistryLock());
        const auto found = Registry().find(GetCurrentThreadId());
        return found == Registry().end() ? nullptr : found->second;
    }

    // Runs before the step it names (a dialog is activated before it shows): the waiter looks
    // now, and again once the thread is back in its message loop, where the marker window gets
    // the note posted here.
    static LRESULT CALLBACK WindowChanged(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND || code == HCBT_ACTIVATE || code == HCBT_DESTROYWND)
            if (TThreadWatch* watch = Current()) {
                watch->Changed();
                if (watch->FMarker)
                    PostMessageW(watch->FMarker, kSettledMessage, 0, 0);
            }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static LRESULT CALLBACK MarkerTaken(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != kMarkerMessage && message != kSettledMessage)
            return DefWindowProcW(window, message, wParam, lParam);
        if (TThreadWatch* watch = Current()) {
            if (message == kMarkerMessage) {
                const std::lock_guard<std::mutex> lock(watch->FLock);
                if (wParam > watch->FMarkerTaken)
                    watch->FMarkerTaken = static_cast<unsigned>(wParam);
            }
            watch->Changed();
        }
        return 0;
    }

    DWORD FThread;
    HHOOK FShown = nullptr;
    HWND FMarker = nullptr;
    std::mutex FLock;
    std::condition_variable FChanged;
    unsigned FGeneration = 0;
    unsigned FMarkersPosted = 0;
    unsigned FMarkerTaken = 0;
};

// Sets the hooks of the calling thread, which is about to make the windows waited for.
inline void WatchThisThread() {
    TThreadWatch::Of(GetCurrentThreadId());
}

// The visible top-level window of the thread that found() names, woken by the thread's windows.
inline HWND WaitForShown(DWORD thread, const std::function<HWND()>& found,
                         int timeoutMs = kWaitMs) {
    return TThreadWatch::Of(thread).WaitFor(found, timeoutMs);
}

// Waits until the window of the thread is hidden or gone; false after timeoutMs.
inline bool WaitHidden(DWORD thread, HWND window, int timeoutMs = kWaitMs) {
    return TThreadWatch::Of(thread).WaitUntil(
        [&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeoutMs);
}

// Waits until the window of the thread is destroyed; false after timeoutMs.
inline bool WaitDestroyed(DWORD thread, HWND window, int timeoutMs = kWaitMs) {
    return TThreadWatch::Of(thread).WaitUntil([&] { return !IsWindow(window); }, timeoutMs);
}

// Returns once the thread has taken every message posted to it before.
inline bool FlushThread(DWORD thread) {
    return TThreadWatch::Of(thread).Flush();
}

// ---- the fixture ----

// The host: its hidden main window on the test's thread, the plug-in loaded once for the run
// (as in the host), no settings before and after each test.
class TPluginFixture : public testing::Test {
protected:
    // withHost: the host's window too (the DLL tests do without one).
    static void LoadOnce(const char* dllPath, bool withHost = true) {
        if (Plugin.Module)
            return;
        if (withHost)
            Host = CreateHostWindow();
        Plugin = LoadPlugin(dllPath);
        ASSERT_NE(Plugin.Module, nullptr) << "LoadLibrary " << dllPath << ": " << GetLastError();
        Module = Plugin.Module;
        Version = Plugin.Version;
        Init = Plugin.Init;
        Info = Plugin.Info;
        Can = Plugin.Can;
        Translate = Plugin.Translate;
        Config = Plugin.Config;
        Queued = Plugin.Queued;
        Finish = Plugin.Finish;
        Free = Plugin.Free;
        Standalone = Plugin.Standalone;
    }

    void SetUp() override {
        ASSERT_NE(Module, nullptr);
        ResetSettings();
    }
    void TearDown() override { ResetSettings(); }

    // ems_plugin_init on the registry as the test left it, its blocks given back.
    static void StartPlugin() {
        TPluginInfoRec info{};
        ASSERT_EQ(Init(0, 0, 0, &info), 0);
        FreeBlock(info.Description);
        FreeBlock(info.Icon);
    }

    // A block the plug-in handed over must come back through ems_free with 0.
    static void FreeBlock(void* block) {
        EXPECT_NE(block, nullptr);
        EXPECT_EQ(Free(block), 0);
    }

    // The flags ems_translator_info gives translator id, its blocks given back.
    static std::int32_t TranslatorFlags(std::int32_t id) {
        TTranslatorRec rec{};
        rec.Id = id;
        EXPECT_EQ(Info(0, &rec), 0);
        FreeBlock(rec.Name);
        FreeBlock(rec.Icon);
        return rec.Flags;
    }

    static inline TPluginExports Plugin;
    static inline HWND Host = nullptr;
    static inline HMODULE Module = nullptr;
    static inline TPluginVersionProc Version = nullptr;
    static inline TPluginInitProc Init = nullptr;
    static inline TTranslatorInfoProc Info = nullptr;
    static inline TCanTranslateProc Can = nullptr;
    static inline TTranslateFileProc Translate = nullptr;
    static inline TPluginConfigProc Config = nullptr;
    static inline TQueuedPropertiesProc Queued = nullptr;
    static inline TPluginFinishProc Finish = nullptr;
    static inline TFreeProc Free = nullptr;
    static inline TNonPluginEntryProc Standalone = nullptr;
};

} // namespace vorn::test
