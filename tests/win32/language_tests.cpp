// The interface in English and in Russian: every dialog, menu and string of Vorn.dll in both
// languages under the same IDs, the Russian one in Windows' own terms, and the windows in the
// language of the user's interface (this binary runs again with LC_MESSAGES=ru_RU.UTF-8).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/win32/DialogDriver.h"
#include "tests/win32/PluginExports.h"
#include "ui/DialogIds.h"
#include "ui/MainDialogRes.h"
#include "ui/StringIds.h"

namespace {

using namespace vorn::test;

// Checks both languages in two ways. The first tests read the dialog, menu and string resources
// straight from the DLL, opened as a data file: NamesOf and LanguagesOf list what is there,
// ResourceData fetches one language's bytes, and the small parsers turn them into lists that are
// compared entry by entry. The access-key tests run over the same lists. The UserLanguage tests
// load the DLL as a plug-in instead, open its real windows through AsUser and compare their texts
// with the one of the two wordings that InUserLanguage picks for the current user.
constexpr char kDllPath[] = VORN_DLL_PATH;
// The sublanguage counts: the tests compare whole language IDs, here 0x0409 and 0x0419, so a
// resource compiled as neutral or as another kind of English fails them.
constexpr WORD kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr WORD kRussian = MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT);

// The resource types by number: RT_DIALOG, RT_MENU and RT_STRING in wide characters.
const LPCWSTR kDialogs = MAKEINTRESOURCEW(5);
const LPCWSTR kMenus = MAKEINTRESOURCEW(4);
const LPCWSTR kStrings = MAKEINTRESOURCEW(6);

// A numbered resource carries its number in the pointer itself. Any other name is the address of a
// text, which the cast would turn into a meaningless number, so named resources are left out.
BOOL CALLBACK AddName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<WORD>*>(param)->push_back(
            static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
    reinterpret_cast<std::set<WORD>*>(param)->insert(language);
    // TRUE keeps the enumeration going; FALSE would end it after the first language.
    return TRUE;
}

