#include "platform/FileStream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vorn::platform {

namespace {

[[noreturn]] void RaiseFileError(const char* what, const std::string& path, int err) {
    throw EFileError(std::string(what) + " \"" + path + "\": " + std::strerror(err), err);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::size_t ReadSome(int fd, char* buffer, std::size_t size, const std::string& path) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            RaiseFileError("Cannot read file", path, errno);
    }
}

void WriteAll(int fd, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseFileError("Cannot write file", path, errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// WriteAll for a file that is synced at its end: what is there starts on its way to the disk
// while the rest is made, so that the final fsync has little left to wait for.
void WriteBehind(int fd, const char* data, std::size_t size, off_t& written, off_t& flushed,
                 const std::string& path) {
    WriteAll(fd, data, size, path);
    written += static_cast<off_t>(size);
#ifdef __linux__
    constexpr off_t kWriteBehind = off_t{8} << 20;
    if (written - flushed >= kWriteBehind) {
        // Advisory: a write that fails shows again in the fsync.
        static_cast<void>(::sync_file_range(fd, flushed, written - flushed, SYNC_FILE_RANGE_WRITE));
        flushed = written;
    }
#endif
}

} // namespace

struct TFileSource::TImpl {
    int Fd = -1;
};

TFileSource::TFileSource(const std::string& path) : FImpl(std::make_unique<TImpl>()), FPath(path) {
    FImpl->Fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (FImpl->Fd < 0)
        RaiseFileError("Cannot open file", path, errno);
}

TFileSource::~TFileSource() {
    Close();
}

std::size_t TFileSource::Read(char* buffer, std::size_t size) {
    if (FImpl->Fd < 0)
        throw std::logic_error("Read from a closed file");
    return ReadSome(FImpl->Fd, buffer, size, FPath);
}

void TFileSource::Rewind() {
    if (FImpl->Fd < 0 || ::lseek(FImpl->Fd, 0, SEEK_SET) != 0)
        RaiseFileError("Cannot read file", FPath, FImpl->Fd < 0 ? EBADF : errno);
}

std::uint64_t TFileSource::Size() const {
    struct stat status {};
    if (FImpl->Fd < 0 || ::fstat(FImpl->Fd, &status) != 0)
        RaiseFileError("Cannot read file", FPath, FImpl->Fd < 0 ? EBADF : errno);
    return static_cast<std::uint64_t>(status.st_size);
}

void TFileSource::Close() {
    if (FImpl->Fd >= 0)
        ::close(FImpl->Fd);
    FImpl->Fd = -1;
}

struct TAtomicFileWriter::TImpl {
    int Fd = -1;
    off_t Written = 0;
    off_t Flushed = 0;
    std::string TempPath;
    bool Committed = false;

    // Also runs when the constructor fails after the temporary file was made.
    ~TImpl() {
        if (Fd >= 0)
            ::close(Fd);
        if (!Committed && !TempPath.empty())
            ::unlink(TempPath.c_str());
    }
};

TAtomicFileWriter::TAtomicFileWriter(const std::string& targetPath)
    : FImpl(std::make_unique<TImpl>()), FTargetPath(targetPath) {
    std::string name = FolderOf(targetPath) + "/.~vorn-XXXXXX";
    FImpl->Fd = ::mkstemp(name.data());
    if (FImpl->Fd < 0)
        RaiseFileError("Cannot create file", targetPath, errno);
    FImpl->TempPath = name;
    // mkstemp makes the file private; a replaced file keeps its permissions, a new one gets
    // what creating it would have given under the user's umask.
    struct stat existing {};
    mode_t mode;
    if (::stat(targetPath.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(FImpl->Fd, mode) != 0)
        RaiseFileError("Cannot create file", targetPath, errno);
}

TAtomicFileWriter::~TAtomicFileWriter() = default;

void TAtomicFileWriter::Write(const char* data, std::size_t size) {
    if (FImpl->Fd < 0)
        throw std::logic_error("Write to a closed file");
    WriteBehind(FImpl->Fd, data, size, FImpl->Written, FImpl->Flushed, FTargetPath);
}

void TAtomicFileWriter::Commit() {
    if (FImpl->Fd < 0)
        throw std::logic_error("Commit of a closed file");
    const int fd = FImpl->Fd;
    FImpl->Fd = -1;
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        RaiseFileError("Cannot write file", FTargetPath, err);
    }
    if (::close(fd) != 0)
        RaiseFileError("Cannot write file", FTargetPath, errno);
    if (::rename(FImpl->TempPath.c_str(), FTargetPath.c_str()) != 0)
        RaiseFileError("Cannot replace file", FTargetPath, errno);
    FImpl->Committed = true;
}

struct TScratchFile::TImpl {
    int Fd = -1;
    std::string Path; // for messages; the name is gone once the file is made
};

TScratchFile::TScratchFile() : FImpl(std::make_unique<TImpl>()) {
    std::string name = (std::filesystem::temp_directory_path() / "vorn-scratch-XXXXXX").string();
    FImpl->Fd = ::mkstemp(name.data());
    if (FImpl->Fd < 0)
        RaiseFileError("Cannot create a temporary file", name, errno);
    // Without a name nobody else can open it, and it goes with this process.
    ::unlink(name.c_str());
    FImpl->Path = name;
}

TScratchFile::~TScratchFile() {
    ::close(FImpl->Fd);
}

void TScratchFile::Write(const char* data, std::size_t size) {
    WriteAll(FImpl->Fd, data, size, FImpl->Path);
}

void TScratchFile::Commit() {}

std::size_t TScratchFile::Read(char* buffer, std::size_t size) {
    return ReadSome(FImpl->Fd, buffer, size, FImpl->Path);
}

void TScratchFile::Rewind() {
    if (::lseek(FImpl->Fd, 0, SEEK_SET) != 0)
        RaiseFileError("Cannot read file", FImpl->Path, errno);
}

namespace {

// Names removed when the process is ended by a signal: the temporary files and dotlocks of the
// files being rewritten. The handler may only use what is async-signal-safe, so the names are in
// fixed buffers, each marked in use only once it is complete.
constexpr int kCleanupSlots = 256;
constexpr std::size_t kCleanupPathMax = 4096;
char gCleanupPaths[kCleanupSlots][kCleanupPathMax];
volatile std::sig_atomic_t gCleanupInUse[kCleanupSlots];
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void RemoveOnSignal(int signal) {
    for (int i = 0; i < kCleanupSlots; ++i)
        if (gCleanupInUse[i])
            ::unlink(gCleanupPaths[i]);
    // The handler was reset to the default on entry: once this returns, the signal ends the
    // process as it would have, with the status that tells so.
    ::raise(signal);
}

void InstallCleanupHandlers() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = RemoveOnSignal;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (const int s : kCleanupSignals)
        sigaddset(&action.sa_mask, s);
    for (const int s : kCleanupSignals) {
        struct sigaction old {};
        // A signal the caller ignores (nohup, a shell that ignores SIGPIPE) stays ignored.
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            ::sigaction(s, &action, nullptr);
    }
}

// Holds the cleanup signals back while a name is made and registered, so that no signal falls
// between the two.
class TSignalsHeld {
public:
    TSignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (const int s : kCleanupSignals)
            sigaddset(&set, s);
        ::sigprocmask(SIG_BLOCK, &set, &FOld);
    }
    ~TSignalsHeld() { ::sigprocmask(SIG_SETMASK, &FOld, nullptr); }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
    sigset_t FOld;
};

