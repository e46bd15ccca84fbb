// The plug-in's dialogs in the real Vorn.dll, opened through its exports as the host opens them
// and driven from a second thread as a user would.
#include "DialogDriver.h"
#include "PluginExports.h"
#include "plugin/ems_win.h"
#include "ui/DialogIds.h"
#include "ui/MainDialogRes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using vorn::TPluginInfoRec;
using vorn::TTranslatorRec;
using namespace vorn::test;

// The build supplies the DLL's path as a macro, and the suite loads that DLL once. A test then
// seeds the registry, calls StartPlugin, and hands AsUser two functions: one that calls an export
// on the test's own thread and blocks there in a modal window, and one that finds that window from
// the second thread, checks it and closes it. What the host or the registry got back is checked
// after AsUser returns, and Finish(0) ends the session so that the next StartPlugin reads the
// settings afresh.
constexpr char kDllPath[] = VORN_DLL_PATH;

// Every value under the settings key: "section\\name" to type and bytes.
using TRegistryDump = std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>>;

// Walks the three known sections and skips one that does not exist, so an untouched registry gives
// an empty map. Two dumps compare equal only if names, types and bytes all agree, which is how the
// Cancel tests show that nothing was written. Meant for short values: a section's walk ends at the
// first value that does not fit the 2048-byte buffer.
TRegistryDump DumpSettings() {
    TRegistryDump dump;
    for (const char* section : {"Main window", "Custom headers", "Advanced"}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, SettingsSection(section).c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS)
            continue;
        for (DWORD index = 0;; ++index) {
            wchar_t name[256] = {};
            // RegEnumValueW overwrites both lengths with the sizes it found, so they have to be
            // set back to the full buffer sizes for each value; otherwise a short value would make
            // the next, longer one fail.
            DWORD nameLength = 256;
            BYTE data[2048] = {};
            DWORD dataLength = sizeof data;
            DWORD type = 0;
            if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &dataLength) !=
                ERROR_SUCCESS)
                break;
            // The section names are plain ASCII, so widening them character by character gives the
            // right wide text.
            const std::string s(section);
            dump[std::wstring(s.begin(), s.end()) + L"\\" + name] = {
                type, std::vector<BYTE>(data, data + dataLength)};
        }
        RegCloseKey(key);
    }
    return dump;
}

// Callback for EnumChildWindows. The parameter points to a pair of the wanted text and a found
// flag; TRUE goes on to the next window, FALSE ends the search at the first match.
BOOL CALLBACK MatchText(HWND window, LPARAM param) {
    auto* wanted = reinterpret_cast<std::pair<std::wstring, bool>*>(param);
    if (Text(window) != wanted->first)
        return TRUE;
    wanted->second = true;
    return FALSE;
}

// A control of the window shows this text.
bool ShowsText(HWND window, const std::wstring& text) {
    // The pair can live on this stack frame because EnumChildWindows calls back before it returns.
    // The search also reaches the children of children, and the text has to match whole, not in
    // part.
    std::pair<std::wstring, bool> wanted{text, false};
    EnumChildWindows(window, MatchText, reinterpret_cast<LPARAM>(&wanted));
    return wanted.second;
}

// The host: its hidden main window on this thread, and the plug-in loaded once for the run.
class PluginDialogs : public TPluginFixture {
protected:
    static void SetUpTestSuite() { LoadOnce(kDllPath); }
};

// ---- Message content-type ----

const wchar_t kPropCaption[] = L"Message content-type";

// CheckThenOk and UncheckThenOk perform the same single click on the box. They are kept apart
// because the case's starting state decides what the click does, and the test expects the group to
// go off after the one and on after the other.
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

// One round of the dialog: what the host passes in, what the dialog must show, what the user does,
// and what the host must find afterwards. The rows are initialised by position, so a field added
// or moved here shifts the meaning of each row in the table.
struct TPropCase {
    const char* Name;
    const char* Text; // the host's property text; null for none
    // Passed by address and written back. Zero is the corrector off and shows the box checked; a
    // value other than zero is on, and OK turns it into 1, so 7 comes back as 1 after OK but stays
    // 7 after Escape.
    std::int32_t Flag;
    // Stored as the "Vorn default" setting before the plug-in starts. It decides the selected
    // button only when the corrector is on and the text is neither K nor W.
    bool Koi8Default;
    // What the dialog shows.
    bool BoxChecked;
    // False means the Windows-1251 button must be the selected one: the test checks both buttons,
    // expecting opposite states.
    bool VornSelected;
    TPropAction Action;
    // What the host gets back.
    const char* TextAfter;
    // Compared after Cancel as well, where it must equal the flag that went in.
    std::int32_t FlagAfter;
    bool NewBlock; // the text is a new block of the plug-in's, not the host's
};

// Read a row as a trace. "K beats the default" passes the text "K", flag 1 and a Windows-1251
// default: the box is clear, Vorn-R is selected all the same, and Enter returns "K" with flag 1 in
// the host's own buffer. With no text and flag 1, OK has nothing to write into, so the letter
// arrives in a new block.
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

