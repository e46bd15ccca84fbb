// The plug-in's dialogs in the real Vorn.dll, opened through its exports as the host opens them
// and driven from a second thread as a user would.
#include "DialogDriver.h"
#include "plugin/ems_win.h"
#include "ui/DialogIds.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using vorn::TPluginInfoRec;
using vorn::TTranslatorRec;
using namespace vorn::test;

constexpr char kDllPath[] = VORN_DLL_PATH;
constexpr char kSettingsKey[] = "Software\\Oru\\Vorn Plug-in\\2.0";

template <typename T> T Proc(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

void SetDword(const char* section, const char* name, DWORD value) {
    const std::string key = std::string(kSettingsKey) + "\\" + section;
    RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &value, sizeof value);
}

// The host: its hidden main window on this thread, and the plug-in loaded once for the run.
class PluginDialogs : public testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TesselMainWindow";
        RegisterClassA(&wc);
        Host = CreateWindowA("TesselMainWindow", "Tessel", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                             nullptr, nullptr, wc.hInstance, nullptr);
        Module = LoadLibraryA(kDllPath);
        ASSERT_NE(Module, nullptr) << "LoadLibrary " << kDllPath << ": " << GetLastError();
        Init = Proc<vorn::TPluginInitProc>(Module, "ems_plugin_init");
        Config = Proc<vorn::TPluginConfigProc>(Module, "ems_plugin_config");
        Queued = Proc<vorn::TQueuedPropertiesProc>(Module, "ems_queued_properties");
        Info = Proc<vorn::TTranslatorInfoProc>(Module, "ems_translator_info");
        Finish = Proc<vorn::TPluginFinishProc>(Module, "ems_plugin_finish");
        Free = Proc<vorn::TFreeProc>(Module, "ems_free");
    }

    void SetUp() override {
        ASSERT_NE(Module, nullptr);
        ASSERT_NE(Host, nullptr);
        RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
    }

    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey); }

    // ems_plugin_init on the registry as the test left it.
    void StartPlugin() {
        TPluginInfoRec info{};
        ASSERT_EQ(Init(0, 0, 0, &info), 0);
        Free(info.Description);
        Free(info.Icon);
    }

    static inline HWND Host = nullptr;
    static inline HMODULE Module = nullptr;
    static inline vorn::TPluginInitProc Init = nullptr;
    static inline vorn::TPluginConfigProc Config = nullptr;
    static inline vorn::TQueuedPropertiesProc Queued = nullptr;
    static inline vorn::TTranslatorInfoProc Info = nullptr;
    static inline vorn::TPluginFinishProc Finish = nullptr;
    static inline vorn::TFreeProc Free = nullptr;
};

// ---- Message content-type ----

const wchar_t kPropCaption[] = L"Message content-type";

enum class TPropAction {
    Ok,
    Enter,
    CheckThenOk,
    UncheckThenOk,
    ChooseWinThenOk,
    Cancel,
    Escape,
    CloseBox,
    ChooseVornThenCancel
};

struct TPropCase {
    const char* Name;
    const char* Text; // the host's property text; null for none
    std::int32_t Flag;
    bool Koi8Default;
    // What the dialog shows.
    bool BoxChecked;
    bool VornSelected;
    TPropAction Action;
    // What the host gets back.
    const char* TextAfter;
    std::int32_t FlagAfter;
    bool NewBlock; // the text is a new block of the plug-in's, not the host's
};

