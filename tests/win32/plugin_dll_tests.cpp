// Vorn.dll as the host sees it: loaded with LoadLibrary, called through its exports.
#include "PluginExports.h"
#include "plugin/ems_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using vorn::TMessageFileRec;
using vorn::TMimeTypeRec;
using vorn::TPluginInfoRec;
using vorn::TTranslatorRec;

using TResult = vorn::TEmsResult;
using TValue = vorn::TEmsValue;

// Calls the built DLL through its exports and compares return codes, filled records, written files
// and embedded resources with literal expected values. The fixture tests share one loaded module:
// SetUp starts the plug-in and makes an empty directory, the test calls exports through the
// fixture's pointers, and TearDown finishes the plug-in again. Tests that vary the registry must
// call Finish, change the keys, then call Init, because the settings are picked up during
// start-up. Blocks that the DLL hands out go back through FreeBlock, while icon handles inside
// them are not destroyed here. The resource tests at the end use no fixture and read the DLL file
// without calling its exports.
constexpr char kDllPath[] = VORN_DLL_PATH;
using vorn::test::kSettingsKey;
constexpr char kAdvancedKey[] = "Software\\Oru\\Vorn Plug-in\\2.0\\Advanced";
constexpr char kHeaderCorrectorValue[] = "Enable header corrector by default";

using vorn::test::ReadBytes;
using vorn::test::TTranslateRecords;
using vorn::test::WriteBytes;

// The DLL stays loaded for the whole run, as in the host.
class PluginDll : public vorn::test::TPluginFixture {
protected:
    // GoogleTest runs this once before the suite's first test, so state left inside the module by
    // one test would reach the next. The start in SetUp and the Finish in TearDown keep the tests
    // apart.
    static void SetUpTestSuite() { LoadOnce(kDllPath, false); }

    void SetUp() override {
        TPluginFixture::SetUp();
        StartPlugin();
        // The directory carries the test's name, for example "vorn-dll-PluginVersionIsFour", so
        // two tests never share files.
        FDir = std::filesystem::temp_directory_path() /
               (std::string("vorn-dll-") +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was aborted may have left files under the same name; they go first, since
        // some tests check that a file does not exist or count the directory's entries.
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir);
    }

    // Finish is expected to succeed here, so a test that calls Finish itself has to call Init
    // again before it ends. Even the Init with a null record counts, as it leaves a settings
    // object behind.
    void TearDown() override {
        EXPECT_EQ(Finish(0), 0);
        std::filesystem::remove_all(FDir);
        TPluginFixture::TearDown();
    }

    // The record and its three texts are four separate blocks. The texts go first because their
    // pointers are read from the record. Use it only on records that the DLL allocated, not on the
    // stack records the tests pass in.
    static void FreeMimeType(TMimeTypeRec* rec) {
        ASSERT_NE(rec, nullptr);
        FreeBlock(rec->MimeVersion);
        FreeBlock(rec->Type);
        FreeBlock(rec->Subtype);
        FreeBlock(rec);
    }

    // Returns 0 by 0 when the handle gives no icon information, so a bad handle shows up as a size
    // mismatch in the caller. The icon itself stays alive.
    static SIZE IconSize(HICON icon) {
        ICONINFO info{};
        if (!GetIconInfo(icon, &info))
            return {0, 0};
        BITMAP bitmap{};
        GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
        // GetIconInfo creates new copies of both bitmaps, and the caller has to delete them or
        // each call leaks two GDI objects.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        return {bitmap.bmWidth, bitmap.bmHeight};
    }

    // Runs a translator from one file to another; returns the result and frees what came back.
    TResult TranslateFile(std::int32_t id, const std::filesystem::path& input,
                          const std::filesystem::path& output, bool* gotMimeType = nullptr) {
        TTranslateRecords records(id, input, output);
        const TResult result = records.Call(Translate);
        const TMessageFileRec& outRec = records.Out;
        // The presence of the record is noted before the block is freed below; afterwards the
        // pointer in outRec is stale and must not be used.
        if (gotMimeType)
            *gotMimeType = outRec.MimeType != nullptr;
        // A missing record is no failure at this point: the error tests expect none and check it
        // through gotMimeType. When there is one, it must say text/plain, so this helper suits
        // only plain text messages.
        if (outRec.MimeType) {
            EXPECT_EQ(outRec.MimeType->Version, 4);
            EXPECT_STREQ(outRec.MimeType->MimeVersion, "1.0");
            EXPECT_STREQ(outRec.MimeType->Type, "text");
            EXPECT_STREQ(outRec.MimeType->Subtype, "plain");
            for (int reserved : outRec.MimeType->Reserved)
                EXPECT_EQ(reserved, 0);
            FreeMimeType(outRec.MimeType);
        }
        return result;
    }

    std::filesystem::path FDir;
};

struct TExportCase {
    const char* Name;
    WORD Ordinal;
};

// The ordinals are part of the contract along with the names, since a host may import by either.
// They run from 1 to 10 without a gap, which the export directory check relies on.
const TExportCase kExports[] = {
    {"non_plugin_entry", 1},  {"ems_queued_properties", 2},
    {"ems_plugin_config", 3}, {"ems_free", 4},
    {"ems_plugin_finish", 5}, {"ems_translate_file", 6},
    {"ems_can_translate", 7}, {"ems_translator_info", 8},
    {"ems_plugin_init", 9},   {"ems_plugin_version", 10},
};