// Runs the whole table through one export, with a fresh plug-in session for each row. The default
// has to be in the registry before StartPlugin, since the plug-in works from the settings it read
// at its start.
TEST_F(PluginDialogs, MessageCharsetDialogEdgeCases) {
    for (const TPropCase& c : kPropCases) {
        SCOPED_TRACE(c.Name);
        SetDword("Advanced", L"Vorn default", c.Koi8Default ? 1 : 0);
        StartPlugin();
        // Eight zeroed bytes are more than the longest text in the table needs. A letter written
        // beyond the host's text therefore lands inside the array and shows up as a changed strlen
        // instead of damaging the stack.
        char own[8] = {};
        if (c.Text)
            std::strcpy(own, c.Text);
        TTranslatorRec rec{};
        rec.Id = 2;
        rec.Properties = c.Text ? own : nullptr;
        std::int32_t flag = c.Flag;
        // Neither the success code 0 nor the failure code 1, so a call that never delivered a
        // result cannot pass for either.
        std::int32_t result = -1;
        // The export blocks in its modal dialog until the second function closes it. Both
        // functions capture locals by reference, and the values are read only after AsUser has
        // returned.
        AsUser([&] { result = Queued(0, &rec, &flag); },
               [&](DWORD thread) {
                   HWND dialog = WaitForWindow(thread, kPropCaption);
                   if (!dialog)
                       return;
                   EXPECT_EQ(Checked(dialog, IDC_PROP_DISABLE), c.BoxChecked);
                   // The group and its two buttons are enabled exactly when the box is clear. The
                   // selection is still checked below for a disabled group, because unchecking the
                   // box brings it back as it stood.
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
                       // One click reverses the box. A case that started checked now has the group
                       // enabled; a case that started clear now has it disabled.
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
        // The result is 0 after Cancel, Escape and the close box too. It reports that the dialog
        // ran, not what the user chose; the host learns the choice from the flag and the text
        // alone.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(flag, c.FlagAfter);
        if (c.TextAfter) {
            ASSERT_NE(rec.Properties, nullptr);
            EXPECT_STREQ(rec.Properties, c.TextAfter);
        } else {
            EXPECT_EQ(rec.Properties, nullptr);
        }
        // Ownership is told by address. When "K" becomes "W" in place the pointer is still the
        // host's array, so this is false; with no text or an empty one the plug-in must have put
        // in a pointer of its own.
        const bool ours = rec.Properties && rec.Properties != own;
        EXPECT_EQ(ours, c.NewBlock);
        // The host's own text is never written past its end.
        if (c.Text) {
            EXPECT_EQ(std::strlen(own), std::strlen(c.Text));
        }
        if (ours) {
            // Only a block that the plug-in made may go to its Free, which answers 0 for it. The
            // host's array is on this stack and must not be passed.
            EXPECT_EQ(Free(rec.Properties), 0);
        }
        EXPECT_EQ(Finish(0), 0);
    }
}

// Two passes over one record. The first gets a new block with "K", the default when nothing is
// stored; the test then empties that text and opens the dialog again, so the plug-in has to
// replace a block that it made itself.
TEST_F(PluginDialogs, AnEmptyTextOfThePluginsOwnIsReplacedAndFreed) {
    StartPlugin();
    TTranslatorRec rec{};
    rec.Id = 2;
    std::int32_t flag = 1;
    // Shared by both passes; it presses OK and changes nothing, so the letter that comes back is
    // the one the dialog opened with.
    auto pressOk = [&](DWORD thread) {
        HWND dialog = WaitForWindow(thread, kPropCaption);
        if (dialog)
            Click(dialog, IDOK);
    };
    AsUser([&] { EXPECT_EQ(Queued(0, &rec, &flag), 0); }, pressOk);
    char* first = rec.Properties;
    ASSERT_NE(first, nullptr);
    // The block still has the memory for a letter and its NUL, but the text in it is now of length
    // zero, and the plug-in is expected to treat that as no room.
    first[0] = '\0';
    AsUser([&] { EXPECT_EQ(Queued(0, &rec, &flag), 0); }, pressOk);
    ASSERT_NE(rec.Properties, nullptr);
    // Expects a different address, so the replacement must not reuse the old block's memory.
    // Freeing the old block before making the new one could give back the same address and fail
    // here.
    EXPECT_NE(rec.Properties, first);
    EXPECT_STREQ(rec.Properties, "K");
    // The empty block went back to the plug-in's allocator: it is no longer one of its blocks.
    EXPECT_EQ(Free(first), 1);
    EXPECT_EQ(Free(rec.Properties), 0);
    EXPECT_EQ(Finish(0), 0);
}

// Checks ownership, modality and position while the dialog is open, then checks from the host's
// side that everything is undone once it closes.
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
               // A modal dialog disables its owner for as long as it is open. The matching check
               // after AsUser makes sure that the host window gets its input back.
               EXPECT_FALSE(IsWindowEnabled(Host));
               RECT box{};
               GetWindowRect(dialog, &box);
               // Centred on the primary screen, with whole-number halves: on a screen 1920 wide, a
               // dialog 400 wide must have its left edge at 760.
               EXPECT_EQ(box.left, (GetSystemMetrics(SM_CXSCREEN) - (box.right - box.left)) / 2);
               EXPECT_EQ(box.top, (GetSystemMetrics(SM_CYSCREEN) - (box.bottom - box.top)) / 2);
               Click(dialog, IDCANCEL);
           });
    EXPECT_TRUE(IsWindowEnabled(Host));
    // The record came in without a text and the dialog was cancelled, so no block was made and
    // there is nothing to free.
    EXPECT_EQ(rec.Properties, nullptr);
    EXPECT_EQ(Finish(0), 0);
}

// These calls are made directly and not through AsUser, because each must fail before it opens a
// window. A dialog that did open would block the test, with no second thread to close it.
TEST_F(PluginDialogs, DialogExportsFailWithoutTheirRecordsOrSettings) {
    StartPlugin();
    TTranslatorRec rec{};
    std::int32_t flag = 1;
    EXPECT_EQ(Queued(0, nullptr, &flag), 1);
    EXPECT_EQ(Queued(0, &rec, nullptr), 1);
    // The refused call had a valid flag but no record, and must leave the flag as it was.
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Finish(0), 0);
    // Without ems_plugin_init there are no settings to edit: no dialog, the failure code.
    EXPECT_EQ(Config(0, 0), 1);
}

