// The settings against Wine's real registry, and the version read from a real module.
#include "platform/ModuleInfo_win.h"
#include "settings/PluginDef.h"
#include "settings/RegSupp.h"
#include "settings/VersionInfo.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

// The settings live three levels deep under HKEY_CURRENT_USER. Cleanup removes the tree from the
// product level down, and the company level is tested separately so that a reader which leaves
// even an empty parent key behind is noticed.
const wchar_t kCompanyKey[] = L"Software\\Oru";
const wchar_t kProductKey[] = L"Software\\Oru\\Vorn Plug-in";
const std::wstring kBaseKey = L"Software\\Oru\\Vorn Plug-in\\2.0";

// A registry value exactly as stored. Equality compares the type and all the bytes, so REG_SZ "12"
// differs from DWORD 12, and a string with its terminator differs from the same string without it.
struct TRawValue {
    DWORD Type = REG_NONE;
    std::vector<BYTE> Data;

    bool operator==(const TRawValue&) const = default;
};

// Copies the number's bytes in memory order, which is the order the registry API uses for
// REG_DWORD: 5 becomes 05 00 00 00.
TRawValue RawDword(DWORD number) {
    const auto* bytes = reinterpret_cast<const BYTE*>(&number);
    return {REG_DWORD, std::vector<BYTE>(bytes, bytes + sizeof(number))};
}

// The text's UTF-16 bytes, with the terminating NUL unless told otherwise.
TRawValue RawText(DWORD type, const std::wstring& text, bool withNul = true) {
    const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    // The size is in bytes, not characters: "Arial" takes 12 bytes with its NUL and 10 without.
    // Reading one element past size() is valid because c_str() is always terminated.
    const std::size_t size = (text.size() + (withNul ? 1 : 0)) * sizeof(wchar_t);
    return {type, std::vector<BYTE>(bytes, bytes + size)};
}

TRawValue RawBytes(DWORD type, std::vector<BYTE> data) {
    return {type, std::move(data)};
}

std::wstring SectionKey(const std::wstring& section) {
    return kBaseKey + L"\\" + section;
}