TEST_F(PluginDll, ExportsTheTenEntryPointsByNameAndOrdinal) {
    for (const auto& e : kExports) {
        FARPROC byName = GetProcAddress(Module, e.Name);
        // GetProcAddress takes an ordinal in the low word of the name pointer. Equal addresses
        // show that name and ordinal lead to the same function.
        FARPROC byOrdinal = GetProcAddress(Module, MAKEINTRESOURCEA(e.Ordinal));
        EXPECT_NE(byName, nullptr) << e.Name;
        EXPECT_EQ(byName, byOrdinal) << e.Name << " @" << e.Ordinal;
    }
    // Nothing else is exported: no decorated duplicates, no extra ordinals.
    auto* base = reinterpret_cast<const BYTE*>(Module);
    // A module handle is the address at which the image is mapped, so the headers can be read in
    // place: e_lfanew leads to the NT headers, and the export directory's relative address is
    // added to the same base.
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    EXPECT_EQ(exports->NumberOfNames, 10u);
    // This counts ordinal slots, including unnamed functions and gaps. Ten slots, ten names and
    // base 1 together leave room for exactly the ordinals 1 to 10.
    EXPECT_EQ(exports->NumberOfFunctions, 10u);
    EXPECT_EQ(exports->Base, 1u);
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
}

TEST_F(PluginDll, PluginVersionIsFour) {
    std::int16_t version = 0;
    EXPECT_EQ(Version(&version), 0);
    EXPECT_EQ(version, 4);
    // A null pointer is answered with 1 instead of being written through.
    EXPECT_EQ(Version(nullptr), 1);
}

TEST_F(PluginDll, InitReportsThePlugin) {
    TPluginInfoRec info{};
    // Three different nonzero marks go into the reserved fields, so that the checks below notice
    // even a plug-in that only clears them.
    info.Reserved0 = 0x11;
    info.Reserved8 = 0x22;
    info.Reserved12 = 0x33;
    ASSERT_EQ(Init(0, 0, 0, &info), 0);
    EXPECT_EQ(info.PluginId, 1258);
    EXPECT_EQ(info.TranslatorCount, 4);
    EXPECT_STREQ(info.Description, "Vorn Plug-in");
    // Icon points to a block that holds the handle, so both levels are checked before the handle
    // is used. Only the block is given back below.
    ASSERT_NE(info.Icon, nullptr);
    ASSERT_NE(*info.Icon, nullptr);
    EXPECT_EQ(IconSize(*info.Icon).cx, 32);
    EXPECT_EQ(info.Reserved0, 0x11);
    EXPECT_EQ(info.Reserved8, 0x22);
    EXPECT_EQ(info.Reserved12, 0x33);
    FreeBlock(info.Description);
    FreeBlock(info.Icon);
}

TEST_F(PluginDll, InitWithNullRecordFailsButCreatesTheSettings) {
    // SetUp's settings object has to go first; otherwise the flags check below could pass on the
    // old object and prove nothing about this Init.
    ASSERT_EQ(Finish(0), 0);
    EXPECT_EQ(Init(0, 0, 0, nullptr), 1);
    // Translator 2's flags need the settings object: the call would fail without one.
    EXPECT_EQ(TranslatorFlags(2), 24080);
}

struct TTranslatorCase {
    std::int32_t Id;
    const char* Name;
    std::int32_t Flags;
};

// The ids run from 1 to 4 without a gap, because the test uses Id - 1 as an array index.
// Translators 1, 3 and 4 share the value 32772 (0x8004); only translator 2's flags depend on a
// setting.
const TTranslatorCase kTranslators[] = {
    {1, "Vorn Translator", 32772},
    {2, "Vorn Header corrector", 24080}, // header corrector on by default without settings
    {3, "Vorn-R to Windows-1251", 32772},
    {4, "Windows-1251 to Vorn-R", 32772},
};

TEST_F(PluginDll, TranslatorInfoDescribesTheFourTranslators) {
    // Keeps the handles after the blocks that carried them are freed. The icons are not destroyed
    // in between, so the values can still be compared.
    HICON seen[4] = {};
    for (const auto& t : kTranslators) {
        TTranslatorRec rec{};
        rec.Id = t.Id;
        ASSERT_EQ(Info(0, &rec), 0) << t.Id;
        EXPECT_EQ(rec.Id, t.Id);
        EXPECT_EQ(rec.Kind, 16);
        EXPECT_EQ(rec.Flags, t.Flags) << t.Id;
        EXPECT_STREQ(rec.Name, t.Name);
        ASSERT_NE(rec.Icon, nullptr);
        ASSERT_NE(*rec.Icon, nullptr) << t.Id;
        EXPECT_EQ(IconSize(*rec.Icon).cx, 16) << t.Id;
        seen[t.Id - 1] = *rec.Icon;
        EXPECT_EQ(rec.Properties, nullptr);
        FreeBlock(rec.Name);
        FreeBlock(rec.Icon);
    }
    // Compares each pair once, six in all, so two translators that share an icon are named in the
    // message.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(seen[i], seen[j]) << "translators " << i + 1 << " and " << j + 1;
}

// Even with answer 3 the call sets Kind and allocates the icon block, which then holds a null
// handle. The caller therefore still has a block to free, unlike after answer 1, where both
// pointers stay null.
TEST_F(PluginDll, TranslatorInfoForAnUnknownIdAnswersThree) {
    for (std::int32_t id : {0, 5, -1}) {
        TTranslatorRec rec{};
        rec.Id = id;
        EXPECT_EQ(Info(0, &rec), 3) << id;
        EXPECT_EQ(rec.Kind, 16);
        EXPECT_EQ(rec.Name, nullptr);
        ASSERT_NE(rec.Icon, nullptr);
        EXPECT_EQ(*rec.Icon, nullptr);
        FreeBlock(rec.Icon);
    }
    EXPECT_EQ(Info(0, nullptr), 0);
}

struct TCanCase {
    std::int32_t Id;
    const char* Type;
    const char* Subtype;
    std::int32_t Request;
    TResult Expected;
};