// Opened once, on the first call, and kept for the whole run, so pointers into its resources stay
// good. As a data file the DLL runs none of its code, and the handle serves only for reading
// resources; the window tests load the DLL separately.
HMODULE Dll() {
    static const HMODULE module = LoadLibraryExA(kDllPath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return module;
}

// For string tables the names are block numbers, not string IDs; StringsOf turns them into IDs. A
// type that the DLL lacks gives an empty list.
std::vector<WORD> NamesOf(LPCWSTR type) {
    std::vector<WORD> names;
    EnumResourceNamesW(Dll(), type, AddName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

std::set<WORD> LanguagesOf(LPCWSTR type, WORD name) {
    std::set<WORD> languages;
    EnumResourceLanguagesW(Dll(), type, MAKEINTRESOURCEW(name), AddLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    return languages;
}

// Null when the resource is not found. Otherwise the pointer leads into the mapped DLL itself, so
// nothing is to be freed.
const BYTE* ResourceData(LPCWSTR type, WORD name, WORD language) {
    const HRSRC found = FindResourceExW(Dll(), type, MAKEINTRESOURCEW(name), language);
    return found ? static_cast<const BYTE*>(LockResource(LoadResource(Dll(), found))) : nullptr;
}

// ---- a dialog template (DLGTEMPLATEEX), read as far as the tests need ----

struct TItem {
    DWORD Id;
    DWORD Style;
    std::wstring Class; // "#128" for an atom: button, and so on
    // Also "#" and a number when the template gives an ordinal in place of a text, as for an icon.
    std::wstring Text;
};

struct TDialog {
    std::wstring Caption;
    std::vector<TItem> Items;
};

// A cursor over a template's bytes. It knows no length, so the calls must follow the layout field
// by field: one wrong width shifts everything read after it.
class TReader {
public:
    explicit TReader(const BYTE* data) : FData(data) {}
    template <typename T> T Take() {
        T value;
        // Copied rather than read through a cast pointer, so that T may lie at an address that
        // does not suit its alignment.
        std::memcpy(&value, FData + FAt, sizeof value);
        FAt += sizeof value;
        return value;
    }
    std::wstring String() {
        std::wstring text;
        // The closing zero is consumed too, so an empty string still moves the cursor by two
        // bytes.
        while (const auto c = Take<wchar_t>())
            text += c;
        return text;
    }
    // A string or, after 0xFFFF, an ordinal.
    std::wstring StringOrOrdinal() {
        wchar_t first;
        // Looks at the first unit without moving on, because in an ordinary string it is already
        // the first letter. The units 0xFFFF, 0x0080 give "#128".
        std::memcpy(&first, FData + FAt, sizeof first);
        if (first == 0xFFFF) {
            Take<wchar_t>();
            return L"#" + std::to_wstring(Take<WORD>());
        }
        return String();
    }
    void Skip(std::size_t bytes) { FAt += bytes; }
    // Counts from the start of the template: 62 becomes 64, and 64 stays 64.
    void AlignTo4() { FAt = (FAt + 3) & ~std::size_t{3}; }

private:
    const BYTE* FData;
    std::size_t FAt = 0;
};

// The data must not be null. The header checks are EXPECTs because an ASSERT cannot be used in a
// function that returns a value, so reading goes on even after a mismatch.
TDialog ReadDialog(const BYTE* data) {
    TReader r(data);
    TDialog dialog;
    EXPECT_EQ(r.Take<WORD>(), 1);      // dlgVer
    EXPECT_EQ(r.Take<WORD>(), 0xFFFF); // an extended template
    r.Take<DWORD>();                   // helpID
    r.Take<DWORD>();                   // exStyle
    const DWORD style = r.Take<DWORD>();
    const WORD count = r.Take<WORD>();
    r.Skip(4 * sizeof(short));
    r.StringOrOrdinal(); // menu
    r.StringOrOrdinal(); // class
    dialog.Caption = r.String();
    // The font block is there only when the style asks for it; skipping it unasked would swallow
    // the beginning of the first control.
    if (style & (DS_SETFONT | DS_SHELLFONT)) {
        // Point size and weight are a WORD each, italic and charset a byte each: six bytes, then
        // the typeface name.
        r.Skip(2 * sizeof(WORD) + 2);
        r.String();
    }
    for (WORD n = 0; n < count; ++n) {
        // Each control starts on a 4-byte boundary, but the texts and creation data before it can
        // end off one.
        r.AlignTo4();
        r.Skip(2 * sizeof(DWORD)); // helpID, exStyle
        TItem item;
        item.Style = r.Take<DWORD>();
        r.Skip(4 * sizeof(short)); // x, y, cx, cy
        item.Id = r.Take<DWORD>();
        item.Class = r.StringOrOrdinal();
        item.Text = r.StringOrOrdinal();
        // The creation data's length is read first, then that many bytes are passed over; without
        // this the next control would be read from the wrong place.
        r.Skip(r.Take<WORD>());
        dialog.Items.push_back(item);
    }
    return dialog;
}

// ---- a menu: every item's ID and text, depth first ----

struct TMenuItem {
    UINT Id;
    int Depth;
    std::wstring Text;
    bool operator<(const TMenuItem&) const = default;
};

// Puts a popup before its own items, so that the two languages' lists can be compared index by
// index. A null menu counts -1 items and adds nothing.
void ReadMenu(HMENU menu, int depth, std::vector<TMenuItem>& items) {
    for (int n = 0; n < GetMenuItemCount(menu); ++n) {
        // Stays empty for an item without text, such as a separator; IsName then lets it be the
        // same in both languages.
        wchar_t text[256] = L"";
        // Built anew for each item, since the call overwrites cch with the length of the text it
        // found.
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_STRING | MIIM_FTYPE;
        info.dwTypeData = text;
        info.cch = 255;
        GetMenuItemInfoW(menu, static_cast<UINT>(n), TRUE, &info);
        items.push_back({info.wID, depth, text});
        if (info.hSubMenu)
            ReadMenu(info.hSubMenu, depth + 1, items);
    }
}

std::vector<TMenuItem> MenuOf(WORD name, WORD language) {
    std::vector<TMenuItem> items;
    const BYTE* data = ResourceData(kMenus, name, language);
    // A missing menu gives an empty list, which the caller sees as a difference in size.
    if (!data)
        return items;
    const HMENU menu = LoadMenuIndirectW(data);
    ReadMenu(menu, 0, items);
    // This destroys the popups along with the bar; the texts have been copied by then.
    DestroyMenu(menu);
    return items;
}

// Every popup's items (and the menu bar's), one list each.
void ReadLevels(HMENU menu, std::vector<std::vector<std::wstring>>& levels) {
    std::vector<std::wstring> level;
    for (int n = 0; n < GetMenuItemCount(menu); ++n) {
        wchar_t text[256] = L"";
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_SUBMENU | MIIM_STRING | MIIM_FTYPE;
        info.dwTypeData = text;
        info.cch = 255;
        GetMenuItemInfoW(menu, static_cast<UINT>(n), TRUE, &info);
        // Separators have no text to underline, and would fail the test that wants a letter in
        // each entry.
        if (!(info.fType & MFT_SEPARATOR))
            level.push_back(text);
        if (info.hSubMenu)
            ReadLevels(info.hSubMenu, levels);
    }
    // Added after the popups below it, so the bar's own list comes last.
    levels.push_back(level);
}

// ---- the string table: ID to text ----

std::map<UINT, std::wstring> StringsOf(WORD language) {
    std::map<UINT, std::wstring> strings;
    for (const WORD block : NamesOf(kStrings)) {
        const auto* data =
            reinterpret_cast<const wchar_t*>(ResourceData(kStrings, block, language));
        // A block absent in one language is passed over here and shows up later as IDs missing
        // from that language.
        if (!data)
            continue;
        // A block always holds 16 strings, each a length followed by that many characters with no
        // closing zero. Block 7 starts at ID (7 - 1) * 16 = 96, so its entry 3 is string 99.
        for (UINT n = 0; n < 16; ++n) {
            const WORD length = static_cast<WORD>(*data++);
            // Length 0 marks an unused ID. Leaving it out means that no text in the map is empty,
            // which the test relies on when it looks at the last character.
            if (length > 0)
                strings[(block - 1u) * 16u + n] = std::wstring(data, length);
            data += length;
        }
    }
    return strings;
}

// "&Save\tCtrl+S" becomes "Save". Without a tab the search gives npos and the whole text is kept.
std::wstring WithoutAccessKey(std::wstring text) {
    if (const auto at = text.find(L'&'); at != std::wstring::npos)
        text.erase(at, 1);
    return text.substr(0, text.find(L'\t'));
}

// Texts that are names, the same in both languages.
bool IsName(const std::wstring& text) {
    // Names that read the same in both languages: charsets, character sets, a resource.
    static const std::set<std::wstring> names = {L"",          L"Vorn-R", L"Windows-1251", L"UTF-8",
                                                 L"Macintosh", L"OEM",    L"MAINICON"};
    return names.count(text) > 0;
}

TEST(Languages, EveryDialogInBothLanguagesWithTheSameControls) {
    // Windows takes a null module for the running program, so the later calls would search this
    // test binary instead of the DLL.
    ASSERT_NE(Dll(), nullptr);
    const std::vector<WORD> dialogs = NamesOf(kDialogs);
    // Without a lower bound, an empty enumeration would pass the loop below with nothing checked.
    ASSERT_GE(dialogs.size(), 8u);
    for (const WORD id : dialogs) {
        SCOPED_TRACE("dialog " + std::to_string(id));
        // An exact match: a missing language fails and so does a third one. It stops the test
        // here, before ReadDialog could be given a null pointer.
        ASSERT_EQ(LanguagesOf(kDialogs, id), (std::set<WORD>{kEnglish, kRussian}));
        const TDialog english = ReadDialog(ResourceData(kDialogs, id, kEnglish));
        const TDialog russian = ReadDialog(ResourceData(kDialogs, id, kRussian));
        EXPECT_TRUE(english.Caption.empty() == russian.Caption.empty());
        if (!english.Caption.empty()) {
            EXPECT_NE(english.Caption, russian.Caption);
        }
        // Must stop the test on a mismatch, since the loop indexes both lists by the English size.
        ASSERT_EQ(english.Items.size(), russian.Items.size());
        for (std::size_t n = 0; n < english.Items.size(); ++n) {
            const TItem& en = english.Items[n];
            const TItem& ru = russian.Items[n];
            SCOPED_TRACE("control " + std::to_string(en.Id));
            EXPECT_EQ(en.Id, ru.Id);
            EXPECT_EQ(en.Class, ru.Class);
            if (!IsName(en.Text)) {
                EXPECT_NE(en.Text, ru.Text) << "not translated";
            }
            if (en.Id == IDOK && en.Text == L"OK") {
                EXPECT_EQ(ru.Text, L"\u041E\u041A"); // ОК, in Cyrillic letters
            }
            if (en.Id == IDCANCEL) {
                EXPECT_EQ(ru.Text, L"Отмена");
            }
        }
    }
    const TDialog options = ReadDialog(ResourceData(kDialogs, IDD_OPTIONS, kRussian));
    EXPECT_EQ(options.Caption, L"Параметры");
}

TEST(Languages, TheWindowsMenuInBothLanguagesWithTheSameCommands) {
    ASSERT_EQ(LanguagesOf(kMenus, IDR_MAINDIALOG_MENU), (std::set<WORD>{kEnglish, kRussian}));
    const std::vector<TMenuItem> english = MenuOf(IDR_MAINDIALOG_MENU, kEnglish);
    const std::vector<TMenuItem> russian = MenuOf(IDR_MAINDIALOG_MENU, kRussian);
    ASSERT_EQ(english.size(), russian.size());
    std::vector<std::wstring> bar;
    for (std::size_t n = 0; n < english.size(); ++n) {
        SCOPED_TRACE("menu item " + std::to_string(english[n].Id));
        EXPECT_EQ(english[n].Id, russian[n].Id);
        EXPECT_EQ(english[n].Depth, russian[n].Depth);
        if (!IsName(english[n].Text)) {
            EXPECT_NE(english[n].Text, russian[n].Text) << "not translated";
        }
        // A shortcut's caption names the same keys.
        const auto tab = english[n].Text.find(L'\t');
        // The comparison starts at the tab itself, so only the wording before it may differ:
        // "\tCtrl+S" has to be the same in both.
        if (tab != std::wstring::npos) {
            EXPECT_EQ(russian[n].Text.substr(russian[n].Text.find(L'\t')),
                      english[n].Text.substr(tab));
        }
        // Depth 0 is the bar; the items inside the popups are left out of the list of names.
        if (russian[n].Depth == 0)
            bar.push_back(WithoutAccessKey(russian[n].Text));
    }
    // Windows' own Russian names.
    EXPECT_EQ(bar, (std::vector<std::wstring>{L"Файл", L"Правка", L"Вид", L"Сервис", L"Справка"}));
}

// ---- keyboard letters ----

std::string Utf8(const std::wstring& text) {
    // One UTF-16 unit needs at most three bytes in UTF-8, so the buffer always suffices and is
    // then cut to what was written: the four letters of "Файл" reserve 12 bytes and use 8. An
    // empty text makes the call return 0 and stays empty.
    std::string out(text.size() * 3, '\0');
    out.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(),
                            static_cast<int>(out.size()), nullptr, nullptr)));
    return out;
}

// The letter a text underlines ("&&" is an ampersand), 0 for none; -1 for more than one.
int AccessKey(const std::wstring& text) {
    int key = 0;
    // Stops one short of the end, so there is always a next character to look at; a lone ampersand
    // at the very end underlines nothing.
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        if (text[at] != L'&')
            continue;
        if (text[at + 1] == L'&') {
            // Steps over the second ampersand, which would otherwise be taken for the start of a
            // new pair. In "&&&File" the first two are skipped and the third underlines F.
            ++at;
            continue;
        }
        if (key)
            return -1;
        key = text[at + 1];
    }
    return key;
}

