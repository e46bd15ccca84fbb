/*
 * Reads, writes and replaces files through Win32 handles, and turns a failed system call into an
 * exception that carries the path and the system's text. Plain sources read through one handle,
 * while the writers fill a temporary file beside the target and put it in the target's place at
 * commit, so an earlier failure leaves the target's content alone. An in-place rewrite also
 * records the original's identity, size and last write at opening and compares them again just
 * before the replace; its steps run in the order Finish, Sync, Replace, Close. Scratch files use
 * one handle for both writing and reading, with a Rewind between the two. The handle and the flags
 * in each implementation struct decide what its destructor still has to close or delete.
 */
#include "platform/FileStream.h"

#include <algorithm>
#include <stdexcept>

#include <io.h>
#include <windows.h>

namespace vorn::platform {

namespace {

// The system's text for the error, in the process's code page, as a file name is given.
std::string SystemText(DWORD err) {
    char* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in the pointer,
    // hence the cast of &text. On failure text stays null, and an error such as 1234 is reported
    // as "Windows error 1234".
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, err, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = text ? text : "Windows error " + std::to_string(err);
    LocalFree(text);
    // System messages end with a line break, which would split the exception's text.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

// Callers pass GetLastError() as an argument, so the code is read before the string building here
// can overwrite it.
[[noreturn]] void RaiseFileError(const char* what, const std::string& path, DWORD err) {
    throw EFileError(std::string(what) + " \"" + path + "\": " + SystemText(err),
                     static_cast<int>(err));
}

// Paths come from the host in the system's ANSI code page.
std::wstring WidePath(const std::string& path) {
    // MultiByteToWideChar reports a length of zero as an error, so an empty path is answered
    // before the call.
    if (path.empty())
        return {};
    const int size = static_cast<int>(path.size());
    // The length is passed explicitly, so needed counts no terminating null and is exactly the
    // length of the wide string.
    const int needed = MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
    if (needed <= 0)
        RaiseFileError("Cannot convert path", path, GetLastError());
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, path.data(), size, wide.data(), needed) != needed)
        RaiseFileError("Cannot convert path", path, GetLastError());
    return wide;
}

// A wide path in the process's code page, for messages only.
std::string NarrowPath(const std::wstring& path) {
    const int size = static_cast<int>(path.size());
    // When this fails or the path is empty, needed is 0: the second call then writes nothing and
    // the result is an empty string, not an exception.
    const int needed =
        WideCharToMultiByte(CP_ACP, 0, path.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
    WideCharToMultiByte(CP_ACP, 0, path.data(), size, narrow.data(), needed, nullptr, nullptr);
    return narrow;
}

// The folder part with its separator ("C:\mail\", "C:", or empty for a bare name).
std::wstring FolderPrefix(const std::wstring& path) {
    // The colon counts as a separator too: "C:\mail\in.txt" gives "C:\mail\", and "C:in.txt" gives
    // "C:".
    const std::size_t at = path.find_last_of(L"\\/:");
    return at == std::wstring::npos ? std::wstring() : path.substr(0, at + 1);
}

// The full name of path (as it was when that fails): ReplaceFile takes no bare name, where the
// folder of the replacement is empty (Wine's fails with "Directory name invalid").
std::wstring FullPath(const std::wstring& path) {
    // Asked with no buffer, the call returns the size including the terminating null; with a large
    // enough buffer it returns the length without it. For "C:\a" that is 5, then 4.
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    // A length that does not fit means the answer grew between the two calls, as when the current
    // folder changed; the buffer then holds no usable name.
    if (length == 0 || length >= needed)
        return path;
    full.resize(length);
    return full;
}

// Read and write calls take a DWORD count.
constexpr std::size_t kMaxTransfer = 1u << 30;

// One read, which may give less than was asked for; 0 means the end of the file, so callers that
// need a full buffer must loop.
std::size_t ReadSome(HANDLE file, char* buffer, std::size_t size, const std::string& path) {
    DWORD read = 0;
    // The limit is applied before the cast: a size of exactly 4 GiB would otherwise become a DWORD
    // of 0, and the empty read would look like the end of the file.
    if (!ReadFile(file, buffer, static_cast<DWORD>(std::min(size, kMaxTransfer)), &read, nullptr))
        RaiseFileError("Cannot read file", path, GetLastError());
    return read;
}

// Returns when every byte is written, or raises. 2.5 GiB go out in pieces of at most 1 GiB, so in
// three calls or more; a size of 0 makes no call.
void WriteAll(HANDLE file, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        const auto piece = static_cast<DWORD>(std::min(size, kMaxTransfer));
        DWORD written = 0;
        if (!WriteFile(file, data, piece, &written, nullptr))
            RaiseFileError("Cannot write file", path, GetLastError());
        // A write that succeeds with no bytes would repeat this loop forever, so it is raised as a
        // full disk.
        if (written == 0)
            RaiseFileError("Cannot write file", path, ERROR_DISK_FULL);
        data += written;
        size -= written;
    }
}

void RewindFile(HANDLE file, const std::string& path) {
    LARGE_INTEGER start{};
    if (file == INVALID_HANDLE_VALUE || !SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        RaiseFileError("Cannot read file", path, GetLastError());
}

} // namespace

struct TFileSource::TImpl {
    // INVALID_HANDLE_VALUE stands for closed, and the methods test for it.
    HANDLE File = INVALID_HANDLE_VALUE;
};

TFileSource::TFileSource(const std::string& path) : FImpl(std::make_unique<TImpl>()), FPath(path) {
    // Full sharing lets other programs go on reading, writing, renaming or deleting the file while
    // it is read here.
    FImpl->File = CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (FImpl->File == INVALID_HANDLE_VALUE)
        RaiseFileError("Cannot open file", path, GetLastError());
}

TFileSource::~TFileSource() {
    Close();
}

std::size_t TFileSource::Read(char* buffer, std::size_t size) {
    if (FImpl->File == INVALID_HANDLE_VALUE)
        throw std::logic_error("Read from a closed file");
    return ReadSome(FImpl->File, buffer, size, FPath);
}

void TFileSource::Rewind() {
    RewindFile(FImpl->File, FPath);
}

// Asks the system at each call, so a file that grows gives a new value; the read position does not
// move.
std::uint64_t TFileSource::Size() const {
    LARGE_INTEGER size{};
    if (FImpl->File == INVALID_HANDLE_VALUE || !GetFileSizeEx(FImpl->File, &size))
        RaiseFileError("Cannot read file", FPath, GetLastError());
    return static_cast<std::uint64_t>(size.QuadPart);
}

// May be called more than once: the reset handle turns the destructor's later call into a no-op,
// so one handle is not closed twice.
void TFileSource::Close() {
    if (FImpl->File != INVALID_HANDLE_VALUE)
        CloseHandle(FImpl->File);
    FImpl->File = INVALID_HANDLE_VALUE;
}

struct TAtomicFileWriter::TImpl {
    HANDLE File = INVALID_HANDLE_VALUE;
    std::wstring TempPath;
    std::wstring TargetPath;
    // Set once the temporary file has been moved to the target's name; until then the destructor
    // removes it.
    bool Committed = false;