// Refuses, on the calling thread, to make any window with this caption.
class TRefusedWindow {
public:
    // The hook covers the calling thread alone, so the object has to be built on the thread that
    // will make the window. The caption is set before the hook goes in, because Refuse compares
    // against it from the first window on.
    explicit TRefusedWindow(const wchar_t* caption) {
        Caption = caption;
        FHook = SetWindowsHookExW(WH_CBT, Refuse, nullptr, GetCurrentThreadId());
    }
    // The reverse of the constructor: the hook goes first, so Refuse cannot run with a null
    // caption.
    ~TRefusedWindow() {
        UnhookWindowsHookEx(FHook);
        Caption = nullptr;
    }
    // A copy would remove the same hook a second time and clear the caption while the other object
    // still needed it.
    TRefusedWindow(const TRefusedWindow&) = delete;
    TRefusedWindow& operator=(const TRefusedWindow&) = delete;

private:
    // At HCBT_CREATEWND a nonzero answer makes the system drop the window, so the plug-in's own
    // creation call fails. The name may be null or a number in place of a pointer, and both are
    // ruled out before it is read as text. Windows with other captions pass on to the next hook,
    // so the error box can still appear.
    static LRESULT CALLBACK Refuse(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs;
            if (create->lpszName && !IS_INTRESOURCE(create->lpszName) &&
                std::wstring(create->lpszName) == Caption)
                return 1;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    // Static because a hook procedure is given no pointer to an object. Only one refusal can
    // therefore be active at a time.
    static inline const wchar_t* Caption = nullptr;
    HHOOK FHook;
};

// One export with the window it needs. Call builds its own arguments, so exports with different
// signatures can share one loop.
struct TRefusedCase {
    const char* Name;
    const wchar_t* Caption; // the window the system refuses to make
    std::function<std::int32_t()> Call;
    std::int32_t Result;
    const wchar_t* Says; // the message box's first line
};

// Each window is refused in turn. The export must then report through a message box owned by the
// host window and return its failure code, while the plug-in stays usable for the next case.
TEST_F(PluginDialogs, AnExportWhoseWindowCannotBeMadeSaysSoAndFails) {
    StartPlugin();
    const TRefusedCase cases[] = {
        {"Options", L"Options", [] { return Config(0, 0); }, 1,
         L"The Options dialog could not be opened."},
        {"Message content-type", L"Message content-type",
         [] {
             TTranslatorRec rec{};
             rec.Id = 2;
             std::int32_t flag = 1;
             return Queued(0, &rec, &flag);
         },
         1, L"The message's charset dialog could not be opened."},
        {"the translator window", L"Vorn plug-in for Tessel",
         [] {
             // No result code: the message box is all the user gets.
             Standalone(Host, 0, 0, 0);
             return 1;
         },
         1, L"The translator window could not be opened."},
    };
    for (const TRefusedCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::int32_t result = -1;
        std::wstring said;
        AsUser(
            [&] {
                // Lives only for this call, on the thread that makes the window, so the hook is
                // gone before the next case installs its own.
                TRefusedWindow refused(c.Caption);
                result = c.Call();
            },
            [&](DWORD thread) {
                HWND box = WaitForWindow(thread, L"Vorn Plug-in");
                if (!box)
                    return;
                // 0xFFFF is the id of the text control in a standard message box. The text is
                // copied out here because the box no longer exists when the checks below run.
                said = ItemText(box, 0xFFFF);
                EXPECT_EQ(GetWindow(box, GW_OWNER), Host);
                Click(box, IDOK);
            });
        EXPECT_EQ(result, c.Result);
        // Compares what stands before the first line feed. If there is none, find returns npos and
        // the whole text is compared, so a one-line message passes this check and is caught by the
        // length check that follows.
        EXPECT_EQ(said.substr(0, said.find(L'\n')), c.Says)
            << std::string(said.begin(), said.end());
        // The reason follows.
        EXPECT_GT(said.size(), std::wstring(c.Says).size() + 2);
    }
    EXPECT_EQ(Finish(0), 0);
}

// ---- Options and Custom header ----

const wchar_t kOptionsCaption[] = L"Options";
const wchar_t kEditorCaption[] = L"Custom header";

// Runs the Options dialog through ems_plugin_config; user acts on it.
void RunOptions(vorn::TPluginConfigProc config, const std::function<void(DWORD, HWND)>& user) {
    // Starts at a value the export does not return on success, so a missing result fails the check
    // at the end. That check expects 0 whether the user confirmed or cancelled.
    std::int32_t result = -1;
    AsUser([&] { result = config(0, 0); },
           [&](DWORD thread) {
               HWND options = WaitForWindow(thread, kOptionsCaption);
               if (options)
                   user(thread, options);
           });
    EXPECT_EQ(result, 0);
}

// Opens the header editor with a posted click, types both fields and presses OK.
void EditInEditor(DWORD thread, HWND options, int button, const std::wstring& header,
                  const std::wstring& value) {
    // The editor is modal, so the click must be posted. A sent click would return only after the
    // editor had closed, and this thread is the one that has to close it.
    PostClick(options, button);
    HWND editor = WaitForWindow(thread, kEditorCaption, options);
    if (!editor)
        return;
    EXPECT_EQ(GetWindow(editor, GW_OWNER), options);
    SetItemText(editor, IDC_HEADER_EDIT, header);
    SetItemText(editor, IDC_VALUE_EDIT, value);
    Click(editor, IDOK);
    // The row is written once the editor has closed, so callers can read the list straight after
    // this function without a race against the dialog's thread.
    EXPECT_TRUE(WaitGone(editor));
}

// LVM_SETITEMSTATE changes only the bits named in stateMask, so the mask and the state have to
// name the same two. The row gets the focus along with the selection, as it would from a real
// click.
void SelectRow(HWND options, int row) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(Control(options, IDC_HEADER_LIST), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
}

// Returns at most 255 characters, since the buffer holds 256 with the NUL. Tests with longer texts
// read the registry instead. Column 0 is the header's name and column 1 its value.
std::wstring RowText(HWND options, int row, int column) {
    wchar_t text[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessageW(Control(options, IDC_HEADER_LIST), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
    return text;
}

int RowCount(HWND options) {
    return static_cast<int>(
        SendMessageW(Control(options, IDC_HEADER_LIST), LVM_GETITEMCOUNT, 0, 0));
}

// Callback for EnumThreadWindows, which visits top-level windows; tooltips are among those
// although they serve a control. Windows of other classes are passed over, and TRUE is returned
// throughout so that the tooltips of each control are gathered.
BOOL CALLBACK CollectToolTips(HWND window, LPARAM param) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring(name) != TOOLTIPS_CLASSW)
        return TRUE;
    auto* texts = reinterpret_cast<std::vector<std::wstring>*>(param);
    const auto count = SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0);
    for (LRESULT n = 0; n < count; ++n) {
        wchar_t text[80] = {};
        TTTOOLINFOW tool{};
        // The control checks the structure's size before it fills it in, and copies the text into
        // the buffer given by lpszText, so both have to be set before each message.
        tool.cbSize = sizeof tool;
        tool.lpszText = text;
        if (SendMessageW(window, TTM_ENUMTOOLSW, static_cast<WPARAM>(n),
                         reinterpret_cast<LPARAM>(&tool)))
            texts->push_back(text);
    }
    return TRUE;
}