// Translators 1, 3 and 4 answer 10 only for exactly text/plain with request 4, and 2 for anything
// else in these rows. Translator 2 answers 10 whatever the type and request. An id outside 1 to 4
// gives 3 even when the message itself would fit.
const TCanCase kCanCases[] = {
    {1, "text", "plain", 4, 10},
    {3, "text", "plain", 4, 10},
    {4, "text", "plain", 4, 10},
    {2, "text", "plain", 4, 10},
    {1, "Text", "Plain", 4, 2}, // byte-for-byte, case-sensitive
    {3, "text", "html", 4, 2},
    {4, "multipart", "mixed", 4, 2},
    {1, "text", "plain", 3, 2}, // another request kind
    {4, "text", "plain", 0, 2},
    {2, "Text", "Plain", 0, 10}, // the header corrector takes every message
    {2, "multipart", "mixed", 3, 10},
    {5, "text", "plain", 4, 3},
    {0, "text", "plain", 4, 3},
};

TEST_F(PluginDll, CanTranslateDecidesByTranslatorAndMessage) {
    for (const auto& c : kCanCases) {
        // The record takes writable text pointers, so the constant texts of the table are copied
        // into strings that live until the call is over.
        std::string type = c.Type, subtype = c.Subtype;
        char version[] = "1.0";
        TMimeTypeRec mime{4, version, type.data(), subtype.data(), {}};
        TTranslatorRec rec{};
        rec.Id = c.Id;
        TMessageFileRec file{};
        file.Request = c.Request;
        file.MimeType = &mime;
        EXPECT_EQ(Can(0, &rec, &file, 0), c.Expected)
            << c.Id << " " << c.Type << "/" << c.Subtype << " request " << c.Request;
    }
}

// A missing translator or message record answers 2, the same as an unsuitable message. Answer 1 is
// kept for a comparison that has to be made but has no type to look at.
TEST_F(PluginDll, CanTranslateWithMissingRecords) {
    TTranslatorRec rec{};
    rec.Id = 3;
    TMessageFileRec file{};
    file.Request = 4;
    EXPECT_EQ(Can(0, nullptr, &file, 0), 2);
    EXPECT_EQ(Can(0, &rec, nullptr, 0), 2);
    // No MIME type record, or no type text, where the comparison needs it.
    EXPECT_EQ(Can(0, &rec, &file, 0), 1);
    char subtype[] = "plain";
    TMimeTypeRec noType{4, nullptr, nullptr, subtype, {}};
    file.MimeType = &noType;
    EXPECT_EQ(Can(0, &rec, &file, 0), 1);
    // Neither translator 2 nor another request kind needs the record.
    file.MimeType = nullptr;
    rec.Id = 2;
    EXPECT_EQ(Can(0, &rec, &file, 0), 10);
    rec.Id = 3;
    // The MIME type is still null here, so answer 2 instead of 1 shows that the request kind is
    // decided before the type is looked at.
    file.Request = 1;
    EXPECT_EQ(Can(0, &rec, &file, 0), 2);
}

// "Привет" and "мир" in both encodings.
const std::string kHelloKoi = "\xF0\xD2\xC9\xD7\xC5\xD4";
// The texts are spelled as byte escapes so that the source file's own encoding cannot alter them.
// The same byte stands for different letters: 0xF0 is the first letter of the greeting in KOI8-R,
// but its second letter in Windows-1251.
const std::string kHelloWin = "\xCF\xF0\xE8\xE2\xE5\xF2";
const std::string kWorldKoi = "\xCD\xC9\xD2";
const std::string kWorldWin = "\xEC\xE8\xF0";

struct TFileCase {
    const char* Name;
    std::int32_t Id;
    std::string Input;
    std::string Output;
};

// Whatever ends a line in the input, the output has CR LF, and a last line without an end gains
// one. In the first "lone lf" row the two LFs in a row become two CR LF pairs, so the empty line
// survives.
const TFileCase kFileCases[] = {
    {"crlf", 3, kHelloKoi + "\r\n" + kWorldKoi + "\r\n", kHelloWin + "\r\n" + kWorldWin + "\r\n"},
    {"lone cr", 3, kHelloKoi + "\r" + kWorldKoi + "\r", kHelloWin + "\r\n" + kWorldWin + "\r\n"},
    {"lone lf", 3, kHelloKoi + "\n\n" + kWorldKoi + "\n",
     kHelloWin + "\r\n\r\n" + kWorldWin + "\r\n"},
    {"no last end", 3, "Subject: x\r\n\r\n" + kHelloKoi, "Subject: x\r\n\r\n" + kHelloWin + "\r\n"},
    {"crlf", 4, kHelloWin + "\r\n" + kWorldWin + "\r\n", kHelloKoi + "\r\n" + kWorldKoi + "\r\n"},
    {"lone cr", 4, kHelloWin + "\r" + kWorldWin, kHelloKoi + "\r\n" + kWorldKoi + "\r\n"},
    {"lone lf", 4, kWorldWin + "\n" + kHelloWin + "\n", kWorldKoi + "\r\n" + kHelloKoi + "\r\n"},
    {"no last end", 4, kHelloWin, kHelloKoi + "\r\n"},
};

TEST_F(PluginDll, TranslatorsThreeAndFourConvertFiles) {
    for (const auto& c : kFileCases) {
        // Both file names are reused, so from the second case on the translator also has to
        // replace an existing out.txt; bytes left over from a longer earlier output would fail the
        // comparison.
        WriteBytes(FDir / "in.txt", c.Input);
        bool gotMimeType = false;
        EXPECT_EQ(TranslateFile(c.Id, FDir / "in.txt", FDir / "out.txt", &gotMimeType), 0);
        EXPECT_TRUE(gotMimeType);
        EXPECT_EQ(ReadBytes(FDir / "out.txt"), c.Output) << c.Id << " " << c.Name;
    }
}