    // Also runs when the constructor fails after the temporary file was made.
    ~TImpl() {
        // Closed before the delete, since the file is opened with no sharing and could not be
        // deleted while this handle is open.
        if (File != INVALID_HANDLE_VALUE)
            CloseHandle(File);
        if (!Committed && !TempPath.empty())
            DeleteFileW(TempPath.c_str());
    }
};

TAtomicFileWriter::TAtomicFileWriter(const std::string& targetPath)
    : FImpl(std::make_unique<TImpl>()), FTargetPath(targetPath) {
    FImpl->TargetPath = WidePath(targetPath);
    Open();
}

// Takes names that the ANSI code page cannot express; the narrowed copy serves the messages, while
// the file calls use the wide path.
TAtomicFileWriter::TAtomicFileWriter(const std::wstring& targetPath)
    : FImpl(std::make_unique<TImpl>()), FTargetPath(NarrowPath(targetPath)) {
    FImpl->TargetPath = targetPath;
    Open();
}

namespace {

// A new file beside target, open for writing and shared with nobody: its handle, and its name in
// name. A name taken by another writer (or a crashed one) is passed over.
HANDLE CreateFileBeside(const std::wstring& target, const std::string& pathForMessages,
                        std::wstring& name) {
    // Being in the target's own folder keeps both names on one volume, so the later replace is a
    // rename and not a copy.
    const std::wstring folder = FolderPrefix(target);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The process id tells running processes apart and the counter the files of one process.
        // The first file of process 4120 beside "C:\mail\in.txt" is "C:\mail\~vorn4120-1.tmp".
        name = folder + L"~vorn" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(++counter) + L".tmp";
        // CREATE_NEW tests and takes the name in one step: an existing file is neither opened nor
        // truncated.
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        const DWORD err = GetLastError();
        // Only a taken name is worth another number; an error such as denied access would come
        // again, so it is raised at once.
        if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS)
            RaiseFileError("Cannot create the new file beside", pathForMessages, err);
    }
    RaiseFileError("Cannot create the new file beside", pathForMessages, ERROR_FILE_EXISTS);
}

