// vorn.exe -i as a Windows user meets it: the file's attributes after the rewrite, and a mailbox
// refused. The command runs as its own process on real files of the prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// Привет in koi8-r and in Windows-1251.
const std::string kKoi8 = "\xf0\xd2\xc9\xd7\xc5\xd4\n";
// The byte f0 stands in both strings, П in koi8-r and р in Windows-1251. Both are seven bytes
// long, so only the contents, not the size, show that a file was converted.
const std::string kWindows1251 = "\xcf\xf0\xe8\xe2\xe5\xf2\n";

// GetTempPathW ends its path with a backslash, so the name is appended directly. The process id
// keeps parallel runs apart. Tests of one process get the same path, so each must leave it empty
// for the next.
std::wstring Folder() {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder =
        std::wstring(temp) + L"vorn-inplace-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// CREATE_ALWAYS is denied on an existing read-only file, and on a hidden or system one opened with
// plain attributes, so callers reset those first. A failed ASSERT leaves this helper only, not the
// calling test.
void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// One read of at most 65536 bytes, enough for these small files. A failed open comes back as text,
// so the caller's comparison fails and prints the reason.
std::string ReadFileBytes(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "(cannot open)";
    std::string bytes(1 << 16, '\0');
    DWORD got = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(file);
    bytes.resize(got);
    return bytes;
}

struct TRun {
    DWORD Status = 0;
    std::string Errors;
};

// vorn.exe with the arguments, its standard error caught in a file, in the current folder
// given (nullptr: this process's).
TRun RunVorn(const std::wstring& arguments, const std::wstring& folder,
             const wchar_t* current = nullptr) {
    // Kept beside the folder, not in it, so that Names() lists only what vorn.exe left there.
    const std::wstring errors = folder + L"\\..\\vorn-inplace-errors.txt";
    // TRUE makes the handle inheritable. Together with the TRUE passed to CreateProcessW it lets
    // the child write to this file.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE err = CreateFileW(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = err;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, hence a modifiable string. The program's
    // path is quoted because it may contain spaces.
    std::wstring line = L"\"" VORN_EXE_PATH L"\" " + arguments;
    TRun run;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, current, &startup,
                        &process)) {
        CloseHandle(err);
        // Not zero, so a failed start never passes for a successful conversion.
        run.Status = 0xFFFF;
        run.Errors = "cannot start vorn.exe";
        return run;
    }
    // The exit code is final only once the process has ended; before that it would read as
    // STILL_ACTIVE.
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.Status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Closed before the reading: ReadFileBytes shares the file for reading only, so its open would
    // fail while this writing handle exists.
    CloseHandle(err);
    run.Errors = ReadFileBytes(errors);
    DeleteFileW(errors.c_str());
    return run;
}

// The names in the folder, to see that no temporary file is left.
std::wstring Names(const std::wstring& folder) {
    std::wstring names;
    WIN32_FIND_DATAW found;
    // The search also finds hidden and system files, so a leftover with such attributes is listed
    // too.
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names += name + L";";
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

class VornExeInPlace : public testing::Test {
protected:
    void SetUp() override { FFolder = Folder(); }
    void TearDown() override {
        // A read-only file cannot be deleted, and RemoveDirectoryW takes only an empty folder,
        // hence this order.
        SetFileAttributesW(Path().c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(Path().c_str());
        RemoveDirectoryW(FFolder.c_str());
    }
    std::wstring Path() const { return FFolder + L"\\mail.txt"; }
    std::wstring FFolder;
};

TEST_F(VornExeInPlace, KeepsTheAttributesAndSetsTheArchiveBit) {
    struct TCase {
        const char* Name;
        DWORD Before;
    } cases[] = {
        {"none (the archive bit cleared by a backup)", FILE_ATTRIBUTE_NORMAL},
        {"archive", FILE_ATTRIBUTE_ARCHIVE},
        {"read-only", FILE_ATTRIBUTE_READONLY},
        {"hidden", FILE_ATTRIBUTE_HIDDEN},
        {"system", FILE_ATTRIBUTE_SYSTEM},
        {"read-only, hidden and system",
         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Undoes the previous case's attributes so that the file can be overwritten. In the first
        // case there is no file yet, and the call fails without effect.
        SetFileAttributesW(Path().c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteFileBytes(Path(), kKoi8);
        ASSERT_TRUE(SetFileAttributesW(Path().c_str(), c.Before));
        const TRun run = RunVorn(L"convert --to windows-1251 -i \"" + Path() + L"\"", FFolder);
        EXPECT_EQ(run.Status, 0u) << run.Errors;
        EXPECT_EQ(ReadFileBytes(Path()), kWindows1251);
        // FILE_ATTRIBUTE_NORMAL (0x80) is valid only alone, so it gives way to the archive bit
        // (0x20): 0x80 becomes 0x20, and read-only 0x01 becomes 0x21.
        const DWORD expected = (c.Before & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_ARCHIVE;
        EXPECT_EQ(GetFileAttributesW(Path().c_str()), expected);
        EXPECT_EQ(Names(FFolder), L"mail.txt;");
    }
}

// A file named as users name one in a console: bare in the current folder, or relative to it.
TEST_F(VornExeInPlace, RewritesAFileByAnyNameItIsGiven) {
    struct TCase {
        const char* Name;
        std::wstring Argument;
        std::wstring Current;
    };
    // The folder's own name without its path, for the arguments that reach it from above.
    const std::wstring leaf = FFolder.substr(FFolder.find_last_of(L'\\') + 1);
    const TCase cases[] = {
        {"the full name", Path(), FFolder},
        {"a bare name", L"mail.txt", FFolder},
        {"a name from the current folder", L".\\mail.txt", FFolder},
        {"a name through the folder above", L"..\\" + leaf + L"\\mail.txt", FFolder},
        {"a name below the current folder", leaf + L"\\mail.txt", FFolder + L"\\.."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Back to koi8-r each time, or the previous case's result could pass for this one's.
        WriteFileBytes(Path(), kKoi8);
        const TRun run = RunVorn(L"convert --to windows-1251 -i \"" + c.Argument + L"\"", FFolder,
                                 c.Current.c_str());
        EXPECT_EQ(run.Status, 0u) << run.Errors;
        EXPECT_EQ(ReadFileBytes(Path()), kWindows1251);
        EXPECT_EQ(Names(FFolder), L"mail.txt;");
    }
}

TEST_F(VornExeInPlace, RefusesAMailboxAndLeavesIt) {
    const std::string mbox = "From someone@example.org Sat Jan  2 10:00:00 2027\n"
                             "Subject: test\n\n" +
                             kKoi8;
    WriteFileBytes(Path(), mbox);
    // This also clears the archive bit, so a rewrite that set it would show as 0x22 instead of
    // 0x02, even with the bytes unchanged.
    ASSERT_TRUE(SetFileAttributesW(Path().c_str(), FILE_ATTRIBUTE_HIDDEN));
    const DWORD before = GetFileAttributesW(Path().c_str());
    const TRun run = RunVorn(L"convert --to windows-1251 -i \"" + Path() + L"\"", FFolder);
    EXPECT_NE(run.Status, 0u);
    EXPECT_NE(run.Errors.find("is a mailbox"), std::string::npos) << run.Errors;
    EXPECT_NE(run.Errors.find("mail.txt"), std::string::npos) << run.Errors;
    EXPECT_EQ(ReadFileBytes(Path()), mbox);
    EXPECT_EQ(GetFileAttributesW(Path().c_str()), before);
    EXPECT_EQ(Names(FFolder), L"mail.txt;");
}

} // namespace
