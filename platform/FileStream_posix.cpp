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
#include <optional>
#include <stdio.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/Mailbox.h"
#include "platform/MailboxBackup_posix.h"
#include "platform/MailboxLock_posix.h"
#include "platform/SignalCleanup_posix.h"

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

bool StartsAsMbox(int fd) {
    // A separator line is short; the first line decides.
    char head[4096];
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    if (n <= 0)
        return false;
    std::string_view line(head, static_cast<std::size_t>(n));
    const std::size_t end = line.find('\n');
    if (end == std::string_view::npos)
        return false;
    return IsMboxSeparator(line.substr(0, end + 1));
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
    std::string FolderPath;
    std::string Name; // the file's name in Folder
    // The folder, opened once: every name below is taken relative to it, so that a folder
    // renamed or replaced by a link meanwhile changes nothing.
    int Folder = -1;
    int SourceFd = -1;
    struct stat Original {};
    TFdSource Source{SourceFd, Path};
    // An mbox: rewritten over itself, under its locks, from a new content kept in WorkFolder.
    bool Mailbox = false;
    std::unique_ptr<TMailboxLock> Lock;
    TBackupFolder Backups;
    int TempFd = -1;
    int TempFolder = -1;
    std::string TempName;
    int TempSlot = -1;
    bool Begun = false;
    off_t Written = 0;
    off_t Flushed = 0;
    // A Maildir file whose name carries its sizes gets the new ones: line ends that are a lone
    // LF count twice in the size with CR LF.
    bool SizedName = false;
    std::uint64_t LoneLineFeeds = 0;
    char LastByte = 0;
    // How much of the result, from its start, repeats the original byte for byte: nothing is
    // made before the first byte that differs.
    off_t Repeated = 0;
    std::vector<char> Compared;
    bool Finished = false;
    std::vector<std::string> Notices;

    ~TImpl() {
        if (TempFd >= 0)
            ::close(TempFd);
        if (TempSlot >= 0) {
            ::unlinkat(TempFolder, TempName.c_str(), 0);
            ReleaseCleanup(TempSlot);
        }
        Lock.reset();
        if (SourceFd >= 0)
            ::close(SourceFd);
        if (Backups.Fd >= 0)
            ::close(Backups.Fd);
        if (Folder >= 0)
            ::close(Folder);
    }

    void OpenFolder() {
        const std::size_t slash = Path.rfind('/');
        FolderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : Path.substr(0, slash);
        Name = slash == std::string::npos ? Path : Path.substr(slash + 1);
        Folder = ::open(FolderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder that may be searched but not listed can still be worked in.
        if (Folder < 0 && errno == EACCES)
            Folder = ::open(FolderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (Folder < 0)
            RaiseFileError("Cannot open file", Path, errno);
        if (Name.empty() || Name == "." || Name == "..")
            RaiseNotRegular(Path, S_IFDIR);
    }

    // The file as it is under its name: only a regular file is opened, never a FIFO or a
    // device, where opening alone can block or act.
    void Open() {
        OpenFolder();
        for (int attempt = 0;; ++attempt) {
            struct stat named {};
            if (::fstatat(Folder, Name.c_str(), &named, 0) != 0)
                RaiseFileError("Cannot open file", Path, errno);
            if (!S_ISREG(named.st_mode))
                RaiseNotRegular(Path, named.st_mode);
            SourceFd = ::openat(Folder, Name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (SourceFd < 0)
                RaiseFileError("Cannot open file", Path, errno);
            if (::fstat(SourceFd, &Original) != 0)
                RaiseFileError("Cannot open file", Path, errno);
            if (!S_ISREG(Original.st_mode))
                RaiseNotRegular(Path, Original.st_mode);
            // Reads wait for data again, on a file system that would honour O_NONBLOCK.
            static_cast<void>(::fcntl(SourceFd, F_SETFL, 0));
            if (!StartsAsMbox(SourceFd) && !HasMailboxRecord(Folder, FolderPath, Original)) {
                SizedName = IsMaildirFolder() && MaildirNameWithSizes(Name, 0, 0).has_value();
                return;
            }
            struct stat link {};
            if (::fstatat(Folder, Name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(link.st_mode))
                throw std::runtime_error("Cannot rewrite \"" + Path +
                                         "\" in place: it is a symbolic link to an mbox, which is "
                                         "rewritten where it lies; name the mbox itself");
            // An mbox is written over itself, under its locks.
            ::close(SourceFd);
            SourceFd = ::openat(Folder, Name.c_str(),
                                O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (SourceFd < 0)
                RaiseFileError("Cannot open file for writing", Path, errno);
            static_cast<void>(::fcntl(SourceFd, F_SETFL, 0));
            Lock = std::make_unique<TMailboxLock>(Folder, Name, SourceFd, Path, Notices);
            // A delivery may have put another file under the name before the locks were ours.
            struct stat now {};
            if (::fstat(SourceFd, &Original) != 0)
                RaiseFileError("Cannot open file", Path, errno);
            if (::fstatat(Folder, Name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                now.st_dev != Original.st_dev || now.st_ino != Original.st_ino) {
                Lock.reset();
                ::close(SourceFd);
                SourceFd = -1;
                if (attempt < 3)
                    continue;
                throw std::runtime_error("\"" + Path +
                                         "\" is being replaced by another "
                                         "program; left as it is");
            }
            if (RecoverMailbox(SourceFd, Folder, FolderPath, Path, Notices) &&
                ::fstat(SourceFd, &Original) != 0)
                RaiseFileError("Cannot open file", Path, errno);
            Mailbox = true;
            return;
        }
    }

    bool IsMaildirFolder() const {
        std::string folder = FolderPath;
        if (folder == ".") {
            char here[4096];
            if (!::getcwd(here, sizeof here))
                return false;
            folder = here;
        }
        const std::string last = folder.substr(folder.rfind('/') + 1);
        return last == "cur" || last == "new";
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
    bool Unneeded() const { return Finished && !Begun; }

    void Count(const char* data, std::size_t size) {
        if (!SizedName || size == 0)
            return;
        for (std::size_t i = 0; i < size; ++i)
            if (data[i] == '\n' && (i == 0 ? LastByte : data[i - 1]) != '\r')
                ++LoneLineFeeds;
        LastByte = data[size - 1];
    }

    void Put(const char* data, std::size_t size) {
        Count(data, size);
        WriteBehind(TempFd, data, size, Written, Flushed, Path);
    }

    void Begin() {
        if (Mailbox && Backups.Fd < 0)
            Backups = OpenBackupFolder(Folder, FolderPath, true);
        // An mbox's new content waits beside its backup; another file's replacement is made
        // beside it, to take its place.
        TempFolder = Mailbox ? Backups.Fd : Folder;
        TempFd = CreateTemporary(TempFolder, TempName, TempSlot);
        if (TempFd < 0)
            RaiseFileError(Mailbox ? "Cannot create file" : "Cannot create the new file beside",
                           Path, errno);
        Begun = true;
        if (Mailbox) {
            // Only read back from its descriptor: without a name it cannot be left behind.
            TSignalsHeld held;
            ::unlinkat(TempFolder, TempName.c_str(), 0);
            ReleaseCleanup(TempSlot);
        } else {
            CarryMetadata(SourceFd, TempFd, Original, Path);
        }
        // The part of the result that repeated the original comes from the original.
        std::vector<char> buffer(Repeated > 0 ? std::size_t{1} << 16 : 0);
        for (off_t at = 0; at < Repeated;) {
            const auto piece =
                static_cast<std::size_t>(std::min<off_t>(Repeated - at, off_t{1} << 16));
            const ssize_t n = ::pread(SourceFd, buffer.data(), piece, at);
            if (n <= 0)
                RaiseFileError("Cannot read file", Path, n < 0 ? errno : EIO);
            Put(buffer.data(), static_cast<std::size_t>(n));
            at += n;
        }
    }

    void ReplaceByRename() {
        struct stat now {};
        if (::fstatat(Folder, Name.c_str(), &now, 0) != 0 || !SameState(now, Original))
            throw std::runtime_error("\"" + Path +
                                     "\" changed while it was rewritten: not replaced, left as it "
                                     "is now");
        std::optional<std::string> sized;
        if (SizedName)
            sized = MaildirNameWithSizes(Name, static_cast<std::uint64_t>(Written),
                                         static_cast<std::uint64_t>(Written) + LoneLineFeeds);
        if (!sized || *sized == Name) {
            if (::renameat(Folder, TempName.c_str(), Folder, Name.c_str()) != 0)
                RaiseFileError("Cannot replace file", Path, errno);
            ReleaseCleanup(TempSlot);
            return;
        }
        // The new sizes in the new name: the replacement takes it, never another file's, and
        // then the old name goes, if it still names the original.
        if (::renameat2(Folder, TempName.c_str(), Folder, sized->c_str(), RENAME_NOREPLACE) != 0) {
            if (errno != EINVAL && errno != ENOSYS)
                RaiseFileError(("Cannot rename the result to \"" + *sized + "\":").c_str(), Path,
                               errno);
            if (::linkat(Folder, TempName.c_str(), Folder, sized->c_str(), 0) != 0)
                RaiseFileError(("Cannot rename the result to \"" + *sized + "\":").c_str(), Path,
                               errno);
            ::unlinkat(Folder, TempName.c_str(), 0);
        }
        ReleaseCleanup(TempSlot);
        if (::fstatat(Folder, Name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            now.st_dev == Original.st_dev && now.st_ino == Original.st_ino)
            ::unlinkat(Folder, Name.c_str(), 0);
        Notices.push_back("renamed to \"" + *sized + "\", with its new sizes");
    }

    void ReplaceInPlace() {
        struct stat now {};
        struct stat named {};
        if (::fstat(SourceFd, &now) != 0 || !SameState(now, Original) ||
            ::fstatat(Folder, Name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_dev != Original.st_dev || named.st_ino != Original.st_ino)
            throw std::runtime_error("\"" + Path +
                                     "\" changed while it was rewritten: not rewritten, left as it "
                                     "is now");
        Lock->Confirm();
        OverwriteMailbox(SourceFd, Original, TempFd, static_cast<std::uint64_t>(Written), Backups,
                         Path);
        ::close(TempFd);
        TempFd = -1;
        Lock.reset();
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
    FImpl->Put(data, size);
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
    // An mbox's new content is only copied from: the mbox itself is synced once overwritten.
    if (FImpl->Mailbox)
        return;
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
    // Locks first: an fcntl lock goes with the descriptor anyway.
    FImpl->Lock.reset();
    if (FImpl->SourceFd >= 0)
        ::close(FImpl->SourceFd);
    FImpl->SourceFd = -1;
}

bool TInPlaceFile::IsSameFileAs(const TInPlaceFile& other) const {
    return FImpl->Original.st_dev == other.FImpl->Original.st_dev &&
           FImpl->Original.st_ino == other.FImpl->Original.st_ino;
}

bool TInPlaceFile::IsMailbox() const {
    return FImpl->Mailbox;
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
    {
        // The workers take none of the signals that clean up: the handler runs where no file
        // is half made.
        TSignalsHeld held;
        for (std::size_t w = 1; w < std::min(files.size(), kWorkers); ++w) {
            try {
                workers.emplace_back(work);
            } catch (const std::system_error&) {
                break; // fewer threads, the same work
            }
        }
    }
    work();
    for (std::thread& worker : workers)
        worker.join();
}

void TInPlaceFile::Replace() {
    if (FImpl->Unneeded())
        return;
    if (!FImpl->Begun || (!FImpl->Mailbox && FImpl->TempFd >= 0))
        throw std::logic_error("Replace of a file not synced");
    if (FImpl->Mailbox)
        FImpl->ReplaceInPlace();
    else
        FImpl->ReplaceByRename();
}

namespace {

// b first: when it is no regular file (a terminal, a pipe), as it mostly is, a is not looked at.
bool SameRegularFile(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::fstat(b, &second) == 0 && S_ISREG(second.st_mode) && ::fstat(a, &first) == 0 &&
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