// CharUpperW takes a single character in place of a pointer when the high bits are zero, and
// returns it the same way; hence the casts. Windows ignores case in access keys, so letters are
// compared in capitals.
wchar_t Upper(int key) {
    return static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(
        CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(key)))));
}

// A letter the user's keyboard types: Latin (or a digit) in English, Cyrillic in Russian, where
// the Latin letters are not on the keys.
bool TypedIn(WORD language, int key) {
    // А to я are contiguous, but Ё and ё lie outside that range and are named one by one.
    if (language == kRussian)
        return (key >= 0x0410 && key <= 0x044F) || key == 0x0401 || key == 0x0451;
    return (key >= L'A' && key <= L'Z') || (key >= L'a' && key <= L'z') ||
           (key >= L'0' && key <= L'9');
}

constexpr DWORD kButtonKind = 0x0F; // BS_TYPEMASK

// A control's class as the template's atom for the classes that have one ("Button" is "#128").
std::wstring Kind(const TItem& item) {
    static const std::map<std::wstring, std::wstring> atoms = {{L"BUTTON", L"#128"},
                                                               {L"EDIT", L"#129"},
                                                               {L"STATIC", L"#130"},
                                                               {L"LISTBOX", L"#131"},
                                                               {L"COMBOBOX", L"#133"}};
    // Class names are matched without regard to case, so "ComboBox" and "COMBOBOX" both give
    // "#133". A class that is not in the table keeps its own spelling.
    std::wstring upper = item.Class;
    CharUpperW(upper.data());
    const auto found = atoms.find(upper);
    return found == atoms.end() ? item.Class : found->second;
}