// Works only if both tables map bytes one to one and undo each other for the 254 values used,
// including zero and the control characters.
TEST_F(PluginDll, ThreeThenFourGivesBackTheInput) {
    std::string text = "Subject: round trip\r\n\r\n";
    for (int b = 0; b < 256; ++b) {
        // CR and LF are left out because a lone one would come back as CR LF and change the text.
        if (b != '\r' && b != '\n')
            text += static_cast<char>(b);
        // Ends a line after each 32 values, eight lines in all. The last falls after 255, so the
        // text already ends in CR LF and the translators have no end to add.
        if (b % 32 == 31)
            text += "\r\n";
    }
    WriteBytes(FDir / "in.txt", text);
    ASSERT_EQ(TranslateFile(3, FDir / "in.txt", FDir / "win.txt"), 0);
    // Without this check, a translator that merely copied the file would pass the round trip.
    EXPECT_NE(ReadBytes(FDir / "win.txt"), text);
    ASSERT_EQ(TranslateFile(4, FDir / "win.txt", FDir / "back.txt"), 0);
    EXPECT_EQ(ReadBytes(FDir / "back.txt"), text);
}

TEST_F(PluginDll, UnreadableInputOrOutputFails) {
    WriteBytes(FDir / "in.txt", kHelloKoi);
    for (std::int32_t id : {3, 4}) {
        // Starts as true so that the check below passes only if the helper really stored false.
        bool gotMimeType = true;
        EXPECT_EQ(TranslateFile(id, FDir / "missing.txt", FDir / "out.txt", &gotMimeType), 1);
        EXPECT_FALSE(gotMimeType);
        EXPECT_FALSE(std::filesystem::exists(FDir / "out.txt"));
        EXPECT_EQ(
            TranslateFile(id, FDir / "in.txt", FDir / "no-such-folder" / "out.txt", &gotMimeType),
            1);
        EXPECT_FALSE(gotMimeType);
    }
}

// A message that the host is still writing, or that something else cuts, while a translator
// reads it: the translator must not answer a part of it as the whole.
TEST_F(PluginDll, MessageThatChangesWhileTranslatedFailsWithoutOutput) {
    // Large enough that reading it takes far longer than the change takes to be made.
    constexpr std::size_t kSize = std::size_t{64} << 20;
    // Cutting to 1 MiB out of 64 leaves most of the message unread at the moment of the change,
    // wherever in the first pass the translator is likely to be.
    constexpr LONGLONG kCutTo = LONGLONG{1} << 20;
    struct TCase {
        std::int32_t Id;
        bool Grow; // else cut to kCutTo
    };
    const TCase cases[] = {{2, false}, {3, false}, {4, false}, {3, true}};
    std::string body = "Subject: large\r\n\r\n";
    // Whole lines are added, so the body ends slightly above kSize and always at a line end.
    while (body.size() < kSize)
        body += "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2 line of a large message\r\n";
    // The change races the translator: on a fast path and a loaded machine the translator can
    // finish first. Such a run proves nothing either way, so it is told and made again.
    constexpr int kAttempts = 6;
    for (const TCase& c : cases) {
        const std::filesystem::path input = FDir / "in.eml", output = FDir / "out.eml";
        // A plain bool is enough: the second thread writes it, and this thread reads it only after
        // the join.
        bool changedWhileTranslating = false;
        TResult result = 0;
        bool gotMimeType = true;
        for (int attempt = 1; attempt <= kAttempts && !changedWhileTranslating; ++attempt) {
            // An attempt in which the translator finished first leaves a complete output behind,
            // which would fail the check that no output exists.
            std::filesystem::remove(output);
            // This write and the removal above have to come before the directory watch starts.
            // Either can add or remove a name, which would signal the watch before the translator
            // has opened the input.
            WriteBytes(input, body);
            // The output's temporary file appears once the translator has opened the input and
            // taken its size.
            HANDLE created = FindFirstChangeNotificationW(FDir.wstring().c_str(), FALSE,
                                                          FILE_NOTIFY_CHANGE_FILE_NAME);
            // This can leave the test directly because the second thread does not exist yet;
            // leaving with an unjoined thread would end the process.
            ASSERT_NE(created, INVALID_HANDLE_VALUE);
            std::atomic<bool> translating = true;
            std::thread changer([&] {
                // The higher priority helps the change land while the translator is still reading,
                // which keeps wasted attempts rare.
                SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
                // The time limit keeps the join below from hanging if the translator never creates
                // a file. Leaving early counts as an attempt without a change.
                if (WaitForSingleObject(created, 30000) != WAIT_OBJECT_0)
                    return;
                // All sharing modes are allowed because the translator has the file open at the
                // same time; a narrower mode would make this open fail.
                HANDLE file = CreateFileW(input.wstring().c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
                if (file == INVALID_HANDLE_VALUE)
                    return;
                LARGE_INTEGER at{};
                at.QuadPart = kCutTo;
                if (c.Grow) {
                    at.QuadPart = 0;
                    DWORD written = 0;
                    // Growing appends 11 bytes after the present end, so the part the translator
                    // has already measured stays intact and only the size tells of the change.
                    SetFilePointerEx(file, at, nullptr, FILE_END);
                    WriteFile(file, "more mail\r\n", 11, &written, nullptr);
                } else {
                    SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
                    SetEndOfFile(file);
                }
                // Read after the change is made: if the translator has not returned by now, the
                // change fell within its run. If it has, the flag is false and the attempt is
                // repeated.
                changedWhileTranslating = translating;
                CloseHandle(file);
            });
            gotMimeType = true;
            result = TranslateFile(c.Id, input, output, &gotMimeType);
            // Cleared as soon as the call returns and before the join, so that a change made later
            // is not taken for one made during the translation.
            translating = false;
            changer.join();
            // Closed only after the join, because the second thread may still be waiting on it.
            FindCloseChangeNotification(created);
            if (!changedWhileTranslating)
                std::fprintf(stderr, "translator %d ended before the change (attempt %d of %d)\n",
                             static_cast<int>(c.Id), attempt, kAttempts);
        }
        // The result checks below mean nothing for an undisturbed run, so the test stops here if
        // no attempt hit the translator in time.
        ASSERT_TRUE(changedWhileTranslating)
            << "translator " << c.Id << " ended before the change in every attempt";
        EXPECT_EQ(result, 1) << "translator " << c.Id << (c.Grow ? " grown" : " cut");
        EXPECT_FALSE(gotMimeType);
        EXPECT_FALSE(std::filesystem::exists(output));
        // No temporary file is left either.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir),
                                std::filesystem::directory_iterator()),
                  1);
        std::filesystem::remove(input);
    }
}