// A slot for path, or -1 when none is free or the name is too long (then nothing can remove it
// on a signal, and the caller must not make it).
int RegisterCleanup(const std::string& path) {
    if (path.size() >= kCleanupPathMax)
        return -1;
    InstallCleanupHandlers();
    for (int i = 0; i < kCleanupSlots; ++i) {
        if (!gCleanupInUse[i]) {
            std::memcpy(gCleanupPaths[i], path.c_str(), path.size() + 1);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            gCleanupInUse[i] = 1;
            return i;
        }
    }
    return -1;
}

void ReleaseCleanup(int& slot) {
    if (slot >= 0)
        gCleanupInUse[slot] = 0;
    slot = -1;
}

// What tells that a file changed: another file under the name, another size, or new times
// (a write sets the modification time, and an attribute or permission change the change time).
bool SameState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

[[noreturn]] void RaiseNotRegular(const std::string& path, mode_t mode) {
    throw std::runtime_error("Cannot rewrite \"" + path + "\" in place: it is " + KindOf(mode) +
                             ", not a regular file; left as it is");
}

// How long a dotlock held by another program is waited for, and how often it is tried.
constexpr int kLockAttempts = 100;
constexpr long kLockPauseNs = 100'000'000;

// Takes NAME.lock as mail readers do: a new file made exclusively in the mailbox's folder.
// Returns its cleanup slot.
int TakeDotLock(const std::string& lockPath, const std::string& path) {
    for (int attempt = 0;; ++attempt) {
        {
            TSignalsHeld held;
            const int fd = ::open(lockPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ::close(fd);
                const int slot = RegisterCleanup(lockPath);
                if (slot < 0) {
                    ::unlink(lockPath.c_str());
                    RaiseFileError("Cannot lock file", path, ENAMETOOLONG);
                }
                return slot;
            }
            if (errno != EEXIST)
                RaiseFileError("Cannot lock file", path, errno);
        }
        if (attempt + 1 >= kLockAttempts)
            throw std::runtime_error("Cannot lock file \"" + path + "\": \"" + lockPath +
                                     "\" is held by another program; left as it is");
        const timespec pause{0, kLockPauseNs};
        ::nanosleep(&pause, nullptr);
    }
}