bool IsStatic(const TItem& item) {
    // With SS_NOPREFIX an ampersand is shown as it is and underlines nothing, so such a text
    // cannot serve as a label.
    return Kind(item) == L"#130" && !(item.Style & SS_NOPREFIX) && !item.Text.empty();
}

// A control Alt and a letter should reach: a check box, a radio button or a push button other
// than OK and Cancel; a button without a text of its own (a font or colour swatch) is reached
// through the label before it.
bool NeedsOwnKey(const TItem& item, const TItem* before) {
    if (Kind(item) != L"#128" || item.Id == IDCANCEL)
        return false;
    if (item.Id == IDOK && (item.Text == L"OK" || item.Text == L"\u041E\u041A"))
        return false;
    // The button kinds are numbers in the low four bits, not separate flags, so they are masked
    // out before comparing. A group box only frames other controls and takes no focus.
    if ((item.Style & kButtonKind) == BS_GROUPBOX)
        return false;
    // An untitled button right after a label is reached by the label's letter. Without such a
    // label it is still reported, because nothing leads to it.
    return !item.Text.empty() || !(before && IsStatic(*before));
}

// A label whose letter reaches the control after it: an edit field, a list or a button that
// shows no text of its own.
bool LabelsTheNext(const TItem& item, const TItem* next) {
    if (!IsStatic(item) || !next)
        return false;
    // A static text takes no focus, so its letter moves on to the control that follows it in the
    // template. That is why only the direct neighbour is examined.
    const std::wstring kind = Kind(*next);
    return kind == L"#129" || kind == L"#131" || kind == L"#133" || kind == WC_LISTVIEWW ||
           (kind == L"#128" && next->Text.empty());
}