// An unknown id answers 3 and creates no output, although the input is readable. Missing records
// and missing file names answer 1.
TEST_F(PluginDll, TranslateFileWithOtherIdsOrMissingRecords) {
    WriteBytes(FDir / "in.txt", kHelloKoi);
    bool gotMimeType = true;
    EXPECT_EQ(TranslateFile(5, FDir / "in.txt", FDir / "out.txt", &gotMimeType), 3);
    EXPECT_FALSE(gotMimeType);
    EXPECT_FALSE(std::filesystem::exists(FDir / "out.txt"));
    TTranslatorRec rec{};
    rec.Id = 3;
    // An all-zero record serves as input and output, so its null file name is what the last call
    // below fails on.
    TMessageFileRec out{};
    EXPECT_EQ(Translate(0, &rec, nullptr, 0, &out, 0), 1);
    EXPECT_EQ(Translate(0, nullptr, &out, 0, &out, 0), 1);
    EXPECT_EQ(Translate(0, &rec, &out, 0, &out, 0), 1); // no file names
}

TEST_F(PluginDll, FreeTakesOnlyThePluginsBlocks) {
    EXPECT_EQ(Free(nullptr), 0);
    void* foreign = HeapAlloc(GetProcessHeap(), 0, 16);
    // The block comes from the process heap and not from the plug-in. It must be refused and left
    // allocated, as the test still owns it and frees it on the next line.
    EXPECT_EQ(Free(foreign), 1);
    HeapFree(GetProcessHeap(), 0, foreign);
}

// The stand-alone window, closed by the user from a second thread as soon as it shows.
void ClosedAtOnce(vorn::TNonPluginEntryProc standalone) {
    // Taken here because the window belongs to the thread that calls the entry; inside the lambda
    // the call would give the second thread's id.
    const DWORD thread = GetCurrentThreadId();
    vorn::test::WatchThisThread();
    std::thread user([thread] {
        // The class name alone can match before the window is shown, so the probe answers null
        // until it is visible.
        const HWND window = vorn::test::WaitForShown(thread, [] {
            const HWND found = FindWindowW(L"TfrmMainDialog", nullptr);
            return found && IsWindowVisible(found) ? found : nullptr;
        });
        ASSERT_NE(window, nullptr) << "the window did not open";
        // SC_CLOSE is the command that the title bar's close button sends, so the window takes its
        // normal closing path. Posting does not wait for the window to handle it.
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    // Returns once the window has been closed, which is why closing it needs the second thread.
    standalone(nullptr, 0, 0, 0);
    user.join();
}

// Covers both ways into the window: under a running plug-in the settings object must survive, and
// without one the object made for the window must be gone afterwards. Translator 2's flags serve
// as the probe for it.
TEST_F(PluginDll, StandaloneEntryKeepsTheHostsSettings) {
    ClosedAtOnce(Standalone);
    EXPECT_EQ(TranslatorFlags(2), 24080);
    // Without an initialised plug-in it runs its own start-up and shut-down.
    ASSERT_EQ(Finish(0), 0);
    ClosedAtOnce(Standalone);
    // Its own settings object is gone again: translator 2's flags have nothing to follow.
    TTranslatorRec rec{};
    rec.Id = 2;
    EXPECT_EQ(Info(0, &rec), 1);
    // A failed call hands over no block that the host would have to free.
    EXPECT_EQ(rec.Name, nullptr);
    EXPECT_EQ(rec.Icon, nullptr);
    TPluginInfoRec info{};
    // The plug-in is started again so that TearDown has something to finish.
    ASSERT_EQ(Init(0, 0, 0, &info), 0);
    FreeBlock(info.Description);
    FreeBlock(info.Icon);
}

struct TRegistryCase {
    const char* Name;
    bool Present;
    DWORD Type;
    DWORD Value;
    std::int32_t Flags;
};

// The two flag values differ in one bit: 24080 is 0x5E10 and 7696 is 0x1E10, so the setting
// switches 0x4000. Only a stored DWORD of 0 turns it off; an absent value or one of another type
// leaves it on.
const TRegistryCase kRegistryCases[] = {
    {"off", true, REG_DWORD, 0, 7696},
    {"on", true, REG_DWORD, 1, 24080},
    {"any nonzero is on", true, REG_DWORD, 5, 24080},
    {"absent", false, REG_DWORD, 0, 24080},
    {"wrong type keeps the default", true, REG_BINARY, 0, 24080},
};

TEST_F(PluginDll, HeaderCorrectorFlagsFollowTheRegistry) {
    for (const auto& c : kRegistryCases) {
        ASSERT_EQ(Finish(0), 0);
        // The result is ignored because the key need not exist. Clearing it keeps one case's value
        // from reaching the next, which the "absent" case depends on.
        RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
        if (c.Present) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kAdvancedKey, 0, nullptr, 0, KEY_WRITE,
                                      nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            // The wrong-type case stores the same four zero bytes as "off", only marked as binary.
            // A plug-in that ignored the type would read 0 and answer 7696.
            RegSetValueExA(key, kHeaderCorrectorValue, 0, c.Type,
                           reinterpret_cast<const BYTE*>(&c.Value), sizeof c.Value);
            RegCloseKey(key);
        }
        TPluginInfoRec info{};
        ASSERT_EQ(Init(0, 0, 0, &info), 0);
        FreeBlock(info.Description);
        FreeBlock(info.Icon);
        EXPECT_EQ(TranslatorFlags(2), c.Flags) << c.Name;
        // Translator 3 is asked as well, to show that the setting reaches translator 2 alone and
        // leaves the others' flags as they are.
        EXPECT_EQ(TranslatorFlags(3), 32772) << c.Name;
    }
}

// A registry value that a test stores before the plug-in loads its settings.
struct TStoredSetting {
    const char* Section;
    const char* Name;
    DWORD Number;               // REG_DWORD when Text is null
    const char* Text = nullptr; // REG_SZ otherwise
};

// Call it between Finish and Init. It only adds or overwrites values, so the caller clears the old
// tree first. A failed assertion ends just this helper, not the test that called it.
void StoreSettings(const std::vector<TStoredSetting>& values) {
    for (const TStoredSetting& v : values) {
        HKEY key = nullptr;
        const std::string path = std::string(kSettingsKey) + "\\" + v.Section;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size of a text includes its closing zero, as REG_SZ requires: "Oru" is stored as
        // four bytes. Number is ignored for a text entry.
        if (v.Text)
            RegSetValueExA(key, v.Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.Text),
                           static_cast<DWORD>(std::strlen(v.Text) + 1));
        else
            RegSetValueExA(key, v.Name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v.Number),
                           sizeof v.Number);
        RegCloseKey(key);
    }
}