bool StartsAsMbox(int fd) {
    char head[5];
    return ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
           std::memcmp(head, "From ", sizeof head) == 0;
}

// The names of the extended attributes of fd (the ACL among them, as system.posix_acl_access).
std::vector<std::string> AttributeNames(int fd, const std::string& path) {
    std::vector<char> list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP)
                return {};
            RaiseFileError("Cannot read the extended attributes of", path, errno);
        }
        list.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) // the list grew meanwhile: ask again
            RaiseFileError("Cannot read the extended attributes of", path, errno);
    }
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        const std::string name(list.data() + at);
        at += name.size() + 1;
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Carries the original's attributes to the replacement, fd to fd. Attributes only a privileged
// process may set (security.*, trusted.*) are dropped when this one may not, as is a file
// capability when the owner changes: like the set-user-ID bit, it must not pass to another owner.
void CopyAttributes(int from, int to, const std::string& path, bool ownerKept) {
    for (const std::string& name : AttributeNames(from, path)) {
        const bool privileged = StartsWith(name, "security.") || StartsWith(name, "trusted.");
        if (!ownerKept && name == "security.capability")
            continue;
        std::vector<char> value;
        ssize_t size;
        for (;;) {
            size = ::fgetxattr(from, name.c_str(), nullptr, 0);
            if (size < 0)
                break;
            value.resize(static_cast<std::size_t>(size));
            size = ::fgetxattr(from, name.c_str(), value.data(), value.size());
            if (size >= 0 || errno != ERANGE)
                break;
        }
        if (size < 0) {
            if (errno == ENODATA) // removed meanwhile
                continue;
            RaiseFileError(("Cannot read the extended attribute " + name + " of").c_str(), path,
                           errno);
        }
        if (::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0) {
            if (privileged && (errno == EPERM || errno == EACCES))
                continue;
            RaiseFileError(("Cannot carry the extended attribute " + name + " to").c_str(), path,
                           errno);
        }
    }
}

// Owner and group first (a change of owner clears the set-ID bits), then the attributes, then
// the permissions. Without the owner the set-ID bits go; without the group the set-group-ID bit.
void CarryMetadata(int from, int to, const struct stat& original, const std::string& path) {
    bool ownerKept = ::fchown(to, original.st_uid, original.st_gid) == 0;
    bool groupKept = ownerKept;
    if (!ownerKept) {
        // EINVAL: an owner this user namespace cannot name.
        if (errno != EPERM && errno != EINVAL)
            RaiseFileError("Cannot set the owner of", path, errno);
        struct stat made {};
        if (::fstat(to, &made) != 0)
            RaiseFileError("Cannot set the owner of", path, errno);
        ownerKept = made.st_uid == original.st_uid;
        groupKept = ::fchown(to, static_cast<uid_t>(-1), original.st_gid) == 0;
        if (!groupKept && errno != EPERM && errno != EINVAL)
            RaiseFileError("Cannot set the group of", path, errno);
    }
    CopyAttributes(from, to, path, ownerKept);
    mode_t mode = original.st_mode & 07777;
    if (!ownerKept)
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    else if (!groupKept)
        mode &= ~static_cast<mode_t>(S_ISGID);
    if (::fchmod(to, mode) != 0)
        RaiseFileError("Cannot set the permissions of", path, errno);
}

class TFdSource final : public TByteSource {
public:
    TFdSource(int& fd, const std::string& path) : FFd(fd), FPath(path) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        if (FFd < 0)
            throw std::logic_error("Read from a closed file");
        return ReadSome(FFd, buffer, size, FPath);
    }
    void Rewind() override {
        if (FFd < 0 || ::lseek(FFd, 0, SEEK_SET) != 0)
            RaiseFileError("Cannot read file", FPath, FFd < 0 ? EBADF : errno);
    }