const TPropCase kPropCases[] = {
    {"flag 0: corrector off, group on Vorn-R", nullptr, 0, true, true, true, TPropAction::Ok,
     nullptr, 0, false},
    // An earlier choice survives while the corrector is off, though the group shows Vorn-R.
    {"flag 0 keeps the text", "W", 0, true, true, true, TPropAction::Ok, "W", 0, false},
    {"no text, Vorn-R by default", nullptr, 1, true, false, true, TPropAction::Ok, "K", 1, true},
    {"no text, Windows-1251 by default", nullptr, 1, false, false, false, TPropAction::Ok, "W", 1,
     true},
    {"W selects Windows-1251", "W", 1, true, false, false, TPropAction::Ok, "W", 1, false},
    {"K beats the default", "K", 1, false, false, true, TPropAction::Enter, "K", 1, false},
    {"another letter falls back to the default", "x", 1, false, false, false, TPropAction::Ok, "W",
     1, false},
    {"choosing Windows-1251 overwrites in place", "K", 1, true, false, true,
     TPropAction::ChooseWinThenOk, "W", 1, false},
    {"checking the box switches off", "K", 1, true, false, true, TPropAction::CheckThenOk, "K", 0,
     false},
    // The group comes back on its initial Vorn-R, whatever the default.
    {"unchecking the box gives K", nullptr, 0, false, true, true, TPropAction::UncheckThenOk, "K",
     1, true},
    // An empty text has no room for a letter and its NUL: a new block, the host's stays empty.
    {"empty text gets a new block", "", 1, false, false, false, TPropAction::Ok, "W", 1, true},
    {"any other flag is on", "K", 7, true, false, true, TPropAction::Ok, "K", 1, false},
    {"Cancel", "W", 1, true, false, false, TPropAction::Cancel, "W", 1, false},
    {"Escape", "K", 7, true, false, true, TPropAction::Escape, "K", 7, false},
    {"close box", nullptr, 1, true, false, true, TPropAction::CloseBox, nullptr, 1, false},
    {"a change then Cancel", "W", 1, true, false, false, TPropAction::ChooseVornThenCancel, "W", 1,
     false},
};

TEST_F(PluginDialogs, MessageCharsetDialogEdgeCases) {
    for (const TPropCase& c : kPropCases) {
        SCOPED_TRACE(c.Name);
        SetDword("Advanced", "Vorn default", c.Koi8Default ? 1 : 0);
        StartPlugin();
        char own[8] = {};
        if (c.Text)
            std::strcpy(own, c.Text);
        TTranslatorRec rec{};
        rec.Id = 2;
        rec.Properties = c.Text ? own : nullptr;
        std::int32_t flag = c.Flag;
        std::int32_t result = -1;
        AsUser([&] { result = Queued(0, &rec, &flag); },
               [&](DWORD thread) {
                   HWND dialog = WaitForWindow(thread, kPropCaption);
                   if (!dialog)
                       return;
                   EXPECT_EQ(Checked(dialog, IDC_PROP_DISABLE), c.BoxChecked);
                   EXPECT_EQ(Enabled(dialog, IDC_PROP_ENCODING), !c.BoxChecked);
                   EXPECT_EQ(Enabled(dialog, IDC_PROP_KOI), !c.BoxChecked);
                   EXPECT_EQ(Enabled(dialog, IDC_PROP_WIN), !c.BoxChecked);
                   EXPECT_EQ(Checked(dialog, IDC_PROP_KOI), c.VornSelected);
                   EXPECT_EQ(Checked(dialog, IDC_PROP_WIN), !c.VornSelected);
                   switch (c.Action) {
                   case TPropAction::Ok:
                       Click(dialog, IDOK);
                       break;
                   case TPropAction::Enter:
                       PressKey(dialog, VK_RETURN);
                       break;
                   case TPropAction::CheckThenOk:
                   case TPropAction::UncheckThenOk:
                       Click(dialog, IDC_PROP_DISABLE);
                       EXPECT_EQ(Enabled(dialog, IDC_PROP_WIN),
                                 c.Action == TPropAction::UncheckThenOk);
                       Click(dialog, IDOK);
                       break;
                   case TPropAction::ChooseWinThenOk:
                       Click(dialog, IDC_PROP_WIN);
                       Click(dialog, IDOK);
                       break;
                   case TPropAction::Cancel:
                       Click(dialog, IDCANCEL);
                       break;
                   case TPropAction::Escape:
                       PressKey(dialog, VK_ESCAPE);
                       break;
                   case TPropAction::CloseBox:
                       CloseBox(dialog);
                       break;
                   case TPropAction::ChooseVornThenCancel:
                       Click(dialog, IDC_PROP_KOI);
                       Click(dialog, IDCANCEL);
                       break;
                   }
                   EXPECT_TRUE(WaitGone(dialog));
               });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(flag, c.FlagAfter);
        if (c.TextAfter) {
            ASSERT_NE(rec.Properties, nullptr);
            EXPECT_STREQ(rec.Properties, c.TextAfter);
        } else {
            EXPECT_EQ(rec.Properties, nullptr);
        }
        const bool ours = rec.Properties && rec.Properties != own;
        EXPECT_EQ(ours, c.NewBlock);
        // The host's own text is never written past its end.
        if (c.Text) {
            EXPECT_EQ(std::strlen(own), std::strlen(c.Text));
        }
        if (ours) {
            EXPECT_EQ(Free(rec.Properties), 0);
        }
        EXPECT_EQ(Finish(0), 0);
    }
}