// The Options pages share the keys of the dialog around them (its OK and Cancel).
const std::map<WORD, WORD> kPageOf = {{IDD_OPTIONS_MAIN, IDD_OPTIONS},
                                      {IDD_OPTIONS_ADVANCED, IDD_OPTIONS},
                                      {IDD_OPTIONS_HEADERS, IDD_OPTIONS}};

TEST(Languages, EveryControlHasALetterOfItsOwnInItsDialog) {
    for (const WORD language : {kEnglish, kRussian}) {
        for (const WORD id : NamesOf(kDialogs)) {
            SCOPED_TRACE("dialog " + std::to_string(id) + (language == kRussian ? " ru" : " en"));
            TDialog dialog = ReadDialog(ResourceData(kDialogs, id, language));
            std::vector<TItem> items = dialog.Items;
            if (const auto page = kPageOf.find(id); page != kPageOf.end()) {
                const TDialog outer = ReadDialog(ResourceData(kDialogs, page->second, language));
                // Added at the end, so the page's own controls keep their neighbours while the
                // outer letters join the search for duplicates.
                items.insert(items.end(), outer.Items.begin(), outer.Items.end());
            }
            std::map<wchar_t, std::wstring> taken;
            for (std::size_t n = 0; n < items.size(); ++n) {
                const TItem& item = items[n];
                const TItem* before = n > 0 ? &items[n - 1] : nullptr;
                const TItem* next = n + 1 < items.size() ? &items[n + 1] : nullptr;
                // Only buttons and labels are searched for a letter; an ampersand in any other
                // control's text is ignored.
                const int key = Kind(item) == L"#128" || IsStatic(item) ? AccessKey(item.Text) : 0;
                const std::string name = "\"" + Utf8(item.Text) + "\"";
                EXPECT_GE(key, 0) << name << " underlines more than one letter";
                if (NeedsOwnKey(item, before) || LabelsTheNext(item, next)) {
                    EXPECT_GT(key, 0) << name << " (control " << item.Id << ") has no letter";
                }
                // Both 0 and -1 stop here: entered as keys, controls without a letter would seem
                // to share one.
                if (key <= 0)
                    continue;
                EXPECT_TRUE(TypedIn(language, key)) << name << ": not a letter of the keyboard";
                // emplace keeps the first entry and returns it on a clash, so the message can name
                // both texts. "&File" and "&find" clash, as both are stored under F.
                const auto [other, added] = taken.emplace(Upper(key), item.Text);
                EXPECT_TRUE(added)
                    << name << " and \"" << Utf8(other->second) << "\" share their letter";
            }
        }
    }
}