private:
    int& FFd;
    const std::string& FPath;
};

} // namespace

struct TInPlaceFile::TImpl {
    std::string Path;
    int SourceFd = -1;
    struct stat Original {};
    TFdSource Source{SourceFd, Path};
    int TempFd = -1;
    std::string TempPath;
    int TempSlot = -1;
    off_t Written = 0;
    off_t Flushed = 0;
    std::string LockPath;
    int LockSlot = -1;
    // How much of the result, from its start, repeats the original byte for byte: nothing is
    // made before the first byte that differs.
    off_t Repeated = 0;
    std::vector<char> Compared;
    bool Finished = false;
    std::vector<std::string> Notices;

    ~TImpl() {
        if (SourceFd >= 0)
            ::close(SourceFd);
        if (TempFd >= 0)
            ::close(TempFd);
        if (TempSlot >= 0) {
            ::unlink(TempPath.c_str());
            ReleaseCleanup(TempSlot);
        }
        ReleaseLock();
    }

    void ReleaseLock() {
        if (LockSlot >= 0) {
            ::unlink(LockPath.c_str());
            ReleaseCleanup(LockSlot);
        }
    }

    // The file as it is under its name: only a regular file is opened, never a FIFO or a
    // device, where opening alone can block or act.
    void Open() {
        for (;;) {
            struct stat named {};
            if (::stat(Path.c_str(), &named) != 0)
                RaiseFileError("Cannot open file", Path, errno);
            if (!S_ISREG(named.st_mode))
                RaiseNotRegular(Path, named.st_mode);
            SourceFd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (SourceFd < 0)
                RaiseFileError("Cannot open file", Path, errno);
            if (::fstat(SourceFd, &Original) != 0)
                RaiseFileError("Cannot open file", Path, errno);
            if (!S_ISREG(Original.st_mode))
                RaiseNotRegular(Path, Original.st_mode);
            // Reads wait for data again, on a file system that would honour O_NONBLOCK.
            static_cast<void>(::fcntl(SourceFd, F_SETFL, 0));
            if (LockSlot >= 0 || !StartsAsMbox(SourceFd))
                return;
            // An mbox: lock it, then open it again, as a delivery may have replaced it.
            LockPath = Path + ".lock";
            LockSlot = TakeDotLock(LockPath, Path);
            ::close(SourceFd);
            SourceFd = -1;
        }
    }

    // Whether data, the result's next bytes, are the original's bytes there too; if so they
    // count as written.
    bool Repeats(const char* data, std::size_t size) {
        constexpr std::size_t kPiece = 1 << 16;
        std::size_t done = 0;
        while (done < size) {
            const std::size_t piece = std::min(kPiece, size - done);
            if (Compared.size() < piece)
                Compared.resize(piece);
            const ssize_t n =
                ::pread(SourceFd, Compared.data(), piece, Repeated + static_cast<off_t>(done));
            if (n != static_cast<ssize_t>(piece) ||
                std::memcmp(Compared.data(), data + done, piece) != 0)
                return false;
            done += piece;
        }
        Repeated += static_cast<off_t>(size);
        return true;
    }

    // Finished with a result that is the original: nothing to sync or replace.
    bool Unneeded() const { return Finished && TempSlot < 0; }

    void Begin() {
        std::string name = FolderOf(Path) + "/.~vorn-XXXXXX";
        {
            TSignalsHeld held;
            TempFd = ::mkostemp(name.data(), O_CLOEXEC);
            if (TempFd < 0)
                RaiseFileError("Cannot create file", Path, errno);
            TempPath = name;
            TempSlot = RegisterCleanup(TempPath);
            if (TempSlot < 0) {
                ::unlink(TempPath.c_str());
                RaiseFileError("Cannot create file", Path, ENAMETOOLONG);
            }
        }
        CarryMetadata(SourceFd, TempFd, Original, Path);
        // The part of the result that repeated the original comes from the original.
        std::vector<char> buffer(Repeated > 0 ? std::size_t{1} << 16 : 0);
        for (off_t at = 0; at < Repeated;) {
            const auto piece =
                static_cast<std::size_t>(std::min<off_t>(Repeated - at, off_t{1} << 16));
            const ssize_t n = ::pread(SourceFd, buffer.data(), piece, at);
            if (n <= 0)
                RaiseFileError("Cannot read file", Path, n < 0 ? errno : EIO);
            WriteBehind(TempFd, buffer.data(), static_cast<std::size_t>(n), Written, Flushed, Path);
            at += n;
        }
    }
};