// False means that the key could not be opened for reading for whatever reason, so a refused
// access looks the same as a missing key.
bool KeyExists(const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Stores bytes past the code under test, creating any missing parent keys on the way. A failed
// ASSERT returns from this helper but not from the calling test, which carries on with the failure
// recorded.
void SetRaw(const std::wstring& section, const std::wstring& name, const TRawValue& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The result is kept rather than asserted at once, because a failed ASSERT would return before
    // the key is closed.
    const LONG result = RegSetValueExW(key, name.c_str(), 0, value.Type, value.Data.data(),
                                       static_cast<DWORD>(value.Data.size()));
    RegCloseKey(key);
    ASSERT_EQ(result, ERROR_SUCCESS);
}

// Gives nullopt when the section key or the value cannot be read. A value that exists but is empty
// comes back as a TRawValue with no data.
std::optional<TRawValue> GetRaw(const std::wstring& section, const std::wstring& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    TRawValue value;
    DWORD size = 0;
    // The first query passes no buffer and yields just the size. The second fills a buffer of that
    // size, and the final resize keeps as many bytes as were really returned.
    LONG result = RegQueryValueExW(key, name.c_str(), nullptr, &value.Type, nullptr, &size);
    if (result == ERROR_SUCCESS) {
        value.Data.resize(size);
        result =
            RegQueryValueExW(key, name.c_str(), nullptr, &value.Type, value.Data.data(), &size);
        value.Data.resize(size);
    }
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// Lists the value names of a section in the order the registry enumerates them, which is not
// guaranteed to be the order of writing. A missing key gives an empty list.
std::vector<std::wstring> ValueNames(const std::wstring& section) {
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // The length is both input and output: it goes in as the buffer size with room for the NUL
        // and comes out as the name's length without it. It must therefore be reset on each pass.
        DWORD length = 256;
        // Any error ends the loop, not just the end of the list, so a name longer than 255
        // characters would cut the result short.
        if (RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

// Results are ignored because the keys are usually absent when this runs before a test.
void DeleteOurKeys() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
    // Only when nothing else lives under the company key.
    RegDeleteKeyW(HKEY_CURRENT_USER, kCompanyKey);
}

// The tests rely on the constructor loading from the registry, so values must be put in place
// before this call. A second object made after Save shows what was really stored.
std::unique_ptr<TSystemSettings> NewSettings() {
    return std::make_unique<TSystemSettings>("Oru", "Vorn Plug-in", "2.0");
}

// Cleans the keys before as well as after a test, so that leftovers of an aborted run cannot
// change the result. The tests share one real registry path and would disturb each other if run at
// the same time.
class SettingsWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteOurKeys();
        ASSERT_FALSE(KeyExists(kProductKey));
    }
    void TearDown() override { DeleteOurKeys(); }

    TRegistryStorage Storage{"Oru", "Vorn Plug-in", "2.0"};
};

TEST_F(SettingsWinTest, TypedValuesRoundTripWithTheirRegistryTypes) {
    Storage.WriteString("Main window", "Font name", "Times New Roman", kRootCurrentUser);
    // A negative number is stored as its two's complement bits: -2147483643 is 0x80000005, which
    // is the DWORD expected below.
    Storage.WriteInteger("Main window", "Background color", -2147483643, kRootCurrentUser);
    Storage.WriteBool("Main window", "Toolbar", true, kRootCurrentUser);
    Storage.WriteBool("Main window", "Maximized", false, kRootCurrentUser);

    EXPECT_EQ(GetRaw(L"Main window", L"Font name"), RawText(REG_SZ, L"Times New Roman"));
    EXPECT_EQ(GetRaw(L"Main window", L"Background color"), RawDword(0x80000005u));
    EXPECT_EQ(GetRaw(L"Main window", L"Toolbar"), RawDword(1));
    EXPECT_EQ(GetRaw(L"Main window", L"Maximized"), RawDword(0));

    // The defaults passed here differ from the stored values, so a reader that merely fell back to
    // its default would fail.
    EXPECT_EQ(Storage.ReadString("Main window", "Font name", "", false, kRootCurrentUser),
              "Times New Roman");
    EXPECT_EQ(Storage.ReadInteger("Main window", "Background color", 0, false, kRootCurrentUser),
              -2147483643);
    EXPECT_TRUE(Storage.ReadBool("Main window", "Toolbar", false, false, kRootCurrentUser));
    EXPECT_FALSE(Storage.ReadBool("Main window", "Maximized", true, false, kRootCurrentUser));
}

enum class TKind { String, Integer, Bool };

// One row of the reader table. Default and Expected are text for all three kinds so that they fit
// in a single table; an Integer row needs a Default that std::stoi accepts, and in a Bool row
// anything but "true" means false.
struct TReadCase {
    const char* What;
    TRawValue Stored;
    TKind Kind;
    std::string Default;
    std::string Expected;
};

// Calls the reader for the given kind and turns its result back into text, so that the loop can
// compare all rows in the same way.
std::string Read(TRegistryStorage& storage, TKind kind, const std::string& defaultValue,
                 bool create) {
    switch (kind) {
    case TKind::String:
        return storage.ReadString("Main window", "Value", defaultValue, create, kRootCurrentUser);
    case TKind::Integer:
        return std::to_string(storage.ReadInteger("Main window", "Value", std::stoi(defaultValue),
                                                  create, kRootCurrentUser));
    case TKind::Bool:
        return storage.ReadBool("Main window", "Value", defaultValue == "true", create,
                                kRootCurrentUser)
                   ? "true"
                   : "false";
    }
    return {};
}

TEST_F(SettingsWinTest, ReadersTakeOnlyTheirOwnRegistryTypes) {
    // In the rows about a wrong type or size, the expected text equals the default: the reader
    // must refuse the value and not convert it. REG_SZ "10" read as an integer with default 3
    // gives 3. The explicit length 10 in "Arial\0Bold" keeps the inner NUL, and three bytes read
    // as a string give "A" because half a character is dropped.
    const TReadCase cases[] = {
        {"boolean from DWORD 5", RawDword(5), TKind::Bool, "false", "true"},
        {"boolean from DWORD 0", RawDword(0), TKind::Bool, "true", "false"},
        {"integer from REG_SZ \"10\"", RawText(REG_SZ, L"10"), TKind::Integer, "3", "3"},
        {"integer from a two-byte DWORD", RawBytes(REG_DWORD, {5, 0}), TKind::Integer, "3", "3"},
        {"integer from REG_QWORD", RawBytes(REG_QWORD, {5, 0, 0, 0, 0, 0, 0, 0}), TKind::Integer,
         "3", "3"},
        {"integer is signed", RawDword(0xFFFFFFFFu), TKind::Integer, "0", "-1"},
        {"REG_EXPAND_SZ is not expanded", RawText(REG_EXPAND_SZ, L"%SystemRoot%\\Fonts"),
         TKind::String, "", "%SystemRoot%\\Fonts"},
        {"string stored without its NUL", RawText(REG_SZ, L"Arial", false), TKind::String, "",
         "Arial"},
        {"string ends at its first NUL", RawText(REG_SZ, std::wstring(L"Arial\0Bold", 10)),
         TKind::String, "", "Arial"},
        {"string of an odd byte count", RawBytes(REG_SZ, {'A', 0, 'B'}), TKind::String, "", "A"},
        {"empty string", RawText(REG_SZ, L""), TKind::String, "Courier", ""},
        {"string from DWORD", RawDword(7), TKind::String, "Courier", "Courier"},
        {"string from REG_BINARY", RawBytes(REG_BINARY, {'A', 0}), TKind::String, "Courier",
         "Courier"},
        {"string from REG_MULTI_SZ", RawBytes(REG_MULTI_SZ, {'A', 0, 0, 0, 0, 0}), TKind::String,
         "Courier", "Courier"},
    };
    for (const TReadCase& c : cases) {
        // Each row runs with and without create, since create may fill in a missing value but must
        // not overwrite one that exists with an unsuitable type.
        for (bool create : {false, true}) {
            DeleteOurKeys();
            SetRaw(L"Main window", L"Value", c.Stored);
            EXPECT_EQ(Read(Storage, c.Kind, c.Default, create), c.Expected)
                << c.What << (create ? " (create)" : "");
            EXPECT_EQ(GetRaw(L"Main window", L"Value"), c.Stored) << c.What;
            // A single name proves that the reader added no second value next to the stored one.
            EXPECT_EQ(ValueNames(L"Main window"), std::vector<std::wstring>{L"Value"}) << c.What;
        }
    }
}

TEST_F(SettingsWinTest, AccessorReportsTheTypeOfAValue) {
    const struct {
        TRawValue Stored;
        platform::TRegDataType Expected;
    } cases[] = {
        {RawText(REG_SZ, L"a"), platform::TRegDataType::String},
        {RawText(REG_EXPAND_SZ, L"%TEMP%"), platform::TRegDataType::ExpandString},
        {RawDword(1), platform::TRegDataType::Integer},
        {RawBytes(REG_BINARY, {1}), platform::TRegDataType::Unknown},
    };
    // Uses the storage's own low-level accessor, below the typed readers. REG_BINARY and a missing
    // value both report Unknown, so that answer does not tell whether a value exists.
    platform::TRegistry& registry = *Storage.Registry;
    for (const auto& c : cases) {
        DeleteOurKeys();
        SetRaw(L"Main window", L"Value", c.Stored);
        ASSERT_TRUE(registry.OpenKey("\\Software\\Oru\\Vorn Plug-in\\2.0\\Main window", false));
        EXPECT_EQ(registry.GetDataType("Value"), c.Expected);
        EXPECT_EQ(registry.GetDataType("Missing"), platform::TRegDataType::Unknown);
        // Once the key is closed, reads and writes must throw instead of acting on a stale handle.
        // Closing also releases the key before the next pass deletes the tree.
        registry.CloseKey();
        EXPECT_THROW(registry.ReadString("Value"), platform::ERegistryError);
        EXPECT_THROW(registry.WriteInteger("Value", 1), platform::ERegistryError);
    }
}

TEST_F(SettingsWinTest, MissingKeyIsCreatedOnlyByAReaderWithCreate) {
    EXPECT_EQ(Storage.ReadInteger("Main window", "Font size", 10, false, kRootCurrentUser), 10);
    EXPECT_EQ(Storage.ReadString("Main window", "Font name", "Courier", false, kRootCurrentUser),
              "Courier");
    // Checking the topmost key shows that reading without create made none of the parent keys
    // either.
    EXPECT_FALSE(KeyExists(kCompanyKey));

    // With create, the missing value is written with the default, so true is stored as DWORD 1.
    EXPECT_TRUE(Storage.ReadBool("Main window", "Word wrap", true, true, kRootCurrentUser));
    EXPECT_EQ(GetRaw(L"Main window", L"Word wrap"), RawDword(1));
}

TEST_F(SettingsWinTest, WriteStringReplacesADwordOfTheSameName) {
    SetRaw(L"Main window", L"Font size", RawDword(12));
    Storage.WriteString("Main window", "Font size", "12", kRootCurrentUser);
    EXPECT_EQ(GetRaw(L"Main window", L"Font size"), RawText(REG_SZ, L"12"));
    // The value is now a string, so the integer reader ignores the text "12" and returns its
    // default, 10.
    EXPECT_EQ(Storage.ReadInteger("Main window", "Font size", 10, false, kRootCurrentUser), 10);
}

TEST_F(SettingsWinTest, CyrillicCustomHeaderSurvivesSaveAndLoad) {
    // "X-Привет" and "Привет, Ёжик №1" in Windows-1251.
    const std::string header = "X-\xCF\xF0\xE8\xE2\xE5\xF2";
    // The literal is split before the digit because a hex escape takes as many hex digits as
    // follow: "\xB91" would be read as one oversized escape.
    const std::string value = "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6\xE8\xEA \xB9"
                              "1";
    // Custom headers are off unless "No" is stored as 0. It has to be set before the settings are
    // loaded, otherwise Save would skip the whole section.
    SetRaw(L"Custom headers", L"No", RawDword(0));
    auto saved = NewSettings();
    saved->CustomHeaders->Add(header, value);
    saved->Save();

    // Other programs see the letters, not the bytes of some other code page.
    EXPECT_EQ(GetRaw(L"Custom headers", L"Header0"),
              RawText(REG_SZ, L"X-\u041F\u0440\u0438\u0432\u0435\u0442"));
    EXPECT_EQ(GetRaw(L"Custom headers", L"Value0"),
              RawText(REG_SZ, L"\u041F\u0440\u0438\u0432\u0435\u0442, "
                              L"\u0401\u0436\u0438\u043A \u21161"));

    const auto loaded = NewSettings();
    ASSERT_EQ(loaded->CustomHeaders->Count(), 1);
    EXPECT_EQ(loaded->CustomHeaders->Items(0), (TCustomHeaderDef{header, value}));
}

// Covers the reading direction alone, with no Save involved: U+0401 must become byte A8 and U+044F
// must become FF, the highest byte value.
TEST_F(SettingsWinTest, CyrillicWrittenByAnotherProgramReadsAsWindows1251) {
    SetRaw(L"Custom headers", L"No", RawDword(0));
    SetRaw(L"Custom headers", L"Count", RawDword(1));
    SetRaw(L"Custom headers", L"Header0", RawText(REG_SZ, L"X-\u0401\u0436"));
    SetRaw(L"Custom headers", L"Value0", RawText(REG_SZ, L"\u0451\u044F"));
    const auto settings = NewSettings();
    ASSERT_EQ(settings->CustomHeaders->Count(), 1);
    EXPECT_EQ(settings->CustomHeaders->Items(0), (TCustomHeaderDef{"X-\xA8\xE6", "\xB8\xFF"}));
}

TEST_F(SettingsWinTest, EmptyRegistryGivesTheDefaultsAndStaysEmpty) {
    const auto settings = NewSettings();
    EXPECT_TRUE(settings->Toolbar);
    EXPECT_TRUE(settings->Statusbar);
    EXPECT_FALSE(settings->Maximized);
    EXPECT_EQ(settings->BackgroundColor, kClWindow);
    EXPECT_TRUE(settings->WordWrap);
    EXPECT_EQ(settings->Font->Name, "Courier");
    EXPECT_EQ(settings->Font->Size, 10);
    EXPECT_EQ(settings->Font->Color, kClWindowText);
    EXPECT_EQ(settings->Font->Charset, 204);
    EXPECT_FALSE(settings->Font->Bold || settings->Font->Italic || settings->Font->Underline ||
                 settings->Font->Strikeout);
    EXPECT_TRUE(settings->NoCustomHeaders);
    EXPECT_FALSE(settings->CustomHeadersDisabled);
    EXPECT_EQ(settings->CustomHeaders->Count(), 0);
    EXPECT_TRUE(settings->AutoDecodeRFC1522 && settings->AnalyzeOnOpen && settings->AnalyzeOnSend &&
                settings->KOI8Default && settings->EnableHeaderCorrector);
    // Loading must not write the defaults back; after the constructor has run, not even the
    // company key may exist.
    EXPECT_FALSE(KeyExists(kCompanyKey));
}

// Starts from three stored headers and saves one. Entry 0 is overwritten and Count drops to 1,
// while Header2 and Value1 keep their old contents. The later load must go by Count and ignore
// these leftovers.
TEST_F(SettingsWinTest, SaveWritesTheFullPathAndNeverDeletes) {
    SetRaw(L"Custom headers", L"No", RawDword(0));
    SetRaw(L"Custom headers", L"Count", RawDword(3));
    for (int n = 0; n < 3; ++n) {
        const std::wstring index = std::to_wstring(n);
        SetRaw(L"Custom headers", L"Header" + index, RawText(REG_SZ, L"H" + index));
        SetRaw(L"Custom headers", L"Value" + index, RawText(REG_SZ, L"V" + index));
    }
    auto settings = NewSettings();
    ASSERT_EQ(settings->CustomHeaders->Count(), 3);
    settings->CustomHeaders->Clear();
    settings->CustomHeaders->Add("Z", "26");
    // The font is changed on a copy and handed back through SetFont; the styles must then survive
    // saving and loading.
    TFontDesc font = *settings->Font;
    font.Bold = true;
    font.Italic = true;
    settings->SetFont(font);
    settings->Save();

    EXPECT_EQ(GetRaw(L"Custom headers", L"Count"), RawDword(1));
    EXPECT_EQ(GetRaw(L"Custom headers", L"Header0"), RawText(REG_SZ, L"Z"));
    EXPECT_EQ(GetRaw(L"Custom headers", L"Value0"), RawText(REG_SZ, L"26"));
    EXPECT_EQ(GetRaw(L"Custom headers", L"Header2"), RawText(REG_SZ, L"H2"));
    EXPECT_EQ(GetRaw(L"Custom headers", L"Value1"), RawText(REG_SZ, L"V1"));
    EXPECT_EQ(GetRaw(L"Custom headers", L"Disabled"), RawDword(1));
    EXPECT_EQ(GetRaw(L"Main window", L"Background color"), RawDword(0x80000005u));
    EXPECT_EQ(GetRaw(L"Main window", L"Font name"), RawText(REG_SZ, L"Courier"));
    EXPECT_EQ(GetRaw(L"Advanced", L"Enable header corrector by default"), RawDword(1));
    // These totals pin the number of values saved per section, so adding or removing a saved
    // setting means changing them here.
    EXPECT_EQ(ValueNames(L"Main window").size(), 13u);
    EXPECT_EQ(ValueNames(L"Advanced").size(), 5u);

    const auto loaded = NewSettings();
    EXPECT_EQ(loaded->CustomHeaders->Count(), 1);
    EXPECT_TRUE(loaded->Font->Bold && loaded->Font->Italic);
    EXPECT_FALSE(loaded->Font->Underline || loaded->Font->Strikeout);
}

// No "No" value is stored here, so the feature stays off: the header added in memory is dropped
// and its section is not created, while the other two sections are saved.
TEST_F(SettingsWinTest, SaveWithoutTheFeatureDoesNotCreateTheCustomHeadersKey) {
    auto settings = NewSettings();
    settings->CustomHeaders->Add("X-Never", "saved");
    settings->Save();
    EXPECT_TRUE(KeyExists(SectionKey(L"Main window")));
    EXPECT_TRUE(KeyExists(SectionKey(L"Advanced")));
    EXPECT_FALSE(KeyExists(SectionKey(L"Custom headers")));
}

// The test program itself carries no version resource.
TEST(VersionWinTest, ModuleWithoutVersionResourceGivesTheFallback) {
    // The version text is remembered between calls. It is cleared first so that it is worked out
    // afresh, and again at the end so that the fallback does not reach later tests.
    ClearVersionText();
    EXPECT_EQ(GetVersionText(), "2.0.xx");
    EXPECT_EQ(platform::OwnModuleFileVersion(), std::nullopt);
    ClearVersionText();
}

// Copies the probe DLL into a deep temporary folder and removes it afterwards. The tests load the
// module themselves but leave it in FModule, so that it is released even when an assertion ends
// the test early.
class LongPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring self = platform::ModuleFileName(nullptr);
        ASSERT_FALSE(self.empty());
        // The probe is expected next to the test program; the + 1 keeps the backslash in the
        // folder part.
        FProbeSource = self.substr(0, self.find_last_of(L'\\') + 1) + L"settings_version_probe.dll";
        ASSERT_NE(GetFileAttributesW(FProbeSource.c_str()), INVALID_FILE_ATTRIBUTES);

        wchar_t temp[MAX_PATH + 1];
        ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
        // GetTempPathW returns a path ending in a backslash, so the name follows directly. The
        // process id keeps simultaneous runs in separate folders.
        std::wstring dir =
            std::wstring(temp) + L"vorn-settings-" + std::to_wstring(GetCurrentProcessId());
        // A Cyrillic folder name as well: the path travels as UTF-16 all the way.
        const wchar_t* parts[] = {L"", L"\\\u041F\u043E\u0447\u0442\u0430 plug-ins",
                                  L"\\a-folder-name-of-forty-characters-length",
                                  L"\\another-folder-name-of-forty-characters",
                                  L"\\and-a-third-folder-name-of-forty-chars-"};
        // CreateDirectoryW makes one level at a time, so the path is built step by step; the empty
        // first part creates the base folder itself. Inserting at the front leaves the deepest
        // folder first in FDirs, the order in which they can be removed.
        for (const wchar_t* part : parts) {
            dir += part;
            ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr)) << GetLastError();
            FDirs.insert(FDirs.begin(), dir);
        }
        FProbe = dir + L"\\settings_version_probe.dll";
        ASSERT_TRUE(CopyFileW(FProbeSource.c_str(), FProbe.c_str(), TRUE)) << GetLastError();
    }

    void TearDown() override {
        // The module must be unloaded first, because Windows does not delete a DLL that is still
        // mapped. The file must go before the folders, since RemoveDirectoryW takes only empty
        // ones.
        if (FModule != nullptr)
            FreeLibrary(FModule);
        DeleteFileW(FProbe.c_str());
        for (const std::wstring& dir : FDirs)
            RemoveDirectoryW(dir.c_str());
    }

    std::wstring FProbeSource;
    std::wstring FProbe;
    std::vector<std::wstring> FDirs;
    HMODULE FModule = nullptr;
};