TEST(Languages, EveryMenuItemHasALetterOfItsOwnInItsMenu) {
    for (const WORD language : {kEnglish, kRussian}) {
        SCOPED_TRACE(language == kRussian ? "ru" : "en");
        const BYTE* data = ResourceData(kMenus, IDR_MAINDIALOG_MENU, language);
        ASSERT_NE(data, nullptr);
        const HMENU menu = LoadMenuIndirectW(data);
        std::vector<std::vector<std::wstring>> levels;
        ReadLevels(menu, levels);
        DestroyMenu(menu);
        ASSERT_EQ(levels.size(), 6u); // five menus and the bar
        for (const auto& level : levels) {
            // Starts empty for each popup: letters compete only within one menu, and two menus may
            // use the same one.
            std::map<wchar_t, std::wstring> taken;
            for (const std::wstring& text : level) {
                const int key = AccessKey(text);
                const std::string name = "\"" + Utf8(text) + "\"";
                // Every entry here needs a letter, so one check covers both none (0) and several
                // (-1).
                EXPECT_GT(key, 0) << name << " has no letter, or more than one";
                if (key <= 0)
                    continue;
                EXPECT_TRUE(TypedIn(language, key)) << name << ": not a letter of the keyboard";
                const auto [other, added] = taken.emplace(Upper(key), text);
                EXPECT_TRUE(added)
                    << name << " and \"" << Utf8(other->second) << "\" share their letter";
            }
        }
    }
}

TEST(Languages, EveryStringInBothLanguages) {
    const std::map<UINT, std::wstring> english = StringsOf(kEnglish);
    std::map<UINT, std::wstring> russian = StringsOf(kRussian);
    // Only Russian help pages live in a subfolder of their own.
    EXPECT_EQ(russian[IDS_HELP_FOLDER], L"ru");
    // Removed so that the two sets of IDs can be equal. The lookup above would have added an empty
    // entry had the string been missing, and this takes that away as well.
    russian.erase(IDS_HELP_FOLDER);
    ASSERT_FALSE(english.empty());
    std::set<UINT> englishIds, russianIds;
    for (const auto& [id, text] : english)
        englishIds.insert(id);
    for (const auto& [id, text] : russian)
        russianIds.insert(id);
    EXPECT_EQ(englishIds, russianIds);
    for (const auto& [id, text] : english) {
        SCOPED_TRACE("string " + std::to_string(id));
        // A missing ID has already been reported by the comparison of the sets; skipping it lets
        // the remaining strings still be checked.
        const auto found = russian.find(id);
        if (found == russian.end())
            continue;
        if (!IsName(text)) {
            EXPECT_NE(found->second, text) << "not translated";
        }
        EXPECT_NE(text.back(), L' ');
        EXPECT_NE(found->second.back(), L' ');
        // A hint keeps its two parts.
        EXPECT_EQ(text.find(L'|') == std::wstring::npos,
                  found->second.find(L'|') == std::wstring::npos);
    }
}

// ---- the windows in the user's language ----

bool RussianUser() {
    // Only the primary language is compared, so any regional variant of Russian counts.
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN;
}

const wchar_t* InUserLanguage(const wchar_t* english, const wchar_t* russian) {
    return RussianUser() ? russian : english;
}