// The texts of every tooltip of the thread's windows.
std::vector<std::wstring> ToolTips(DWORD thread) {
    std::vector<std::wstring> texts;
    EnumThreadWindows(thread, CollectToolTips, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// Stores two headers, numbered from 0 to match a Count of 2. "No" as 0 is what makes the Custom
// headers page appear at all; "Disabled" as 1 opens that page with its box checked.
void SeedHeaders(DWORD disabled) {
    SetDword("Custom headers", L"No", 0);
    SetDword("Custom headers", L"Disabled", disabled);
    SetDword("Custom headers", L"Count", 2);
    SetString("Custom headers", L"Header0", L"X-First");
    SetString("Custom headers", L"Value0", L"one");
    SetString("Custom headers", L"Header1", L"X-Second");
    SetString("Custom headers", L"Value1", L"two");
}

// Mixes seeded values with defaults, then deletes the key once the plug-in has read it. What turns
// up after OK must come from the settings in memory, the seeded ones included, which shows that
// Save writes all of them and not just what changed.
TEST_F(PluginDialogs, OptionsOkWithoutChangesRewritesEverySetting) {
    SeedHeaders(0);
    SetDword("Main window", L"Background color", 0x00336699);
    SetDword("Advanced", L"Analyze on send", 0);
    StartPlugin();
    // Whatever the registry holds after OK, Save wrote it.
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
    RunOptions(Config, [](DWORD, HWND options) {
        EXPECT_EQ(RowCount(options), 2);
        Click(options, IDOK);
    });
    const TRegistryDump stored = DumpSettings();
    // The background colour, "Analyze on send" and the two Custom headers numbers were seeded; the
    // others are the defaults expected for settings that were never stored.
    const std::map<std::wstring, DWORD> numbers = {
        {L"Main window\\Toolbar", 1},
        {L"Main window\\Statusbar", 1},
        {L"Main window\\Maximized", 0},
        {L"Main window\\Background color", 0x00336699},
        {L"Main window\\Word wrap", 1},
        {L"Main window\\Font size", 10},
        {L"Main window\\Font color", 0x80000008},
        {L"Main window\\Font charset", 204},
        {L"Main window\\Font bold", 0},
        {L"Main window\\Font italic", 0},
        {L"Main window\\Font underline", 0},
        {L"Main window\\Font strikeout", 0},
        {L"Custom headers\\Disabled", 0},
        {L"Custom headers\\Count", 2},
        {L"Advanced\\Auto decode RFC1522 headers", 1},
        {L"Advanced\\Analyze on open", 1},
        {L"Advanced\\Analyze on send", 0},
        {L"Advanced\\Vorn default", 1},
        {L"Advanced\\Enable header corrector by default", 1},
    };
    for (const auto& [name, value] : numbers) {
        const auto found = stored.find(name);
        ASSERT_NE(found, stored.end()) << std::string(name.begin(), name.end());
        // The type is checked first because a REG_DWORD holds four bytes, which is what the copy
        // below reads.
        ASSERT_EQ(found->second.first, static_cast<DWORD>(REG_DWORD));
        DWORD number = 0;
        std::memcpy(&number, found->second.second.data(), sizeof number);
        EXPECT_EQ(number, value) << std::string(name.begin(), name.end());
    }
    EXPECT_EQ(StoredString("Main window", L"Font name"), L"Courier");
    EXPECT_EQ(StoredString("Custom headers", L"Header1"), L"X-Second");
    EXPECT_EQ(StoredString("Custom headers", L"Value1"), L"two");
    // The five extra values are the texts: the font name and two names with two values for the
    // headers. With the 19 numbers that makes 24, so a setting written beyond these, "No" among
    // them, fails the test.
    EXPECT_EQ(stored.size(), numbers.size() + 5);
    EXPECT_EQ(Finish(0), 0);
}

// A stored text of any length.
std::optional<std::wstring> StoredText(const char* section, const std::wstring& name) {
    // A first call without a buffer asks for the size, so no fixed limit cuts a long text short. A
    // value that is absent or not a string gives nullopt, which differs from a stored empty text.
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, SettingsSection(section).c_str(), name.c_str(),
                     RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The size is in bytes and includes the closing NUL. For "abc" it is 8, which makes four
    // characters, and the resize below brings them down to three.
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, SettingsSection(section).c_str(), name.c_str(),
                     RRF_RT_REG_SZ, nullptr, value.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    value.resize(wcslen(value.c_str()));
    return value;
}

// Loads long rows, presses OK without touching them and expects the same texts back. The way from
// registry to list to registry must not shorten a row, even one that the user never opened.
TEST_F(PluginDialogs, OptionsOkStoresEveryHeaderRowAsLongAsItIs) {
    // Around the lengths where a copy out of the list could stop.
    const std::size_t lengths[] = {255, 256, 511, 1023, 1024, 2000, 5000};
    std::vector<std::wstring> values;
    SetDword("Custom headers", L"No", 0);
    SetDword("Custom headers", L"Count", static_cast<DWORD>(std::size(lengths)));
    for (std::size_t n = 0; n < std::size(lengths); ++n) {
        std::wstring value;
        // Gives Ж, b, c, Ж, e, f and so on. Since the letters change along the text, a cut or
        // shifted copy does not compare equal, and the Cyrillic letter would not survive a
        // conversion to plain ASCII.
        for (std::size_t i = 0; i < lengths[n]; ++i)
            value += (i % 3 == 0) ? L'\x0416' : static_cast<wchar_t>(L'a' + i % 26); // Ж
        values.push_back(value);
        // The name is about half as long as its value, so names pass through long sizes too: the
        // 5000-character value comes with a name of 2502 characters, counting the "X-".
        SetString("Custom headers", (L"Header" + std::to_wstring(n)).c_str(),
                  L"X-" + value.substr(0, lengths[n] / 2));
        SetString("Custom headers", (L"Value" + std::to_wstring(n)).c_str(), value);
    }
    StartPlugin();
    RunOptions(Config, [&](DWORD, HWND options) {
        EXPECT_EQ(RowCount(options), static_cast<int>(std::size(lengths)));
        Click(options, IDOK);
    });
    for (std::size_t n = 0; n < std::size(lengths); ++n) {
        SCOPED_TRACE(lengths[n]);
        // Read with StoredText and not from the list, because RowText stops at 255 characters.
        EXPECT_EQ(StoredText("Custom headers", L"Value" + std::to_wstring(n)), values[n]);
        EXPECT_EQ(StoredText("Custom headers", L"Header" + std::to_wstring(n)),
                  L"X-" + values[n].substr(0, lengths[n] / 2));
    }
    EXPECT_EQ(Finish(0), 0);
}

// Seeds 1200 numbered entries and checks the last one, index 1199, both in the list and in the
// registry after OK. A limit below that number, on loading or on saving, would lose it.
TEST_F(PluginDialogs, OptionsShowAndKeepEveryEntryPastTheGuardOnTheCount) {
    constexpr int kEntries = 1200;
    SetDword("Custom headers", L"No", 0);
    SetDword("Custom headers", L"Count", kEntries);
    for (int n = 0; n < kEntries; ++n) {
        SetString("Custom headers", (L"Header" + std::to_wstring(n)).c_str(),
                  L"X-" + std::to_wstring(n));
        SetString("Custom headers", (L"Value" + std::to_wstring(n)).c_str(), std::to_wstring(n));
    }
    StartPlugin();
    RunOptions(Config, [&](DWORD, HWND options) {
        EXPECT_EQ(RowCount(options), kEntries);
        EXPECT_EQ(RowText(options, kEntries - 1, 0), L"X-1199");
        Click(options, IDOK);
    });
    EXPECT_EQ(StoredDword("Custom headers", L"Count"), static_cast<DWORD>(kEntries));
    EXPECT_EQ(StoredString("Custom headers", L"Header1199"), L"X-1199");
    EXPECT_EQ(StoredString("Custom headers", L"Value1199"), L"1199");
    EXPECT_EQ(Finish(0), 0);
}

// Follows the mark and the note through a repair, a deletion and an addition. The mark belongs to
// one row, while the note stands for the whole list and must stay until no marked row is left.
TEST_F(PluginDialogs, OptionsMarkAHeaderThatMailCannotCarryAndSayWhy) {
    SetDword("Custom headers", L"No", 0);
    SetDword("Custom headers", L"Count", 3);
    const wchar_t* const names[] = {L"X-Fine", L"X Blank", L"X:Colon"};
    for (int n = 0; n < 3; ++n) {
        SetString("Custom headers", (L"Header" + std::to_wstring(n)).c_str(), names[n]);
        SetString("Custom headers", (L"Value" + std::to_wstring(n)).c_str(), L"v");
    }
    StartPlugin();
    RunOptions(Config, [](DWORD thread, HWND options) {
        // Pages count from 0, and the headers' page is the third. It exists only if "No" was
        // stored as 0, so a test has to seed that before it clicks this tab.
        ClickTab(Control(options, IDC_OPTIONS_PAGES), 2);
        const HWND list = Control(options, IDC_HEADER_LIST);
        // A row is marked by having an image: the list reports an index of 0 or more for a marked
        // row and a negative one for a row without.
        const auto marked = [&](int row) {
            LVITEMW item = {};
            item.mask = LVIF_IMAGE;
            item.iItem = row;
            SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            return item.iImage >= 0;
        };
        const std::wstring why =
            L"A marked name holds a blank or a colon: outgoing mail leaves that header out.";
        EXPECT_FALSE(marked(0));
        EXPECT_TRUE(marked(1));
        EXPECT_TRUE(marked(2));
        EXPECT_EQ(ItemText(options, IDC_HEADER_NOTE), why);
        // Mended in the editor, the rows lose their marks, and the note goes with the last.
        SelectRow(options, 1);
        EditInEditor(thread, options, IDC_EDIT_HEADER, L"X-Blank", L"v");
        EXPECT_FALSE(marked(1));
        // Row 1 is mended, but "X:Colon" in row 2 is still marked, so the note has to stay.
        EXPECT_EQ(ItemText(options, IDC_HEADER_NOTE), why);
        SelectRow(options, 2);
        Click(options, IDC_DELETE_HEADER);
        EXPECT_EQ(ItemText(options, IDC_HEADER_NOTE), L"");
        // Rows 0 and 1 are left after the deletion, so the new header is appended as row 2, which
        // is the row checked next.
        EditInEditor(thread, options, IDC_NEW_HEADER, L"Bad Name", L"v");
        EXPECT_TRUE(marked(2));
        EXPECT_EQ(ItemText(options, IDC_HEADER_NOTE), why);
        Click(options, IDOK);
    });
    // The row stays in the settings, where the user can mend it.
    EXPECT_EQ(StoredString("Custom headers", L"Header2"), L"Bad Name");
    EXPECT_EQ(Finish(0), 0);
}

// Makes one addition, one change and one deletion, then cancels. Both places that could keep them
// are checked: the registry by comparing dumps, and the settings in memory by opening the dialog
// again.
TEST_F(PluginDialogs, OptionsCancelAfterEditingHeadersChangesNothing) {
    SeedHeaders(0);
    StartPlugin();
    // Taken after StartPlugin, so the comparison covers only what the dialog itself does.
    const TRegistryDump before = DumpSettings();
    RunOptions(Config, [](DWORD thread, HWND options) {
        ClickTab(Control(options, IDC_OPTIONS_PAGES), 2);
        EditInEditor(thread, options, IDC_NEW_HEADER, L"X-Third", L"three");
        SelectRow(options, 0);
        EditInEditor(thread, options, IDC_EDIT_HEADER, L"X-Renamed", L"");
        SelectRow(options, 1);
        Click(options, IDC_DELETE_HEADER);
        // Two rows became three with X-Third, row 0 was renamed and row 1 deleted, which leaves
        // X-Renamed and, moved up from index 2, X-Third. This proves that the edits really took
        // effect in the list before Cancel dropped them.
        ASSERT_EQ(RowCount(options), 2);
        EXPECT_EQ(RowText(options, 0, 0), L"X-Renamed");
        EXPECT_EQ(RowText(options, 0, 1), L"");
        EXPECT_EQ(RowText(options, 1, 0), L"X-Third");
        EXPECT_EQ(RowText(options, 1, 1), L"three");
        Click(options, IDCANCEL);
    });
    EXPECT_EQ(DumpSettings(), before);
    // Nor did the settings in memory change: the next opening shows the rows as they were.
    RunOptions(Config, [](DWORD, HWND options) {
        ASSERT_EQ(RowCount(options), 2);
        EXPECT_EQ(RowText(options, 0, 0), L"X-First");
        EXPECT_EQ(RowText(options, 1, 1), L"two");
        CloseBox(options);
    });
    EXPECT_EQ(DumpSettings(), before);
    EXPECT_EQ(Finish(0), 0);
}

// Runs once with the box clicked and once without. The restart message must appear in the first
// round and stay away in the second.
TEST_F(PluginDialogs, OptionsRestartMessageExactlyWhenTheHeaderCorrectorDefaultChanges) {
    for (const bool change : {true, false}) {
        SCOPED_TRACE(change ? "changed" : "unchanged");
        SetDword("Advanced", L"Enable header corrector by default", 1);
        StartPlugin();
        // The flags are 24080 with the setting on and 7696 with it off. They differ by a single
        // bit, 16384, so the comparison also shows that nothing else in them moves.
        EXPECT_EQ(TranslatorFlags(2), 24080);
        RunOptions(Config, [&](DWORD thread, HWND options) {
            EXPECT_TRUE(Checked(options, IDC_ENABLE_HC));
            if (change)
                Click(options, IDC_ENABLE_HC);
            // Posted, because the restart message is modal and opens while OK is being handled. A
            // sent click would keep this thread waiting for a box that it has to close itself.
            PostClick(options, IDOK);
            if (!change)
                return; // no message box may appear: one left open fails the test
            HWND box = WaitForWindow(thread, L"Vorn Plug-in", options);
            if (!box)
                return;
            EXPECT_TRUE(ShowsText(box, L"You must restart Tessel for changes take effect!"));
            // The setting is saved only after the message.
            EXPECT_EQ(StoredDword("Advanced", L"Enable header corrector by default"), 1u);
            Click(box, IDOK);
        });
        EXPECT_EQ(StoredDword("Advanced", L"Enable header corrector by default"), change ? 0u : 1u);
        // Translator 2's flags follow it from the next initialisation on.
        EXPECT_EQ(Finish(0), 0);
        StartPlugin();
        EXPECT_EQ(TranslatorFlags(2), change ? 7696 : 24080);
        EXPECT_EQ(Finish(0), 0);
    }
}

// Nothing is seeded, so "No" is absent and the page must not be there. Two tabs are left, with
// "Advanced" at index 1.
TEST_F(PluginDialogs, OptionsWithoutCustomHeadersHasNoSuchPage) {
    StartPlugin();
    RunOptions(Config, [](DWORD, HWND options) {
        const HWND tabs = Control(options, IDC_OPTIONS_PAGES);
        ASSERT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
        wchar_t text[64] = {};
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = text;
        tab.cchTextMax = 64;
        SendMessageW(tabs, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&tab));
        EXPECT_STREQ(text, L"Advanced");
        // Looks through all the child windows for the list's id. Found staying null means that the
        // control was not made at all, which is more than being hidden on an unseen page.
        TControlSearch search{IDC_HEADER_LIST, nullptr};
        EnumChildWindows(options, MatchId, reinterpret_cast<LPARAM>(&search));
        EXPECT_EQ(search.Found, nullptr);
        Click(options, IDOK);
    });
    // OK writes no count when the page is absent, unlike a page whose rows were all deleted, which
    // stores a Count of 0.
    EXPECT_FALSE(StoredDword("Custom headers", L"Count").has_value());
    EXPECT_EQ(Finish(0), 0);
}

// Font settings to store and the button text they must produce: face, character set, size, then
// the styles in words.
struct TFontCase {
    const char* Name;
    const wchar_t* Face; // null keeps the default
    DWORD Charset, Size, Bold, Italic, Underline;
    const wchar_t* Caption;
};

// The character set is shown by name where there is one, as with 204 and 0, and as a bare number
// otherwise, as with 200. The last row is underlined too, yet its text ends at "Bold Italic"; the
// test looks for the underline in the button's own font.
const TFontCase kFontCases[] = {
    {"defaults", nullptr, 204, 10, 0, 0, 0, L"Courier Cyrillic, 10"},
    {"character set 200", nullptr, 200, 10, 0, 0, 0, L"Courier 200 charset, 10"},
    {"bold italic underlined Arial", L"Arial", 0, 12, 1, 1, 1, L"Arial Western, 12, Bold Italic"},
};

TEST_F(PluginDialogs, OptionsFontButtonDescribesTheFont) {
    for (const TFontCase& c : kFontCases) {
        SCOPED_TRACE(c.Name);
        // Clears what the round before stored, so a case with a null face really gets the default
        // one.
        RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
        if (c.Face)
            SetString("Main window", L"Font name", c.Face);
        SetDword("Main window", L"Font charset", c.Charset);
        SetDword("Main window", L"Font size", c.Size);
        SetDword("Main window", L"Font bold", c.Bold);
        SetDword("Main window", L"Font italic", c.Italic);
        SetDword("Main window", L"Font underline", c.Underline);
        StartPlugin();
        RunOptions(Config, [&](DWORD, HWND options) {
            EXPECT_EQ(ItemText(options, IDC_FONT_BUTTON), c.Caption);
            // Underline shows on the button itself; bold and italic only in words.
            LOGFONTW font{};
            GetObjectW(reinterpret_cast<HFONT>(
                           SendMessageW(Control(options, IDC_FONT_BUTTON), WM_GETFONT, 0, 0)),
                       sizeof font, &font);
            EXPECT_EQ(font.lfUnderline != 0, c.Underline != 0);
            EXPECT_FALSE(font.lfItalic);
            EXPECT_LT(font.lfWeight, FW_BOLD);
            Click(options, IDCANCEL);
        });
        EXPECT_EQ(Finish(0), 0);
    }
}

// Confirms the font dialog and cancels the colour dialog, then cancels Options. A font accepted in
// its own dialog must stay pending until Options itself gets OK.
TEST_F(PluginDialogs, OptionsSystemDialogsChangeNothingBeforeOk) {
    StartPlugin();
    RunOptions(Config, [](DWORD thread, HWND options) {
        PostClick(options, IDC_FONT_BUTTON);
        // Found by the captions that Windows gives its common dialogs, so the test depends on a
        // system that shows them in English.
        HWND font = WaitForWindow(thread, L"Font", options);
        if (font) {
            Click(font, IDOK);
            // The font dialog has to be gone before the next click is posted, because Options is
            // its owner and is disabled until then.
            EXPECT_TRUE(WaitGone(font));
        }
        PostClick(options, IDC_COLOR_BUTTON);
        HWND color = WaitForWindow(thread, L"Color", options);
        if (color) {
            Click(color, IDCANCEL);
            EXPECT_TRUE(WaitGone(color));
        }
        Click(options, IDCANCEL);
    });
    // Cancel saved nothing, so nothing reached the registry.
    EXPECT_TRUE(DumpSettings().empty());
    EXPECT_EQ(Finish(0), 0);
}

// Two conditions govern the buttons: the box must be clear for any of them, and "edit" and
// "delete" also need a selected row. The test moves through both, from two rows down to none.
TEST_F(PluginDialogs, OptionsHeaderButtonsFollowTheBoxAndTheSelection) {
    SeedHeaders(1);
    StartPlugin();
    RunOptions(Config, [](DWORD thread, HWND options) {
        ClickTab(Control(options, IDC_OPTIONS_PAGES), 2);
        // The buttons' tooltips are the short parts of their hints.
        EXPECT_EQ(ToolTips(thread), (std::vector<std::wstring>{L"new", L"edit", L"delete"}));
        EXPECT_TRUE(Checked(options, IDC_DISABLE_CH));
        SelectRow(options, 0);
        for (int id : {IDC_NEW_HEADER, IDC_EDIT_HEADER, IDC_DELETE_HEADER})
            EXPECT_FALSE(Enabled(options, id)) << id;
        // The list itself stays usable, but a double click on a row opens nothing.
        EXPECT_TRUE(Enabled(options, IDC_HEADER_LIST));
        // Builds the notice that the list would send on a double click and sends it to the list's
        // parent, as the control itself does. This tests the handler without relying on mouse
        // positions or timing.
        NMHDR click{Control(options, IDC_HEADER_LIST), IDC_HEADER_LIST,
                    static_cast<UINT>(NM_DBLCLK)};
        SendMessageW(GetParent(click.hwndFrom), WM_NOTIFY, IDC_HEADER_LIST,
                     reinterpret_cast<LPARAM>(&click));
        // The notice is handled when SendMessage returns; whatever it posted, once the dialog's
        // thread has taken what was posted before.
        ASSERT_TRUE(FlushThread(thread));
        EXPECT_EQ(FindVisible(thread, kEditorCaption), nullptr);

        // Row 0 was selected while the box was checked and still is, so clearing the box enables
        // all three buttons at once.
        Click(options, IDC_DISABLE_CH);
        EXPECT_TRUE(Enabled(options, IDC_NEW_HEADER));
        EXPECT_TRUE(Enabled(options, IDC_EDIT_HEADER));
        EXPECT_TRUE(Enabled(options, IDC_DELETE_HEADER));
        Click(options, IDC_DELETE_HEADER);
        EXPECT_EQ(RowCount(options), 1);
        // The row that took the deleted one's place is selected, so the buttons stay on.
        EXPECT_TRUE(Enabled(options, IDC_EDIT_HEADER));
        EXPECT_TRUE(Enabled(options, IDC_DELETE_HEADER));
        Click(options, IDC_DELETE_HEADER);
        EXPECT_EQ(RowCount(options), 0);
        EXPECT_TRUE(Enabled(options, IDC_NEW_HEADER));
        EXPECT_FALSE(Enabled(options, IDC_EDIT_HEADER));
        EXPECT_FALSE(Enabled(options, IDC_DELETE_HEADER));
        Click(options, IDOK);
    });
    EXPECT_EQ(StoredDword("Custom headers", L"Count"), 0u);
    EXPECT_EQ(StoredDword("Custom headers", L"Disabled"), 0u);
    EXPECT_EQ(Finish(0), 0);
}

// Starting from -1 makes the search include row 0. The result is -1 if no row is selected.
int SelectedRow(HWND options) {
    return static_cast<int>(SendMessageW(Control(options, IDC_HEADER_LIST), LVM_GETNEXTITEM,
                                         static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Deletes rows one after another and checks where the focus goes. Deleting can disable the button
// that has the focus, and a dialog whose focus sits on a disabled control stops answering keys, so
// Esc or Enter at the end must still close it.
TEST_F(PluginDialogs, OptionsKeyboardKeepsWorkingAfterDelete) {
    enum class TWay { Escape, Enter };
    for (const TWay way : {TWay::Escape, TWay::Enter}) {
        SCOPED_TRACE(way == TWay::Escape ? "Esc" : "Enter");
        // The rounds must not share settings: the third header is added and Count is raised from 2
        // to 3 for each of them from an empty key.
        RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
        SeedHeaders(0);
        SetString("Custom headers", L"Header2", L"X-Third");
        SetString("Custom headers", L"Value2", L"three");
        SetDword("Custom headers", L"Count", 3);
        StartPlugin();
        RunOptions(Config, [&](DWORD, HWND options) {
            const HWND tabs = Control(options, IDC_OPTIONS_PAGES);
            ClickTab(tabs, 2);
            // The click gives the tabs the focus.
            ASSERT_EQ(FocusOf(options), tabs);
            const HWND list = Control(options, IDC_HEADER_LIST);
            const HWND remove = Control(options, IDC_DELETE_HEADER);
            // By mouse: the next row takes the selection and the list the focus.
            SelectRow(options, 1);
            Click(options, IDC_DELETE_HEADER);
            EXPECT_EQ(RowCount(options), 2);
            EXPECT_EQ(SelectedRow(options), 1);
            EXPECT_EQ(RowText(options, 1, 0), L"X-Third");
            EXPECT_EQ(FocusOf(options), list);
            // By keyboard, on the last row: the row before it.
            SendMessageW(options, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(remove), TRUE);
            TypeKey(options, VK_SPACE);
            // A typed key is handled later on the dialog's own thread, so the test polls for its
            // effect before it looks at the selection and the focus.
            ASSERT_TRUE(WaitUntil([&] { return RowCount(options) == 1; }));
            EXPECT_EQ(SelectedRow(options), 0);
            EXPECT_EQ(FocusOf(options), list);
            // The last one: "Add" takes the focus, and Tab moves it on.
            SendMessageW(options, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(remove), TRUE);
            TypeKey(options, VK_SPACE);
            ASSERT_TRUE(WaitUntil([&] { return RowCount(options) == 0; }));
            EXPECT_EQ(FocusOf(options), Control(options, IDC_NEW_HEADER));
            TypeKey(options, VK_TAB);
            ASSERT_TRUE(
                WaitUntil([&] { return FocusOf(options) != Control(options, IDC_NEW_HEADER); }));
            const HWND focus = FocusOf(options);
            EXPECT_TRUE(focus && IsWindowEnabled(focus) && IsWindowVisible(focus));
            // Puts the focus on the now empty list, so the closing key starts from a control
            // inside the page and still has to reach the dialog.
            SendMessageW(options, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list), TRUE);
            TypeKey(options, way == TWay::Escape ? VK_ESCAPE : VK_RETURN);
            EXPECT_TRUE(WaitGone(options));
        });
        // Esc cancels every edit, Enter keeps them.
        EXPECT_EQ(StoredDword("Custom headers", L"Count"), way == TWay::Escape ? 3u : 0u);
        EXPECT_EQ(Finish(0), 0);
    }
}

// Checks that the page keys wrap at both ends and that the focus never stays behind on a page that
// has been hidden.
TEST_F(PluginDialogs, OptionsCtrlTabAndCtrlPageKeysChangePages) {
    SeedHeaders(0);
    StartPlugin();
    RunOptions(Config, [](DWORD, HWND options) {
        const HWND tabs = Control(options, IDC_OPTIONS_PAGES);
        struct TStep {
            WORD Key;
            std::initializer_list<WORD> Modifiers;
            int Page;
        };
        // Each step starts where the last one ended, so the order matters. From page 0 the walk is
        // 1, 2, 0, back to 2, back to 1, then 2 and 0 again.
        const TStep steps[] = {
            {VK_TAB, {VK_CONTROL}, 1},           {VK_TAB, {VK_CONTROL}, 2},
            {VK_TAB, {VK_CONTROL}, 0}, // round to the first
            {VK_TAB, {VK_CONTROL, VK_SHIFT}, 2}, {VK_PRIOR, {VK_CONTROL}, 1},
            {VK_NEXT, {VK_CONTROL}, 2},          {VK_NEXT, {VK_CONTROL}, 0},
        };
        for (const TStep& step : steps) {
            SCOPED_TRACE(step.Page);
            TypeKey(options, step.Key, step.Modifiers);
            ASSERT_TRUE(
                WaitUntil([&] { return SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == step.Page; }));
            // The focus is on a control that can be seen: the new page's, or the tabs.
            const HWND focus = FocusOf(options);
            ASSERT_NE(focus, nullptr);
            EXPECT_TRUE(IsWindowVisible(focus));
        }
        TypeKey(options, VK_ESCAPE);
        EXPECT_TRUE(WaitGone(options));
    });
    EXPECT_EQ(Finish(0), 0);
}

// Follows one value all the way: typed in the editor, kept in the list, stored as wide text in the
// registry, then written into a translated message in Windows-1251.
TEST_F(PluginDialogs, CyrillicHeaderValueReachesTheRegistryAndTheMessage) {
    SetDword("Custom headers", L"No", 0);
    SetDword("Custom headers", L"Disabled", 0);
    StartPlugin();
    // "Привет, мир" as the user types it.
    const std::wstring typed = L"\x041F\x0440\x0438\x0432\x0435\x0442, \x043C\x0438\x0440";
    RunOptions(Config, [&](DWORD thread, HWND options) {
        ClickTab(Control(options, IDC_OPTIONS_PAGES), 2);
        EditInEditor(thread, options, IDC_NEW_HEADER, L"X-Greeting", typed);
        EXPECT_EQ(RowText(options, 0, 1), typed);
        Click(options, IDOK);
    });
    EXPECT_EQ(StoredString("Custom headers", L"Value0"), typed);
    EXPECT_EQ(Finish(0), 0);

    // A second session, so the header used for the message comes from the registry and not from
    // what the first session still had in memory.
    StartPlugin();
    const auto dir = std::filesystem::temp_directory_path() / "vorn-dialog-cyrillic";
    std::filesystem::create_directories(dir);
    const std::string in = (dir / "in.eml").string(), out = (dir / "out.eml").string();
    // Binary mode keeps each \r\n as it is written. The stream is a temporary that closes at the
    // end of this statement, so the file is complete before the translator opens it.
    std::ofstream(in, std::ios::binary) << "Subject: test\r\n\r\nbody\r\n";
    TTranslateRecords records(2, in, out);
    const vorn::TMessageFileRec& outRec = records.Out;
    ASSERT_EQ(records.Call(Translate), 0);
    std::ifstream result(out, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(result),
                              std::istreambuf_iterator<char>()};
    // Windows does not delete a file that this stream still holds open, so it is closed before the
    // directory is removed.
    result.close();
    // The value in Windows-1251, byte for byte.
    EXPECT_NE(written.find("X-Greeting: \xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0\r\n"),
              std::string::npos)
        << written;
    // The plug-in allocated this record and its texts, so they go back through its own Free. The
    // texts go first, because their addresses are stored in the record.
    if (outRec.MimeType) {
        Free(outRec.MimeType->MimeVersion);
        Free(outRec.MimeType->Type);
        Free(outRec.MimeType->Subtype);
        Free(outRec.MimeType);
    }
    std::filesystem::remove_all(dir);
    EXPECT_EQ(Finish(0), 0);
}

TEST_F(PluginDialogs, HeaderEditorShowsItsFieldsInMsSansSerifTenPixelsHigh) {
    SeedHeaders(0);
    StartPlugin();
    RunOptions(Config, [](DWORD thread, HWND options) {
        ClickTab(Control(options, IDC_OPTIONS_PAGES), 2);
        PostClick(options, IDC_NEW_HEADER);
        HWND editor = WaitForWindow(thread, kEditorCaption, options);
        if (!editor)
            return;
        HDC screen = GetDC(nullptr);
        // Ten pixels at 96 dots per inch, scaled to the screen: at 144 the result is 15. The
        // font's height is then expected as -15, since a negative lfHeight measures the characters
        // without the internal leading.
        const int pixels = MulDiv(10, GetDeviceCaps(screen, LOGPIXELSY), 96);
        ReleaseDC(nullptr, screen);
        for (const int id :
             {IDC_HEADER_LABEL, IDC_HEADER_EDIT, IDC_VALUE_LABEL, IDC_VALUE_EDIT, IDOK, IDCANCEL}) {
            SCOPED_TRACE(id);
            const auto font =
                reinterpret_cast<HFONT>(SendMessageW(Control(editor, id), WM_GETFONT, 0, 0));
            LOGFONTW log{};
            // GetObjectW returns 0 when there is no font to describe, as when a control was never
            // given one, and the two checks below would then read an empty structure.
            ASSERT_NE(GetObjectW(font, sizeof log, &log), 0);
            EXPECT_STREQ(log.lfFaceName, L"MS Sans Serif");
            EXPECT_EQ(log.lfHeight, -pixels);
        }
        Click(editor, IDCANCEL);
        EXPECT_TRUE(WaitGone(editor));
        Click(options, IDCANCEL);
    });
    EXPECT_EQ(Finish(0), 0);
}

// Goes through the four ways of closing the editor on the same row, then through a confirmed but
// empty new header.
TEST_F(PluginDialogs, HeaderEditorEnterConfirmsEscapeAndCloseBoxCancel) {
    SeedHeaders(0);
    StartPlugin();
    RunOptions(Config, [](DWORD thread, HWND options) {
        ClickTab(Control(options, IDC_OPTIONS_PAGES), 2);
        // The order matters. Enter comes first and leaves "typed" in the row; the three cancelling
        // ways then enter "discarded" and must find "typed" still there, which is why all four
        // expect the same text.
        struct {
            const char* Name;
            int Way; // 0 Enter in the value field, 1 Escape, 2 close box, 3 Cancel
            const wchar_t* Expected;
        } ways[] = {{"Enter", 0, L"typed"},
                    {"Escape", 1, L"typed"},
                    {"close box", 2, L"typed"},
                    {"Cancel", 3, L"typed"}};
        for (const auto& way : ways) {
            SCOPED_TRACE(way.Name);
            SelectRow(options, 0);
            PostClick(options, IDC_EDIT_HEADER);
            HWND editor = WaitForWindow(thread, kEditorCaption, options);
            if (!editor)
                return;
            SetItemText(editor, IDC_VALUE_EDIT, way.Way == 0 ? L"typed" : L"discarded");
            switch (way.Way) {
            case 0:
                // Posted to the field that would have the focus, so the key passes through the
                // editor's message loop, where a dialog turns Enter and Escape into its buttons.
                // The last argument is a repeat count of one.
                PostMessageW(Control(editor, IDC_VALUE_EDIT), WM_KEYDOWN, VK_RETURN, 1);
                break;
            case 1:
                PostMessageW(Control(editor, IDC_VALUE_EDIT), WM_KEYDOWN, VK_ESCAPE, 1);
                break;
            case 2:
                CloseBox(editor);
                break;
            default:
                Click(editor, IDCANCEL);
                break;
            }
            EXPECT_TRUE(WaitGone(editor));
            EXPECT_EQ(RowText(options, 0, 1), way.Expected);
        }
        // Opened on two empty strings and confirmed as they are: an empty row.
        PostClick(options, IDC_NEW_HEADER);
        HWND editor = WaitForWindow(thread, kEditorCaption, options);
        if (!editor)
            return;
        EXPECT_EQ(ItemText(editor, IDC_HEADER_EDIT), L"");
        EXPECT_EQ(ItemText(editor, IDC_VALUE_EDIT), L"");
        Click(editor, IDOK);
        EXPECT_TRUE(WaitGone(editor));
        // The two seeded rows plus the new one at index 2: an empty name is accepted and still
        // makes a row.
        ASSERT_EQ(RowCount(options), 3);
        EXPECT_EQ(RowText(options, 2, 0), L"");
        Click(options, IDCANCEL);
    });
    EXPECT_EQ(Finish(0), 0);
}

// ---- About, from the interactive window ----

TEST_F(PluginDialogs, AboutFromTheWindowShowsTheModulesVersion) {
    StartPlugin();
    AsUser([&] { Standalone(Host, 0, 0, 0); },
           [](DWORD thread) {
               HWND window = WaitForWindow(thread, L"Vorn plug-in for Tessel");
               if (!window)
                   return;
               // Opened twice, with the credits expanded the first time, so the second pass shows
               // that the expanded state is not carried over.
               for (int opening = 0; opening < 2; ++opening) {
                   // Posted, because About is modal and handling the command does not end until
                   // the box is closed further down.
                   PostMessageW(window, WM_COMMAND, IDM_HELP_ABOUT, 0);
                   HWND box = WaitForWindow(thread, L"About", window);
                   if (!box)
                       return;
                   EXPECT_EQ(GetWindow(box, GW_OWNER), window);
                   EXPECT_FALSE(IsWindowEnabled(window));
                   // The DLL's own version resource: file version 2.0.0.46.
                   EXPECT_EQ(ItemText(box, IDC_ABOUT_VERSION), L"Version 2.0.46");
                   // Each box starts collapsed, whatever the one before did.
                   EXPECT_FALSE(IsWindowVisible(Control(box, IDC_ABOUT_CREDITS)));
                   EXPECT_TRUE(Enabled(box, IDC_ABOUT_CREDITS_BUTTON));
                   Click(box, IDC_ABOUT_CREDITS_BUTTON);
                   EXPECT_TRUE(IsWindowVisible(Control(box, IDC_ABOUT_CREDITS)));
                   CloseBox(box);
                   EXPECT_TRUE(WaitGone(box));
                   // The next command goes to this window, so the test waits until it takes input
                   // again instead of assuming that this coincides with the box's disappearance.
                   EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(window) != FALSE; }));
               }
               // Closes the translator window so that Standalone returns on the test's thread;
               // until then AsUser cannot finish.
               PostMessageW(window, WM_COMMAND, IDM_FILE_DISCARD, 0);
               WaitGone(window);
           });
    EXPECT_EQ(Finish(0), 0);
}

} // namespace