// Flushes and closes file, raising on either failure; file is closed in every case.
void FlushAndClose(HANDLE file, const std::string& pathForMessages) {
    // The content must reach the disk before the caller renames the file, or a power failure could
    // leave the target's name on incomplete data.
    if (!FlushFileBuffers(file)) {
        // Saved first, because CloseHandle may change the last error.
        const DWORD err = GetLastError();
        CloseHandle(file);
        RaiseFileError("Cannot write file", pathForMessages, err);
    }
    if (!CloseHandle(file))
        RaiseFileError("Cannot write file", pathForMessages, GetLastError());
}

} // namespace

void TAtomicFileWriter::Open() {
    FImpl->File = CreateFileBeside(FImpl->TargetPath, FTargetPath, FImpl->TempPath);
}

TAtomicFileWriter::~TAtomicFileWriter() = default;

// The bytes go to the temporary file; the target keeps its old content until Commit.
void TAtomicFileWriter::Write(const char* data, std::size_t size) {
    if (FImpl->File == INVALID_HANDLE_VALUE)
        throw std::logic_error("Write to a closed file");
    WriteAll(FImpl->File, data, size, FTargetPath);
}

void TAtomicFileWriter::Commit() {
    if (FImpl->File == INVALID_HANDLE_VALUE)
        throw std::logic_error("Commit of a closed file");
    // FlushAndClose closes the handle even when it raises, so it is taken out of FImpl first; the
    // destructor would otherwise close it again. A later Write or Commit then raises a logic
    // error.
    const HANDLE file = FImpl->File;
    FImpl->File = INVALID_HANDLE_VALUE;
    FlushAndClose(file, FTargetPath);
    // If the move fails, Committed stays false, the target is left as it was and the destructor
    // deletes the temporary file. WRITE_THROUGH returns only when the move is on the disk.
    if (!MoveFileExW(FImpl->TempPath.c_str(), FImpl->TargetPath.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        RaiseFileError("Cannot replace file", FTargetPath, GetLastError());
    FImpl->Committed = true;
}

struct TScratchFile::TImpl {
    HANDLE File = INVALID_HANDLE_VALUE;
    std::string Path = "temporary file"; // for messages
};

TScratchFile::TScratchFile() : FImpl(std::make_unique<TImpl>()) {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // A return above MAX_PATH is the size that would have been needed, not a success.
    // GetTempFileNameW with 0 also creates the empty file, which is why it is opened below as an
    // existing one.
    if (length == 0 || length > MAX_PATH || !GetTempFileNameW(folder, L"vsc", 0, name))
        RaiseFileError("Cannot create a temporary file", FImpl->Path, GetLastError());
    // Shared with nobody, and deleted when closed, also by the system when the process ends.
    FImpl->File = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (FImpl->File == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        // The delete-on-close flag took no effect when the open failed, so the file made by
        // GetTempFileNameW is removed by hand.
        DeleteFileW(name);
        RaiseFileError("Cannot create a temporary file", FImpl->Path, err);
    }
}

TScratchFile::~TScratchFile() {
    CloseHandle(FImpl->File);
}

// Writing and reading share one file position: without a Rewind after the last Write, Read starts
// behind the written bytes and returns 0.
void TScratchFile::Write(const char* data, std::size_t size) {
    WriteAll(FImpl->File, data, size, FImpl->Path);
}

// Nothing to publish: the data is read back through the same handle, and the file is deleted when
// that closes.
void TScratchFile::Commit() {}

std::size_t TScratchFile::Read(char* buffer, std::size_t size) {
    return ReadSome(FImpl->File, buffer, size, FImpl->Path);
}

void TScratchFile::Rewind() {
    RewindFile(FImpl->File, FImpl->Path);
}

namespace {

// Which file a handle is, and its size and last write: what tells that it changed.
bool SameState(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    // A file swapped for another under the same name differs in its index; one rewritten to the
    // same length normally differs in its last write time.
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow &&
           a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
           a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
           a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime;
}

// Reads through a handle that its owner opens and closes. Both members are references, so it
// follows the owner's current handle and must not outlive the owner.
class THandleSource final : public TByteSource {
public:
    THandleSource(HANDLE& file, const std::string& path) : FFile(file), FPath(path) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        if (FFile == INVALID_HANDLE_VALUE)
            throw std::logic_error("Read from a closed file");
        return ReadSome(FFile, buffer, size, FPath);
    }
    void Rewind() override { RewindFile(FFile, FPath); }

private:
    HANDLE& FFile;
    const std::string& FPath;
};

// Volume serial number and file index together identify a file, so two hard links to it compare
// equal. A closed handle, a pipe, a console or a failed query gives false.
bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return a != INVALID_HANDLE_VALUE && b != INVALID_HANDLE_VALUE &&
           GetFileType(b) == FILE_TYPE_DISK && GetFileInformationByHandle(a, &first) &&
           GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

// The C runtime keeps ownership of this handle, so callers must not close it.
HANDLE HandleOf(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

} // namespace

// The attributes a rewritten file keeps; the archive bit is set besides, since its content
// changed and backup tools must see it.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// How a mailbox file begins.
constexpr char kMboxStart[] = "From ";

// On Windows the replacement takes the original's place through ReplaceFile, which keeps its
// security descriptor, creation time and attributes; the attributes are set again afterwards
// (Wine's ReplaceFile drops hidden and system), with the archive bit. A read-only file has the
// attribute cleared for the replace and set again. A mailbox (a file that begins with "From ")
// is refused: the mail programs that hold one open on Windows take no lock that Vorn could share.
// Ownership and signals are not carried over, and the change check covers size and last write.
struct TInPlaceFile::TImpl {
    std::string Path;
    std::wstring WidePath;
    HANDLE File = INVALID_HANDLE_VALUE;
    // Taken once at opening; Replace compares it with the file's state at that time, and
    // IsSameFileAs uses its identity even after the handles are closed.
    BY_HANDLE_FILE_INFORMATION Original{};
    THandleSource Source{File, Path};
    HANDLE Temp = INVALID_HANDLE_VALUE;
    std::wstring TempPath;
    bool Finished = false;
    // Set as soon as the new content has the target's name, so the destructor no longer deletes
    // TempPath.
    bool Replaced = false;

    ~TImpl() {
        if (File != INVALID_HANDLE_VALUE)
            CloseHandle(File);
        if (Temp != INVALID_HANDLE_VALUE)
            CloseHandle(Temp);
        if (!Replaced && !TempPath.empty())
            DeleteFileW(TempPath.c_str());
    }

    // The temporary file is made at the first Write, or in Finish when there was none. Its name
    // stays set after closing, which keeps a second one from being made.
    void OpenTemp() {
        if (Temp == INVALID_HANDLE_VALUE && TempPath.empty())
            Temp = CreateFileBeside(WidePath, Path, TempPath);
    }
};

// All refusals come before a temporary file exists. When one throws, FImpl is already built, so
// its destructor closes the original.
TInPlaceFile::TInPlaceFile(const std::string& path) : FImpl(std::make_unique<TImpl>()) {
    FImpl->Path = path;
    FImpl->WidePath = FullPath(WidePath(path));
    // Tested by attributes, since CreateFileW without backup semantics fails on a folder with a
    // plain access error that would say less.
    const DWORD attributes = GetFileAttributesW(FImpl->WidePath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw std::runtime_error("Cannot rewrite \"" + path +
                                 "\" in place: it is a folder, not a regular file; left as it is");
    FImpl->File = CreateFileW(FImpl->WidePath.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (FImpl->File == INVALID_HANDLE_VALUE)
        RaiseFileError("Cannot open file", path, GetLastError());
    if (GetFileType(FImpl->File) != FILE_TYPE_DISK)
        throw std::runtime_error("Cannot rewrite \"" + path +
                                 "\" in place: it is a device, not a regular file; left as it is");
    // Recorded before the first byte is read, so a change made during the reading is noticed by
    // Replace.
    if (!GetFileInformationByHandle(FImpl->File, &FImpl->Original))
        RaiseFileError("Cannot open file", path, GetLastError());
    // The array size includes the terminating null, so one less gives the 5 characters of "From ".
    char start[sizeof kMboxStart - 1] = {};
    std::size_t got = 0;
    // A read may give fewer bytes than asked for. A file holding just "Fro" ends the loop with got
    // at 3 and is no mailbox.
    while (got < sizeof start) {
        const std::size_t n = ReadSome(FImpl->File, start + got, sizeof start - got, path);
        if (n == 0)
            break;
        got += n;
    }
    if (got == sizeof start && std::equal(start, start + got, kMboxStart))
        throw std::runtime_error(
            "Cannot rewrite \"" + path +
            "\" in place: it is a mailbox (it begins with \"From \"), which a mail program may be "
            "writing to; vorn.exe rewrites no mailbox in place (write the result to another "
            "file); left as it is");
    // Without this, Source would begin after the bytes examined above.
    RewindFile(FImpl->File, path);
}

TInPlaceFile::~TInPlaceFile() = default;

TByteSource& TInPlaceFile::Source() {
    return FImpl->Source;
}

void TInPlaceFile::Write(const char* data, std::size_t size) {
    if (FImpl->Finished)
        throw std::logic_error("Write to a finished file");
    FImpl->OpenTemp();
    WriteAll(FImpl->Temp, data, size, FImpl->Path);
}

// The whole sequence for one file; for several files, SideBySide can run each step over all of
// them before the next.
void TInPlaceFile::Commit() {
    Finish();
    Sync();
    Replace();
    Close();
}

void TInPlaceFile::Finish() {
    if (FImpl->Finished)
        return;
    // With no Write before it, this makes an empty file, so an empty result replaces the original
    // with an empty one.
    FImpl->OpenTemp();
    FImpl->Finished = true;
    const HANDLE temp = FImpl->Temp;
    FImpl->Temp = INVALID_HANDLE_VALUE;
    FlushAndClose(temp, FImpl->Path);
    // Reading through Source raises from here on; Original still holds what Replace needs to
    // compare.
    if (FImpl->File != INVALID_HANDLE_VALUE)
        CloseHandle(FImpl->File);
    FImpl->File = INVALID_HANDLE_VALUE;
}

// Nothing remains to be done here, because Finish flushes the new file to the disk before closing
// it.
void TInPlaceFile::Sync() {}

// The original is closed by Finish: Windows replaces no file that is open.
void TInPlaceFile::Close() {}

// Size and times are left out: two paths that lead to one file match even if it changed between
// the two openings.
bool TInPlaceFile::IsSameFileAs(const TInPlaceFile& other) const {
    const BY_HANDLE_FILE_INFORMATION& a = FImpl->Original;
    const BY_HANDLE_FILE_INFORMATION& b = other.FImpl->Original;
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// The constructor refuses a file that begins as a mailbox, so an object that exists was not one at
// opening.
bool TInPlaceFile::IsMailbox() const {
    return false;
}

std::vector<std::string> TInPlaceFile::TakeNotices() {
    return {};
}

// Runs the step on one file after another, and a std::exception in one does not stop the rest. If
// the second of three fails, errors is an empty string, its message, and an empty string.
void TInPlaceFile::SideBySide(const std::vector<TInPlaceFile*>& files, void (TInPlaceFile::*step)(),
                              std::vector<std::string>& errors) {
    errors.assign(files.size(), std::string());
    for (std::size_t i = 0; i < files.size(); ++i) {
        try {
            (files[i]->*step)();
        } catch (const std::exception& e) {
            errors[i] = e.what();
        }
    }
}

void TInPlaceFile::Replace() {
    if (!FImpl->Finished)
        throw std::logic_error("Replace of a file not finished");
    // Opened anew by name, to see the file that stands there now. Access 0 suffices for the query
    // and needs no right to read the content.
    const HANDLE now = CreateFileW(FImpl->WidePath.c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION state{};
    const bool same = now != INVALID_HANDLE_VALUE && GetFileInformationByHandle(now, &state) &&
                      SameState(state, FImpl->Original);
    if (now != INVALID_HANDLE_VALUE)
        CloseHandle(now);
    // A file that is gone or cannot be opened ends here as well. This comes before the attributes
    // are touched, so the file found there stays as it is.
    if (!same)
        throw std::runtime_error("\"" + FImpl->Path +
                                 "\" changed while it was rewritten: not replaced, left as it is "
                                 "now");
    const DWORD attributes = FImpl->Original.dwFileAttributes;
    const wchar_t* target = FImpl->WidePath.c_str();
    // ReplaceFile refuses a read-only original.
    if ((attributes & FILE_ATTRIBUTE_READONLY) &&
        !SetFileAttributesW(target, attributes & ~FILE_ATTRIBUTE_READONLY))
        RaiseFileError("Cannot replace file", FImpl->Path, GetLastError());
    // The null backup name keeps no copy of the old content, and the flag lets the replace go on
    // when attributes or access lists cannot be merged.
    if (!ReplaceFileW(target, FImpl->TempPath.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                      nullptr, nullptr)) {
        const DWORD err = GetLastError();
        // Gives a read-only original its attribute back; err was saved before, since this call may
        // change the last error.
        SetFileAttributesW(target, attributes);
        RaiseFileError("Cannot replace file", FImpl->Path, err);
    }
    // Set before the attributes: if setting them fails, an error is raised although the new
    // content is already in place.
    FImpl->Replaced = true;
    // A read-only, hidden original ends as read-only, hidden and archive; one with none of the
    // kept attributes gets archive alone.
    if (!SetFileAttributesW(target, (attributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE))
        RaiseFileError("Cannot set the attributes of file", FImpl->Path, GetLastError());
}

bool IsSameFile(const TFileSource& source, std::FILE* stream) {
    return SameFile(source.FImpl->File, HandleOf(stream));
}

bool IsSameFile(std::FILE* a, std::FILE* b) {
    return SameFile(HandleOf(a), HandleOf(b));
}

void OccupyClosedStandardDescriptors() {}

} // namespace vorn::platform