// Loads the plug-in once for the suite and starts and finishes it around each test. The settings
// are deleted before Init and again after Finish, so that one test's choices do not reach the
// next. When there are none to delete, the error is ignored.
class UserLanguage : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Host = CreateHostWindow();
        Plugin = LoadPlugin(kDllPath);
    }
    void SetUp() override {
        ASSERT_NE(Plugin.Module, nullptr);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Oru\\Vorn Plug-in\\2.0");
        vorn::TPluginInfoRec info{};
        ASSERT_EQ(Plugin.Init(0, 0, 0, &info), 0);
        // The caller owns the two blocks that Init fills in, and they go back through the
        // plug-in's own allocator.
        Plugin.Free(info.Description);
        Plugin.Free(info.Icon);
    }
    void TearDown() override {
        Plugin.Finish(0);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Oru\\Vorn Plug-in\\2.0");
    }
    static inline HWND Host = nullptr;
    static inline TPluginExports Plugin;
};

std::wstring TabText(HWND tabs, int index) {
    wchar_t text[128] = L"";
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 127;
    // The control writes straight into the local buffer, which works because the window belongs to
    // this same process. The limit of 127 leaves room for the closing zero.
    SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return text;
}

TEST_F(UserLanguage, OptionsSpeakTheUsersLanguage) {
    std::printf("interface language %04x, code page %u\n", GetUserDefaultUILanguage(), GetACP());
    AsUser([&] { Plugin.Config(0, 0); },
           [](DWORD thread) {
               // The window is looked up by its translated title, so finding it is already the
               // first check of the language.
               HWND options = WaitForWindow(thread, InUserLanguage(L"Options", L"Параметры"));
               if (!options)
                   return;
               EXPECT_EQ(ItemText(options, IDCANCEL), InUserLanguage(L"Cancel", L"Отмена"));
               const HWND tabs = Control(options, IDC_OPTIONS_PAGES);
               EXPECT_EQ(TabText(tabs, 0), InUserLanguage(L"Main window", L"Окно модуля"));
               EXPECT_EQ(TabText(tabs, 1), InUserLanguage(L"Advanced", L"Дополнительно"));
               Click(options, IDCANCEL);
               WaitGone(options);
           });
}

TEST_F(UserLanguage, TheWindowsMenuAndHintsSpeakTheUsersLanguage) {
    AsUser([&] { Plugin.Standalone(Host, 0, 0, 0); },
           [](DWORD thread) {
               HWND window = WaitForWindow(
                   thread, InUserLanguage(L"Vorn plug-in for Tessel", L"Модуль Vorn для Tessel"));
               if (!window)
                   return;
               wchar_t text[64] = L"";
               // GetMenuStringW returns the raw text with its ampersand, so the access key is
               // checked too.
               GetMenuStringW(GetMenu(window), 0, text, 63, MF_BYPOSITION);
               EXPECT_STREQ(text, InUserLanguage(L"&File", L"&Файл"));
               // A command's hint in the status bar, as the menu's highlight shows it.
               SendMessageW(window, WM_MENUSELECT, MAKEWPARAM(IDM_VIEW_TOOLBAR, MF_HILITE),
                            reinterpret_cast<LPARAM>(GetMenu(window)));
               const HWND status = Control(window, IDC_MAINDIALOG_STATUSBAR);
               wchar_t hint[128] = L"";
               SendMessageW(status, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(hint));
               EXPECT_STREQ(hint, InUserLanguage(L"Show / hide toolbar",
                                                 L"Показать или скрыть панель инструментов"));
               // A help page's item shows the page's address: the page in the user's language.
               SendMessageW(window, WM_MENUSELECT, MAKEWPARAM(IDM_HELP_FAQ, MF_HILITE),
                            reinterpret_cast<LPARAM>(GetMenu(window)));
               SendMessageW(status, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(hint));
               const std::wstring page = hint;
               const std::wstring expected =
                   InUserLanguage(L"\\Vorn-help\\faq.html", L"\\Vorn-help\\ru\\faq.html");
               // Only the end is compared, as the folder in front depends on where the DLL lies.
               // The English ending has 19 characters, so a 40-character address is compared from
               // position 21. The minimum keeps a shorter address from making the subtraction wrap
               // round.
               EXPECT_EQ(page.substr(page.size() - std::min(page.size(), expected.size())),
                         expected);
               PostMessageW(window, WM_COMMAND, IDM_FILE_DISCARD, 0);
               WaitUntil([&] { return !IsWindowVisible(window); });
           });
}