// "Привет, мир!" in both charsets.
const std::string kGreetingWin = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!";
const std::string kGreetingKoi = "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2!";

// "Voilà une lettre écrite en français, à bientôt." in iso-8859-1.
const std::string kFrenchLatin1 =
    "Voil\xE0 une lettre \xE9\x63rite en fran\xE7\x61is, \xE0 bient\xF4t.";

// Russian text in UTF-8, the bytes a mailer that writes UTF-8 sends.
const std::string kDayUtf8 = "Добрый день! Высылаю документы по договору.";

// The label says iso-8859-1 whatever bytes the body holds; that mismatch is what the corrector has
// to resolve.
std::string Latin1Message(const std::string& body) {
    return "From: anna@example.org\r\nMime-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=iso-8859-1\r\nSubject: hi\r\n\r\n" +
           body + "\r\n";
}

// Repeats the headers of Latin1Message in the same order, so that the two differ only in the
// charset and in the added lines. The added text goes between Subject and the blank line and must
// bring its own line ends; pass an empty text when no header is expected.
std::string LabelledMessage(const char* charset, const std::string& body,
                            const std::string& added = "X-Vorn-Plugin-Info: v2.0.46\r\n") {
    return std::string("From: anna@example.org\r\nMime-Version: 1.0\r\n"
                       "Content-Type: text/plain; charset=") +
           charset + "\r\nSubject: hi\r\n" + added + "\r\n" + body + "\r\n";
}

struct TCorrectorCase {
    const char* Name;
    std::vector<TStoredSetting> Settings;
    const char* Property; // null: the user made no choice for this message
    std::string Input;
    // The body bytes equal those of Input in each row: the corrector changes labels and headers
    // and does not convert text. In the damaged-header row each CR and LF of a value becomes one
    // blank, so "one\r\n\r\ntwo" comes out with four blanks.
    std::string Expected;
};

const std::vector<TStoredSetting> kAnalyserOffWindowsDefault = {{"Advanced", "Analyze on send", 0},
                                                                {"Advanced", "Vorn default", 0}};