TInPlaceFile::TInPlaceFile(const std::string& path) : FImpl(std::make_unique<TImpl>()) {
    FImpl->Path = path;
    FImpl->Open();
}

TInPlaceFile::~TInPlaceFile() = default;

TByteSource& TInPlaceFile::Source() {
    return FImpl->Source;
}

void TInPlaceFile::Write(const char* data, std::size_t size) {
    if (FImpl->Finished)
        throw std::logic_error("Write to a finished file");
    if (FImpl->TempFd < 0) {
        // As long as the result repeats the original, nothing is made.
        if (FImpl->Repeats(data, size))
            return;
        FImpl->Begin();
    }
    WriteBehind(FImpl->TempFd, data, size, FImpl->Written, FImpl->Flushed, FImpl->Path);
}

void TInPlaceFile::Commit() {
    Finish();
    Sync();
    Replace();
    Close();
}

void TInPlaceFile::Finish() {
    if (FImpl->Finished)
        throw std::logic_error("Finish of a finished file");
    // A result that is the original whole leaves the file as it is; a shorter one (down to
    // none) still replaces it.
    if (FImpl->TempFd < 0 && FImpl->Repeated != FImpl->Original.st_size)
        FImpl->Begin();
    FImpl->Finished = true;
    // The rest of the data goes to the disk in Sync, where several files share the wait.
}

void TInPlaceFile::Sync() {
    if (FImpl->Unneeded())
        return;
    const int fd = FImpl->TempFd;
    if (fd < 0)
        throw std::logic_error("Sync of a file not finished");
    FImpl->TempFd = -1;
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        RaiseFileError("Cannot write file", FImpl->Path, err);
    }
    if (::close(fd) != 0)
        RaiseFileError("Cannot write file", FImpl->Path, errno);
}

void TInPlaceFile::Close() {
    if (FImpl->SourceFd >= 0)
        ::close(FImpl->SourceFd);
    FImpl->SourceFd = -1;
}

bool TInPlaceFile::IsSameFileAs(const TInPlaceFile& other) const {
    return FImpl->Original.st_dev == other.FImpl->Original.st_dev &&
           FImpl->Original.st_ino == other.FImpl->Original.st_ino;
}

bool TInPlaceFile::IsMailbox() const {
    return FImpl->LockSlot >= 0;
}

std::vector<std::string> TInPlaceFile::TakeNotices() {
    return std::move(FImpl->Notices);
}

void TInPlaceFile::SideBySide(const std::vector<TInPlaceFile*>& files, void (TInPlaceFile::*step)(),
                              std::vector<std::string>& errors) {
    errors.assign(files.size(), std::string());
    // fsync waits for a journal commit and a flush of the disk's cache, and the last close of a
    // replaced file frees its blocks: made at the same time, they share the waits.
    constexpr std::size_t kWorkers = 16;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next++) < files.size();) {
            try {
                (files[i]->*step)();
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t w = 1; w < std::min(files.size(), kWorkers); ++w) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer threads, the same work
        }
    }
    work();
    for (std::thread& worker : workers)
        worker.join();
}

void TInPlaceFile::Replace() {
    if (FImpl->Unneeded())
        return;
    if (FImpl->TempSlot < 0 || FImpl->TempFd >= 0)
        throw std::logic_error("Replace of a file not synced");
    struct stat now {};
    if (::stat(FImpl->Path.c_str(), &now) != 0 || !SameState(now, FImpl->Original))
        throw std::runtime_error("\"" + FImpl->Path +
                                 "\" changed while it was rewritten: not replaced, left as it is "
                                 "now");
    if (::rename(FImpl->TempPath.c_str(), FImpl->Path.c_str()) != 0)
        RaiseFileError("Cannot replace file", FImpl->Path, errno);
    ReleaseCleanup(FImpl->TempSlot);
    FImpl->ReleaseLock();
}

namespace {

bool SameRegularFile(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && S_ISREG(second.st_mode) &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

bool IsSameFile(const TFileSource& source, std::FILE* stream) {
    return source.FImpl->Fd >= 0 && SameRegularFile(source.FImpl->Fd, ::fileno(stream));
}

bool IsSameFile(std::FILE* a, std::FILE* b) {
    return SameRegularFile(::fileno(a), ::fileno(b));
}

void OccupyClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open takes the lowest free descriptor: this one, as those below are open.
        if (::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY) != fd)
            ::_exit(1);
    }
}

} // namespace vorn::platform