// Alt and the letter a control's text underlines, as the keyboard types it into the dialog.
void PressAltAnd(HWND dialog, const std::wstring& text) {
    const int key = AccessKey(text);
    ASSERT_GT(key, 0) << "\"" << Utf8(text) << "\" has no letter";
    const HWND focus = FocusOf(dialog);
    // Posted, not sent: the dialog's message loop turns access keys into focus changes and sees
    // only messages taken from the queue. Bit 29 tells that Alt is held down.
    PostMessageW(focus ? focus : dialog, WM_SYSCHAR, static_cast<WPARAM>(key), 1 << 29);
}

struct TKeyCase {
    const char* Name;
    int Control; // the one whose letter is pressed
    int Reached; // the control that then has the focus
    bool Ticks;  // and is checked by it
};

TEST_F(UserLanguage, AltAndALetterReachesTheControlInMessageContentType) {
    const TKeyCase cases[] = {
        {"the radio button is chosen", IDC_PROP_WIN, IDC_PROP_WIN, true},
        {"the check box is ticked", IDC_PROP_DISABLE, IDC_PROP_DISABLE, true},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        char own[2] = "K";
        vorn::TTranslatorRec rec{};
        rec.Id = 2;
        rec.Properties = own;
        // Starts at 1 so that the corrector being switched off shows as a change to 0.
        std::int32_t flag = 1;
        AsUser([&] { Plugin.Queued(0, &rec, &flag); },
               [&](DWORD thread) {
                   HWND dialog = WaitForWindow(
                       thread, InUserLanguage(L"Message content-type", L"Кодировка сообщения"));
                   if (!dialog)
                       return;
                   // Makes sure that a tick found later comes from the key press and was not there
                   // from the start.
                   EXPECT_FALSE(Checked(dialog, c.Reached));
                   PressAltAnd(dialog, ItemText(dialog, c.Control));
                   // The posted key is handled some time later, so the state is polled rather than
                   // read once.
                   EXPECT_TRUE(WaitUntil([&] { return Checked(dialog, c.Reached) == c.Ticks; }));
                   EXPECT_EQ(FocusOf(dialog), Control(dialog, c.Reached));
                   // Closed with OK, since the checks after AsUser look at what was written back
                   // to the record and the flag.
                   Click(dialog, IDOK);
                   WaitGone(dialog);
               });
        // What the host gets: Windows-1251 chosen, or the corrector off.
        EXPECT_STREQ(rec.Properties, c.Control == IDC_PROP_WIN ? "W" : "K");
        // Each case changes one value and must leave the other alone: the radio button gives "W"
        // with the flag still 1, the check box gives 0 with "K" unchanged.
        EXPECT_EQ(flag, c.Control == IDC_PROP_WIN ? 1 : 0);
    }
}

TEST_F(UserLanguage, AltAndALetterReachesTheControlInOptions) {
    const TKeyCase cases[] = {
        {"a check box on the page", IDC_MAXIMIZED, IDC_MAXIMIZED, true},
        {"the font's label moves to the font button", IDC_FONT_LABEL, IDC_FONT_BUTTON, false},
        {"the colour's label moves to the colour button", IDC_COLOR_LABEL, IDC_COLOR_BUTTON, false},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        AsUser([&] { Plugin.Config(0, 0); },
               [&](DWORD thread) {
                   HWND options = WaitForWindow(thread, InUserLanguage(L"Options", L"Параметры"));
                   if (!options)
                       return;
                   // For the two label cases the letter is read from the label, while the focus is
                   // expected on the button beside it.
                   PressAltAnd(options, ItemText(options, c.Control));
                   EXPECT_TRUE(
                       WaitUntil([&] { return FocusOf(options) == Control(options, c.Reached); }));
                   // The check box must now be ticked; the buttons reached through their labels
                   // must show no tick.
                   EXPECT_EQ(Checked(options, c.Reached), c.Ticks);
                   Click(options, IDCANCEL);
                   WaitGone(options);
               });
    }
}

} // namespace