// The rows fix an order of precedence. The user's choice, K or W, wins over everything, even when
// the body was written in the other charset. Next comes UTF-8 text, then text in another language,
// which keeps its label. Only after that does the analyser decide, or the default if it is off;
// with no stored default that is koi8-r. The information header appears only when something in the
// message changes.
const TCorrectorCase kCorrectorCases[] = {
    {"AnalyserFindsWindows",
     {},
     nullptr,
     Latin1Message(kGreetingWin),
     LabelledMessage("windows-1251", kGreetingWin)},
    {"AnalyserFindsVorn",
     {},
     nullptr,
     Latin1Message(kGreetingKoi),
     LabelledMessage("koi8-r", kGreetingKoi)},
    {"ChoiceKOverridesAnalyser",
     {},
     "K",
     Latin1Message(kGreetingWin),
     LabelledMessage("koi8-r", kGreetingWin)},
    {"ChoiceWOverridesAnalyser",
     {},
     "W",
     Latin1Message(kGreetingKoi),
     LabelledMessage("windows-1251", kGreetingKoi)},
    {"AnalyserOffUsesDefault", kAnalyserOffWindowsDefault, nullptr, Latin1Message(kGreetingKoi),
     LabelledMessage("windows-1251", kGreetingKoi)},
    {"AnalyserOffDefaultVorn",
     {{"Advanced", "Analyze on send", 0}},
     nullptr,
     Latin1Message(kGreetingWin),
     LabelledMessage("koi8-r", kGreetingWin)},
    {"CustomHeadersInListOrder",
     {{"Custom headers", "No", 0},
      {"Custom headers", "Disabled", 0},
      {"Custom headers", "Count", 2},
      {"Custom headers", "Header0", 0, "X-Mailer-Note"},
      {"Custom headers", "Value0", 0, "sent from Tessel"},
      {"Custom headers", "Header1", 0, "Organization"},
      {"Custom headers", "Value1", 0, "Oru"}},
     "W",
     Latin1Message(kGreetingWin),
     LabelledMessage("windows-1251", kGreetingWin,
                     "X-Vorn-Plugin-Info: v2.0.46\r\nX-Mailer-Note: sent from Tessel\r\n"
                     "Organization: Oru\r\n")},
    // Damaged entries stay in the settings but give no malformed line: a huge count over one
    // real entry, a name stored as a number, names with a line end, a blank or a colon; a
    // value's line ends become blanks.
    {"DamagedCustomHeadersGiveWellFormedMail",
     {{"Custom headers", "No", 0},
      {"Custom headers", "Disabled", 0},
      {"Custom headers", "Count", 0x7FFFFFFF},
      {"Custom headers", "Header0", 0, "X-Real"},
      {"Custom headers", "Value0", 0, "value"},
      {"Custom headers", "Header1", 42},
      {"Custom headers", "Value1", 0, "orphan"},
      {"Custom headers", "Header2", 0, "X-Bad\r\n\r\nInjected"},
      {"Custom headers", "Header3", 0, "X Blank"},
      {"Custom headers", "Header4", 0, "X-Colon:"},
      {"Custom headers", "Header5", 0, "X-Multi"},
      {"Custom headers", "Value5", 0, "one\r\n\r\ntwo"}},
     "W",
     Latin1Message(kGreetingWin),
     LabelledMessage("windows-1251", kGreetingWin,
                     "X-Vorn-Plugin-Info: v2.0.46\r\nX-Real: value\r\nX-Multi: one    two\r\n")},
    // Mail in another language keeps its label (the default would make "Voilà" "Voilю"), and
    // gets no information header when nothing changed; the user's choice still wins.
    {"AnotherLanguageKeepsItsLabel",
     {},
     nullptr,
     Latin1Message(kFrenchLatin1),
     Latin1Message(kFrenchLatin1)},
    {"AnotherLanguageWithTheAnalyserOff", kAnalyserOffWindowsDefault, nullptr,
     Latin1Message(kFrenchLatin1), Latin1Message(kFrenchLatin1)},
    {"AnotherLanguageUnderTheUsersChoice",
     {},
     "W",
     Latin1Message(kFrenchLatin1),
     LabelledMessage("windows-1251", kFrenchLatin1)},
    // A body in UTF-8 (as a mailer that writes UTF-8 but labels iso-8859-1 sends it) is labelled
    // utf-8, with the analyser or without it; the user's choice still wins.
    {"UTF8TextLabelledUTF8",
     {},
     nullptr,
     Latin1Message(kDayUtf8),
     LabelledMessage("utf-8", kDayUtf8)},
    {"UTF8TextWithTheAnalyserOff", kAnalyserOffWindowsDefault, nullptr, Latin1Message(kDayUtf8),
     LabelledMessage("utf-8", kDayUtf8)},
    {"UTF8TextUnderTheUsersChoice",
     {},
     "K",
     Latin1Message(kDayUtf8),
     LabelledMessage("koi8-r", kDayUtf8)},
    {"UnchangedWithoutCustomHeaders",
     {},
     "K",
     LabelledMessage("us-ascii", "hello", ""),
     LabelledMessage("us-ascii", "hello", "")},
};

TEST_F(PluginDll, HeaderCorrectorRewritesOutgoingMessages) {
    for (const TCorrectorCase& c : kCorrectorCases) {
        ASSERT_EQ(Finish(0), 0);
        // Each case starts from an empty tree, so a setting it does not list has its default and
        // not the previous case's value.
        RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
        StoreSettings(c.Settings);
        TPluginInfoRec info{};
        ASSERT_EQ(Init(0, 0, 0, &info), 0);
        FreeBlock(info.Description);
        FreeBlock(info.Icon);

        WriteBytes(FDir / "in.eml", c.Input);
        // The case's Property goes in with the message, so a choice applies to this one call,
        // while the stored settings hold until the next Finish.
        TTranslateRecords records(2, FDir / "in.eml", FDir / "out.eml", c.Property);
        const TMessageFileRec& outRec = records.Out;

        EXPECT_EQ(records.Call(Translate), 0) << c.Name;
        EXPECT_EQ(ReadBytes(FDir / "out.eml"), c.Expected) << c.Name;
        ASSERT_NE(outRec.MimeType, nullptr) << c.Name;
        EXPECT_STREQ(outRec.MimeType->Type, "text");
        EXPECT_STREQ(outRec.MimeType->Subtype, "plain");
        FreeMimeType(outRec.MimeType);
        // If the next case wrote nothing, its comparison would otherwise read this case's output.
        std::filesystem::remove(FDir / "out.eml");
    }
}