TEST_F(PluginDialogs, AnEmptyTextOfThePluginsOwnIsReplacedAndFreed) {
    StartPlugin();
    TTranslatorRec rec{};
    rec.Id = 2;
    std::int32_t flag = 1;
    auto pressOk = [&](DWORD thread) {
        HWND dialog = WaitForWindow(thread, kPropCaption);
        if (dialog)
            Click(dialog, IDOK);
    };
    AsUser([&] { EXPECT_EQ(Queued(0, &rec, &flag), 0); }, pressOk);
    char* first = rec.Properties;
    ASSERT_NE(first, nullptr);
    first[0] = '\0';
    AsUser([&] { EXPECT_EQ(Queued(0, &rec, &flag), 0); }, pressOk);
    ASSERT_NE(rec.Properties, nullptr);
    EXPECT_NE(rec.Properties, first);
    EXPECT_STREQ(rec.Properties, "K");
    // The empty block went back to the plug-in's allocator: it is no longer one of its blocks.
    EXPECT_EQ(Free(first), 1);
    EXPECT_EQ(Free(rec.Properties), 0);
    EXPECT_EQ(Finish(0), 0);
}

TEST_F(PluginDialogs, DialogsBelongToTheHostWindowAndAreModal) {
    StartPlugin();
    TTranslatorRec rec{};
    rec.Id = 2;
    std::int32_t flag = 1;
    AsUser([&] { EXPECT_EQ(Queued(0, &rec, &flag), 0); },
           [&](DWORD thread) {
               HWND dialog = WaitForWindow(thread, kPropCaption);
               if (!dialog)
                   return;
               EXPECT_EQ(GetWindow(dialog, GW_OWNER), Host);
               EXPECT_FALSE(IsWindowEnabled(Host));
               RECT box{};
               GetWindowRect(dialog, &box);
               EXPECT_EQ(box.left, (GetSystemMetrics(SM_CXSCREEN) - (box.right - box.left)) / 2);
               EXPECT_EQ(box.top, (GetSystemMetrics(SM_CYSCREEN) - (box.bottom - box.top)) / 2);
               Click(dialog, IDCANCEL);
           });
    EXPECT_TRUE(IsWindowEnabled(Host));
    EXPECT_EQ(rec.Properties, nullptr);
    EXPECT_EQ(Finish(0), 0);
}

TEST_F(PluginDialogs, QueuedPropertiesWithoutRecordOrFlagFails) {
    StartPlugin();
    TTranslatorRec rec{};
    std::int32_t flag = 1;
    EXPECT_EQ(Queued(0, nullptr, &flag), 1);
    EXPECT_EQ(Queued(0, &rec, nullptr), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Finish(0), 0);
}

} // namespace