TEST_F(LongPathTest, VersionIsReadFromAModuleUnderALongPath) {
    // Far beyond the 100 characters that once cut the path short.
    ASSERT_GT(FProbe.size(), 150u);
    FModule = LoadLibraryW(FProbe.c_str());
    ASSERT_NE(FModule, nullptr) << GetLastError();
    using TProbe = const char* (*)();
    // The name can be looked up undecorated because the probe exports it as extern "C".
    const auto probe = reinterpret_cast<TProbe>(
        reinterpret_cast<void*>(GetProcAddress(FModule, "ProbeVersionText")));
    ASSERT_NE(probe, nullptr);

    // The last part is the whole lower DWORD as one decimal number: 0x0001000C is 65536 + 12 =
    // 65548. The returned pointer refers to a static string inside the DLL, so it must be read
    // before the module is unloaded.
    EXPECT_STREQ(probe(), "7.0.65548");
    EXPECT_EQ(platform::FileVersionOf(FProbe), (platform::TFileVersion{0x00070003, 0x0001000C}));
}

TEST_F(LongPathTest, ModuleFileNameGrowsItsBufferUntilThePathFits) {
    FModule = LoadLibraryW(FProbe.c_str());
    ASSERT_NE(FModule, nullptr) << GetLastError();
    // The starting sizes surround the awkward spots: FProbe.size() holds the path but not its NUL
    // and so must still grow, while one more fits exactly. The result must be the full path in all
    // cases.
    for (std::size_t capacity : {std::size_t{1}, std::size_t{8}, std::size_t{101}, FProbe.size(),
                                 FProbe.size() + 1, std::size_t{MAX_PATH}})
        EXPECT_EQ(platform::ModuleFileName(FModule, capacity), FProbe) << capacity;
}

// Reads the same version from the original DLL, so a failure in the long-path test alone points to
// the path and not to the resource.
TEST_F(LongPathTest, VersionIsReadFromTheBuildFolderToo) {
    FModule = LoadLibraryW(FProbeSource.c_str());
    ASSERT_NE(FModule, nullptr) << GetLastError();
    EXPECT_EQ(platform::FileVersionOf(FProbeSource),
              (platform::TFileVersion{0x00070003, 0x0001000C}));
}

} // namespace
} // namespace vorn