TEST_F(PluginDll, HeaderCorrectorKeepsTheInputsMimeType) {
    const std::string input = "Mime-Version: 1.0\r\n"
                              "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                              "--b1\r\nContent-Type: text/plain; charset=iso-8859-1\r\n\r\n" +
                              kGreetingWin + "\r\n--b1--\r\n";
    WriteBytes(FDir / "in.eml", input);
    // These strings own the paths that the records point to, so they have to outlive the calls.
    std::string in = (FDir / "in.eml").string(), out = (FDir / "out.eml").string();
    char type[] = "multipart", subtype[] = "mixed", version[] = "1.0";
    TMimeTypeRec mime{4, version, type, subtype, {}};
    TTranslatorRec rec{};
    rec.Id = 2;
    TMessageFileRec inRec{};
    inRec.MimeType = &mime;
    inRec.FileName = in.data();
    TMessageFileRec outRec{};
    outRec.FileName = out.data();

    ASSERT_EQ(Translate(0, &rec, &inRec, 0, &outRec, 0), 0);
    ASSERT_NE(outRec.MimeType, nullptr);
    EXPECT_STREQ(outRec.MimeType->Type, "multipart");
    EXPECT_STREQ(outRec.MimeType->Subtype, "mixed");
    // Compares addresses, not texts: an equal address would mean that the host is told to free its
    // own array.
    EXPECT_NE(outRec.MimeType->Type, type) << "the type is a copy of the plug-in's own";
    FreeMimeType(outRec.MimeType);
    // The label stands in a part inside the multipart body, so this shows that the corrector
    // reaches past the message's top headers.
    EXPECT_NE(ReadBytes(FDir / "out.eml").find("charset=windows-1251\r\n"), std::string::npos);

    // Without the input's MIME type record the output is written, yet the call fails.
    std::filesystem::remove(FDir / "out.eml");
    inRec.MimeType = nullptr;
    // A fresh record is needed because the first one still holds the address of a freed MIME type.
    TMessageFileRec outRec2{};
    outRec2.FileName = out.data();
    EXPECT_EQ(Translate(0, &rec, &inRec, 0, &outRec2, 0), 1);
    EXPECT_EQ(outRec2.MimeType, nullptr);
    EXPECT_TRUE(std::filesystem::exists(FDir / "out.eml"));

    // A missing input file: result 1 and no output.
    std::filesystem::remove(FDir / "out.eml");
    // The type is put back so that the missing file is the only reason left for the failure.
    inRec.MimeType = &mime;
    std::string missing = (FDir / "missing.eml").string();
    inRec.FileName = missing.data();
    EXPECT_EQ(Translate(0, &rec, &inRec, 0, &outRec2, 0), 1);
    EXPECT_FALSE(std::filesystem::exists(FDir / "out.eml"));
}

// Looks up a text of the version resource under its first language and code page, for example
// "\StringFileInfo\040904e4\FileVersion" for 0x0409 and 0x04E4. Failures come back as texts in
// parentheses, which then show in the comparison's message. The pointers found lie inside data;
// the returned string is a copy.
std::string VersionString(const std::vector<BYTE>& data, const char* name) {
    struct TTranslation {
        WORD Language, CodePage;
    }* translation = nullptr;
    UINT size = 0;
    if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &size) ||
        size < sizeof *translation)
        return "(no translation)";
    char path[128];
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation->Language,
                  translation->CodePage, name);
    char* value = nullptr;
    if (!VerQueryValueA(data.data(), path, reinterpret_cast<void**>(&value), &size))
        return "(missing)";
    return value;
}

TEST(PluginDllResources, VersionResource) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(kDllPath, &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(kDllPath, 0, size, data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x0000002Eu);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00020000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x0000002Eu);
    EXPECT_EQ(VersionString(data, "FileVersion"), "2.0.0.46");
    EXPECT_EQ(VersionString(data, "ProductVersion"), "2.0");
    EXPECT_EQ(VersionString(data, "FileDescription"), "Plugin DLL module");
    EXPECT_EQ(VersionString(data, "CompanyName"), "Oru");
    EXPECT_EQ(VersionString(data, "ProductName"), "Vorn Plug-in");
}

#pragma pack(push, 2)
// The resource stores an entry in 14 bytes. Without the packing the compiler would round it up to
// 16 and move the first entry of the directory from offset 6 to 8.
struct TGroupIconEntry {
    BYTE Width, Height, ColorCount, Reserved;
    WORD Planes, BitCount;
    DWORD BytesInRes;
    WORD Id;
};
// The resource holds Count entries one after another; the array of one only names where they
// start, so check Count before reading any.
struct TGroupIconDir {
    WORD Reserved, Type, Count;
    TGroupIconEntry Entries[1];
};
#pragma pack(pop)

struct TIconCase {
    const char* Name;
    BYTE Size;
};

const TIconCase kIcons[] = {
    {"MAINICON", 32}, {"SMALLICON", 16}, {"INTERACTIVE", 16}, {"Vorn", 16}, {"WIN", 16},
};

TEST(PluginDllResources, FiveIconsOfSixteenColours) {
    // Maps the file as data: no entry point runs and no imports are resolved. The handle serves
    // for finding resources, not for calling exports.
    HMODULE module = LoadLibraryExA(kDllPath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    for (const auto& icon : kIcons) {
        HRSRC res = FindResourceA(module, icon.Name, MAKEINTRESOURCEA(14)); // RT_GROUP_ICON
        ASSERT_NE(res, nullptr) << icon.Name;
        // The pointer leads into the mapped file, so it stays valid until FreeLibrary and needs no
        // release of its own.
        auto* dir = static_cast<const TGroupIconDir*>(LockResource(LoadResource(module, res)));
        ASSERT_NE(dir, nullptr);
        // Has to hold before Entries[0] is read, and it also shows that no second size or colour
        // depth is stored.
        ASSERT_EQ(dir->Count, 1) << icon.Name;
        EXPECT_EQ(dir->Entries[0].Width, icon.Size) << icon.Name;
        EXPECT_EQ(dir->Entries[0].Height, icon.Size) << icon.Name;
        EXPECT_EQ(dir->Entries[0].ColorCount, 16) << icon.Name;
        // Four bits per pixel give the 16 colours that the entry's colour count states.
        EXPECT_EQ(dir->Entries[0].BitCount, 4) << icon.Name;
    }
    FreeLibrary(module);
}

} // namespace
