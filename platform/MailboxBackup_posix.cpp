/*
 * Replaces an mbox's content in place and undoes such a replacement when a run ended in the middle
 * of it. OverwriteMailbox first puts a full copy and a record with page hashes on the disk, then
 * overwrites the file, then removes the record before the copy. The record thus marks an
 * unfinished overwrite: HasMailboxRecord looks for it, and RecoverMailbox checks the backup and
 * the file's pages against it before copying the old content back. Both sides share the file
 * names, the hash and its block sizes, so they must change together.
 */
#include "platform/MailboxBackup_posix.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "platform/FileStream.h"
#include "platform/SignalCleanup_posix.h"

namespace vorn::platform {

namespace {

// A multiple of kPage, so that pages line up from block to block in BlockHashes. The original's
// hash is chained in pieces of this size, so for a longer file the hash changes with it.
constexpr std::size_t kBlock = std::size_t{1} << 20;
// The record keeps a hash of every page of the new content, so that a file caught in the middle
// of its overwrite can be told from one another program changed: after a kill, a crash or a
// power loss each page holds its old or its new content, in whatever order they reached the
// disk.
constexpr std::size_t kPage = 4096;
// A record takes 17 bytes a page: this is enough for an mbox of 15 GiB.
constexpr off_t kLongestRecord = off_t{64} << 20;
// ParseRecord refuses a text that begins otherwise, so a changed layout needs a changed head, or
// records already on the disk could be misread.
constexpr const char* kRecordHead = "vorn mbox rewrite 1";

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// err is handed in rather than read from errno here, as some callers close or unlink files between
// the failure and the message.
[[noreturn]] void Raise(const std::string& what, const std::string& path, int err,
                        const std::string& after) {
    throw std::runtime_error(what + " " + Quoted(path) + ": " + std::strerror(err) + after);
}

// A fast 64-bit hash: for telling contents apart, not against forgery (a backup and its record
// are trusted only when this user owns them).
std::uint64_t Hash(std::uint64_t h, const char* data, std::size_t size) {
    // h is the seed: passing the last result back in chains blocks into one hash of the whole
    // content, as for the backup, while 0 gives each page a hash of its own.
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    // The size goes in because the last bytes are padded with zeros to a full word: without it "a"
    // and "a" with a zero byte after it would hash alike.
    h ^= static_cast<std::uint64_t>(size) * kMultiplier;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 31;
    }
    std::uint64_t last = 0;
    std::memcpy(&last, data + i, size - i);
    h = (h ^ last) * kMultiplier;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    return h ^ (h >> 32);
}

// size bytes at offset, or fewer at the end; -1 with errno on an error.
ssize_t ReadAt(int fd, char* buffer, std::size_t size, off_t offset) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, buffer + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

bool WriteAt(int fd, const char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// Copies size bytes from one file's offset to another's; false with errno on an error.
bool CopyRange(int from, off_t fromOffset, int to, off_t toOffset, std::uint64_t size,
               std::vector<char>& buffer) {
    buffer.resize(kBlock);
    for (std::uint64_t done = 0; done < size;) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size - done));
        const ssize_t n = ReadAt(from, buffer.data(), piece, fromOffset + static_cast<off_t>(done));
        if (n < 0)
            return false;
        if (static_cast<std::size_t>(n) != piece) {
            errno = EIO; // cut short meanwhile
            return false;
        }
        if (!WriteAt(to, buffer.data(), piece, toOffset + static_cast<off_t>(done)))
            return false;
        done += piece;
    }
    return true;
}

// Names the backup and the record after the device and inode, not the path, so that they are found
// again when the mbox is renamed or reached by another path: device 2049 and inode 131 give
// ".~vorn-2049-131".
std::string NameOf(const struct stat& file) {
    return ".~vorn-" + std::to_string(static_cast<unsigned long long>(file.st_dev)) + "-" +
           std::to_string(static_cast<unsigned long long>(file.st_ino));
}

// All 16 digits are written, leading zeros too, so that a page takes a fixed 17 bytes of the
// record with its space: 255 gives "00000000000000ff".
std::string Hex(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 15];
    return text;
}

// What recovery needs to judge a file: the original's length and chained hash tell whether the
// backup is whole, and NewBlocks holds one hash for each kPage bytes of the new content, the last
// over what remains.
struct TRecord {
    std::uint64_t OriginalLength = 0;
    std::uint64_t OriginalHash = 0;
    std::uint64_t NewLength = 0;
    std::vector<std::uint64_t> NewBlocks;
};

std::string RecordText(const TRecord& record) {
    std::string text = std::string(kRecordHead) + "\n";
    text += "original-length " + std::to_string(record.OriginalLength) + "\n";
    text += "original-hash " + Hex(record.OriginalHash) + "\n";
    text += "new-length " + std::to_string(record.NewLength) + "\n";
    text += "block-size " + std::to_string(kPage) + "\n";
    text += "new-blocks";
    for (const std::uint64_t block : record.NewBlocks)
        text += " " + Hex(block);
    return text + "\n";
}

bool ParseRecord(const std::string& text, TRecord& record) {
    std::istringstream in(text);
    std::string head;
    std::getline(in, head);
    if (head != kRecordHead)
        return false;
    std::string key;
    std::string hash;
    std::uint64_t block = 0;
    if (!(in >> key >> record.OriginalLength) || key != "original-length" || !(in >> key >> hash) ||
        key != "original-hash" || !(in >> key >> record.NewLength) || key != "new-length" ||
        !(in >> key >> block) || key != "block-size" || block != kPage || !(in >> key) ||
        key != "new-blocks")
        return false;
    record.OriginalHash = std::strtoull(hash.c_str(), nullptr, 16);
    while (in >> hash)
        record.NewBlocks.push_back(std::strtoull(hash.c_str(), nullptr, 16));
    // The number of hashes must fit the new length rounded up to pages: 5000 bytes need (5000 +
    // 4095) / 4096 = 2. This catches a record that lost hashes at its end, and keeps
    // RecoverMailbox's lookups by page within NewBlocks.
    return record.NewBlocks.size() == (record.NewLength + kPage - 1) / kPage;
}

// The hashes of fd's pages over its first length bytes; false with errno on an error.
bool BlockHashes(int fd, std::uint64_t length, std::vector<std::uint64_t>& hashes,
                 std::vector<char>& buffer) {
    buffer.resize(kBlock);
    for (std::uint64_t at = 0; at < length; at += kBlock) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, length - at));
        if (ReadAt(fd, buffer.data(), piece, static_cast<off_t>(at)) !=
            static_cast<ssize_t>(piece)) {
            if (errno == 0)
                errno = EIO;
            return false;
        }
        // Each page starts from seed 0, so that recovery can check it by itself. The last one
        // covers only what is left: of 5000 bytes the second hash takes 904.
        for (std::size_t page = 0; page < piece; page += kPage)
            hashes.push_back(Hash(0, buffer.data() + page, std::min(kPage, piece - page)));
    }
    return true;
}

// A file of ours in a backup folder: a regular file this user owns, that no one else may write.
bool IsOurs(int folder, const std::string& name, struct stat& st) {
    // A symbolic link is not followed and so fails as no regular file. 022 are the write bits of
    // group and others. st stays filled, as RecoverMailbox goes on to use its size.
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

// Writes a small file under a temporary name, synced, then renamed into place; its slot then
// follows the final name.
void WriteSynced(int folder, const std::string& name, int& slot, const std::string& text,
                 const std::string& shown) {
    std::string temporary;
    int temporarySlot = -1;
    const int fd = CreateTemporary(folder, temporary, temporarySlot);
    if (fd < 0)
        Raise("Cannot make the backup", shown, errno, "; left as it is");
    const bool written = WriteAt(fd, text.data(), text.size(), 0) && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!written) {
        ::unlinkat(folder, temporary.c_str(), 0);
        ReleaseCleanup(temporarySlot);
        Raise("Cannot make the backup", shown, err, "; left as it is");
    }
    // Held across the rename, so that no signal comes while the file already has its final name
    // but the cleanup still knows the temporary one.
    TSignalsHeld held;
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        const int renameErr = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
        ReleaseCleanup(temporarySlot);
        Raise("Cannot make the backup", shown, renameErr, "; left as it is");
    }
    ReleaseCleanup(temporarySlot);
    slot = RegisterCleanup(folder, name);
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The backup folder of a folder this user may not write, when it is there (or made).
TBackupFolder StateFolder(bool create) {
    // create decides how a failure is met: when a backup is to be made it throws, while a mere
    // lookup gets the state back without an open folder, and BackupFolders leaves it out.
    TBackupFolder state;
    std::string base;
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            if (create)
                throw std::runtime_error("Cannot make a backup: neither XDG_STATE_HOME nor HOME "
                                         "names a folder; left as it is");
            return state;
        }
        base = std::string(home) + "/.local/state";
    }
    state.Path = base + "/vorn";
    if (create) {
        // Each missing folder on the way, private, as the XDG rules make them.
        for (std::size_t slash = 1; slash != std::string::npos;) {
            // Cuts the path at one slash after another: "/h/.local/state/vorn" gives "/h",
            // "/h/.local", "/h/.local/state" and, when no slash is left, the whole path.
            slash = state.Path.find('/', slash + 1);
            const std::string part = state.Path.substr(0, slash);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                Raise("Cannot make the backup folder", part, errno, "; left as it is");
        }
    }
    state.Fd = ::open(state.Path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (state.Fd < 0) {
        if (create)
            Raise("Cannot open the backup folder", state.Path, errno, "; left as it is");
        return state;
    }
    struct stat st {};
    // Checked through the open descriptor, so that the answer is about the very folder the backups
    // then go to, whatever the path names later.
    if (::fstat(state.Fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
        ::close(state.Fd);
        state.Fd = -1;
        if (create)
            throw std::runtime_error("Cannot keep a backup in " + Quoted(state.Path) +
                                     ": it is not this user's own private folder; left as it is");
    }
    return state;
}

// AT_EACCESS asks for the effective user, whose rights the later file calls go by; without it the
// real user's would count.
bool FolderWritable(int folder) {
    return ::faccessat(folder, ".", W_OK, AT_EACCESS) == 0;
}

// Both backup folders that may hold a record, as far as they are there.
std::vector<TBackupFolder> BackupFolders(int folder, const std::string& folderPath) {
    std::vector<TBackupFolder> folders;
    folders.push_back({folder, folderPath}); // not owned
    TBackupFolder state = StateFolder(false);
    if (state.Fd >= 0)
        folders.push_back(state);
    return folders;
}

// Starts at 1, as BackupFolders puts the caller's own descriptor first and that one must stay
// open.
void CloseOwned(std::vector<TBackupFolder>& folders) {
    for (std::size_t i = 1; i < folders.size(); ++i)
        ::close(folders[i].Fd);
}

bool AllZero(const char* data, std::size_t size) {
    return std::all_of(data, data + size, [](char c) { return c == 0; });
}

} // namespace

// Picks the mbox's own folder when it can be written, else the user's state folder. The descriptor
// is duplicated, so that the caller owns the result in both cases and can close it without losing
// folder.
TBackupFolder OpenBackupFolder(int folder, const std::string& folderPath, bool create) {
    if (FolderWritable(folder)) {
        TBackupFolder beside;
        beside.Fd = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
        if (beside.Fd < 0)
            Raise("Cannot open the folder of", folderPath, errno, "; left as it is");
        beside.Path = folderPath;
        return beside;
    }
    return StateFolder(create);
}

// original must be fd's state from before any change: its device and inode name the backup, and
// its size is what gets saved and put back. replacement holds the new content from offset 0. On a
// failure this throws, and the end of the message tells the state the file was left in.
void OverwriteMailbox(int fd, const struct stat& original, int replacement, std::uint64_t newLength,
                      const TBackupFolder& backups, const std::string& path) {
    const std::string name = NameOf(original);
    const std::string backupName = name + ".backup";
    const std::string recordName = name + ".record";
    const std::string shown = Joined(backups.Path, backupName);
    const auto originalLength = static_cast<std::uint64_t>(original.st_size);
    std::vector<char> buffer;

    // The backup, whole and on the disk, with its record.
    TRecord record;
    record.OriginalLength = originalLength;
    record.NewLength = newLength;
    std::string temporary;
    int temporarySlot = -1;
    const int backup = CreateTemporary(backups.Fd, temporary, temporarySlot);
    if (backup < 0)
        Raise("Cannot make the backup", shown, errno, "; left as it is");
    int backupSlot = -1;
    int recordSlot = -1;
    // Undoes the preparations. recordSlot and backupSlot stay -1 until their files have their
    // final names, so files under those names are removed only once this run has put them there.
    // The record goes before the backup, as it does after a finished overwrite.
    const auto drop = [&] {
        ::close(backup);
        if (temporarySlot >= 0)
            ::unlinkat(backups.Fd, temporary.c_str(), 0);
        if (recordSlot >= 0)
            ::unlinkat(backups.Fd, recordName.c_str(), 0);
        if (backupSlot >= 0)
            ::unlinkat(backups.Fd, backupName.c_str(), 0);
        ReleaseCleanup(temporarySlot);
        ReleaseCleanup(recordSlot);
        ReleaseCleanup(backupSlot);
    };
    try {
        buffer.resize(kBlock);
        std::uint64_t hash = 0;
        for (std::uint64_t at = 0; at < originalLength; at += kBlock) {
            const auto piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, originalLength - at));
            const ssize_t n = ReadAt(fd, buffer.data(), piece, static_cast<off_t>(at));
            if (n != static_cast<ssize_t>(piece))
                Raise("Cannot read file", path, n < 0 ? errno : EIO, "; left as it is");
            if (!WriteAt(backup, buffer.data(), piece, static_cast<off_t>(at)))
                Raise("Cannot make the backup", shown, errno, "; left as it is");
            hash = Hash(hash, buffer.data(), piece);
        }
        record.OriginalHash = hash;
        if (::fsync(backup) != 0)
            Raise("Cannot make the backup", shown, errno, "; left as it is");
        if (!BlockHashes(replacement, newLength, record.NewBlocks, buffer))
            Raise("Cannot read the rewrite of", path, errno, "; left as it is");
        {
            TSignalsHeld held;
            if (::renameat(backups.Fd, temporary.c_str(), backups.Fd, backupName.c_str()) != 0)
                Raise("Cannot make the backup", shown, errno, "; left as it is");
            ReleaseCleanup(temporarySlot);
            backupSlot = RegisterCleanup(backups.Fd, backupName);
        }
        // Written only when the backup is whole, synced and under its final name, since recovery
        // refuses to go on when it finds a record without a matching backup.
        WriteSynced(backups.Fd, recordName, recordSlot, RecordText(record),
                    Joined(backups.Path, recordName));
        // Syncs the folder, so that both names are on the disk before the mbox changes. EINVAL and
        // EBADF are let pass, for file systems that cannot sync a folder.
        if (::fsync(backups.Fd) != 0 && errno != EINVAL && errno != EBADF)
            Raise("Cannot make the backup", shown, errno, "; left as it is");
    } catch (...) {
        drop();
        throw;
    }

    // From here until the file is whole again no signal ends the process.
    TSignalsHeld held;
    // Reserved first: a full disk or a file size limit stops the run before any byte changed.
    const int reserved =
        newLength > 0 ? ::posix_fallocate(fd, 0, static_cast<off_t>(newLength)) : 0;
    // posix_fallocate returns its error instead of setting errno. It may have grown the file
    // before it failed, so the old size is put back first.
    if (reserved != 0) {
        struct stat now {};
        if (::fstat(fd, &now) == 0 && now.st_size != original.st_size)
            static_cast<void>(::ftruncate(fd, original.st_size));
        drop();
        Raise("Cannot write file", path, reserved, "; left as it is");
    }
    // Going from 10000 to 12000 bytes, the reservation has already grown the file with zeros,
    // which the copy fills. Going from 10000 to 3000, the copy leaves 7000 old bytes behind, which
    // ftruncate cuts off. The sync must succeed before the backup may go.
    const bool written = CopyRange(replacement, 0, fd, 0, newLength, buffer) &&
                         ::ftruncate(fd, static_cast<off_t>(newLength)) == 0 && ::fsync(fd) == 0;
    if (!written) {
        // Taken before the restore, whose calls can set errno themselves.
        const int err = errno;
        // Put back at once from the backup, which nobody else has changed: the locks are ours.
        const bool restored = CopyRange(backup, 0, fd, 0, originalLength, buffer) &&
                              ::ftruncate(fd, original.st_size) == 0 && ::fsync(fd) == 0;
        if (restored) {
            drop();
            Raise("Cannot write file", path, err, "; put back as it was");
        }
        ::close(backup);
        // Kept for the next run, which restores from it.
        ReleaseCleanup(recordSlot);
        ReleaseCleanup(backupSlot);
        Raise("Cannot write file", path, err,
              "; it is damaged, and its backup " + Quoted(shown) +
                  " is kept: the next vorn -i on the file restores it");
    }
    // Done: the record goes first, so that a backup alone means no overwrite began.
    ::close(backup);
    ::unlinkat(backups.Fd, recordName.c_str(), 0);
    ::unlinkat(backups.Fd, backupName.c_str(), 0);
    ReleaseCleanup(recordSlot);
    ReleaseCleanup(backupSlot);
    static_cast<void>(::fsync(backups.Fd));
}

// Looks for the name and reads nothing, so a damaged record counts too. A backup alone does not,
// as it comes from a run that ended before the mbox changed.
bool HasMailboxRecord(int folder, const std::string& folderPath, const struct stat& file) {
    std::vector<TBackupFolder> folders = BackupFolders(folder, folderPath);
    bool found = false;
    struct stat st {};
    // Anyone's: a rewrite by another user that did not finish must not be rewritten over either.
    for (const TBackupFolder& backups : folders)
        found = found || ::fstatat(backups.Fd, (NameOf(file) + ".record").c_str(), &st,
                                   AT_SYMLINK_NOFOLLOW) == 0;
    CloseOwned(folders);
    return found;
}

// Returns false when there is no record, and true after a restore, with a line for the user added
// to notices. The steps build on each other: find the record, check the backup against it, check
// the file's pages, set aside what was appended, copy back. A mismatch throws before the file is
// written to, so fd must be open for both reading and writing.
bool RecoverMailbox(int fd, int folder, const std::string& folderPath, const std::string& path,
                    std::vector<std::string>& notices) {
    struct stat file {};
    if (::fstat(fd, &file) != 0)
        Raise("Cannot read file", path, errno, "; left as it is");
    const std::string name = NameOf(file);
    const std::string backupName = name + ".backup";
    const std::string recordName = name + ".record";
    std::vector<TBackupFolder> folders = BackupFolders(folder, folderPath);
    struct TCloser {
        std::vector<TBackupFolder>& Folders;
        ~TCloser() { CloseOwned(Folders); }
    } closer{folders};
    // Will point into folders, which must therefore not change its size any more.
    const TBackupFolder* at = nullptr;
    struct stat recordState {};
    struct stat backupState {};
    for (const TBackupFolder& backups : folders) {
        if (IsOurs(backups.Fd, recordName, recordState)) {
            at = &backups;
            break;
        }
        // Another user's (root's, say) rewrite that did not finish: that user's to undo.
        if (::fstatat(backups.Fd, recordName.c_str(), &recordState, AT_SYMLINK_NOFOLLOW) == 0)
            throw std::runtime_error(
                Quoted(path) + " was being rewritten by another user, and its backup " +
                Quoted(Joined(backups.Path, backupName)) +
                " is that user's: left as it is, until that user's next vorn -i on it restores "
                "it");
        // A backup without its record: the run ended before any byte of the mbox changed.
        if (IsOurs(backups.Fd, backupName, backupState))
            ::unlinkat(backups.Fd, backupName.c_str(), 0);
    }
    if (!at)
        return false;
    const std::string shownBackup = Joined(at->Path, backupName);
    const std::string shownRecord = Joined(at->Path, recordName);
    const std::string refused = "; left as it is, with " + Quoted(shownBackup) + " and " +
                                Quoted(shownRecord) + ": compare them by hand";

    TRecord record;
    std::string text;
    // A record that is too long, cannot be opened or gives fewer bytes than its size leaves text
    // empty. ParseRecord refuses that, so these cases end in the same message as a garbled record.
    if (recordState.st_size <= kLongestRecord) {
        text.resize(static_cast<std::size_t>(recordState.st_size));
        const int recordFd =
            ::openat(at->Fd, recordName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (recordFd < 0 ||
            ReadAt(recordFd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
            text.clear();
        if (recordFd >= 0)
            ::close(recordFd);
    }
    if (!ParseRecord(text, record))
        throw std::runtime_error(Quoted(path) + " was being rewritten, and its record " +
                                 Quoted(shownRecord) + " cannot be read" + refused);
    const int backup = ::openat(at->Fd, backupName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (backup < 0 || !IsOurs(at->Fd, backupName, backupState) ||
        static_cast<std::uint64_t>(backupState.st_size) != record.OriginalLength) {
        if (backup >= 0)
            ::close(backup);
        throw std::runtime_error(Quoted(path) + " was being rewritten, and its backup " +
                                 Quoted(shownBackup) + " is missing or incomplete" + refused);
    }
    struct TFdCloser {
        int Fd;
        ~TFdCloser() { ::close(Fd); }
    } backupCloser{backup};

    const std::uint64_t originalLength = record.OriginalLength;
    const std::uint64_t newLength = record.NewLength;
    const auto size = static_cast<std::uint64_t>(file.st_size);
    std::vector<char> ours(kBlock);
    std::vector<char> saved(kBlock);
    // Rebuilt as OverwriteMailbox made it, from seed 0 and in the same blocks. For an empty
    // original no block is read, and the hash is 0 on both sides.
    std::uint64_t backupHash = 0;
    for (std::uint64_t a = 0; a < originalLength; a += kBlock) {
        const auto piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, originalLength - a));
        if (ReadAt(backup, saved.data(), piece, static_cast<off_t>(a)) !=
            static_cast<ssize_t>(piece))
            Raise("Cannot read the backup", shownBackup, errno ? errno : EIO, refused);
        backupHash = Hash(backupHash, saved.data(), piece);
    }
    if (backupHash != record.OriginalHash)
        throw std::runtime_error(Quoted(path) + " was being rewritten, and its backup " +
                                 Quoted(shownBackup) + " does not match its record" + refused);

    // Each page of the file must hold its new content (told by its hash) or its old one (the
    // backup's, and zeros where the space was reserved); anything else is another program's.
    const std::uint64_t reach = std::max(originalLength, newLength);
    const auto readBlock = [&](int from, std::vector<char>& into, std::uint64_t begin,
                               std::uint64_t end) {
        const auto piece = static_cast<std::size_t>(end - begin);
        const ssize_t n = ReadAt(from, into.data(), piece, static_cast<off_t>(begin));
        if (n != static_cast<ssize_t>(piece))
            Raise("Cannot read file", path, n < 0 ? errno : EIO, refused);
    };
    // Whether the file's bytes in [begin, end) are the old form.
    const auto isOld = [&](std::uint64_t begin, std::uint64_t end) {
        readBlock(fd, ours, begin, end);
        // With 10000 old and 12000 new bytes, the page from 8192 ends at 12000. oldEnd is then
        // 10000, so 1808 bytes must equal the backup's and the 2000 after them must be zero. For a
        // page wholly past the old content oldEnd is begin, and all of it must be zero.
        const std::uint64_t oldEnd = std::min(end, std::max(begin, originalLength));
        if (oldEnd > begin) {
            readBlock(backup, saved, begin, oldEnd);
            if (std::memcmp(ours.data(), saved.data(), static_cast<std::size_t>(oldEnd - begin)))
                return false;
        }
        return AllZero(ours.data() + (oldEnd - begin), static_cast<std::size_t>(end - oldEnd));
    };
    // Whether the page at begin (up to end) is the new form.
    const auto isNew = [&](std::uint64_t begin, std::uint64_t end) {
        // With 10000 old and 5000 new bytes, the page from 4096 is split at 5000: its first 904
        // bytes go by the second hash, and the 3192 after them must be the old ones.
        const std::uint64_t newEnd = std::min(end, newLength);
        if (newEnd <= begin)
            return isOld(begin, end); // past the new content: the old bytes, not yet cut
        readBlock(fd, ours, begin, newEnd);
        if (Hash(0, ours.data(), static_cast<std::size_t>(newEnd - begin)) !=
            record.NewBlocks[static_cast<std::size_t>(begin / kPage)])
            return false;
        return newEnd == end || isOld(newEnd, end);
    };
    // A file whose new bytes are all in place is taken back as well, since its record is still
    // there. complete only decides how the end of the rewrite's own bytes, and so the start of the
    // appended ones, is found.
    bool complete = size >= newLength;
    for (std::uint64_t a = 0; complete && a < newLength; a += kPage)
        complete = isNew(a, std::min(a + kPage, newLength));
    std::uint64_t tail;
    if (complete) {
        // Cut to the new length or not yet: the old bytes after it tell.
        tail = newLength;
        if (newLength < originalLength && size >= originalLength &&
            isOld(newLength, originalLength))
            tail = originalLength;
    } else {
        bool told = size >= reach;
        for (std::uint64_t a = 0; told && a < reach; a += kPage) {
            const std::uint64_t b = std::min(a + kPage, reach);
            told = isNew(a, b) || isOld(a, b);
        }
        if (!told)
            throw std::runtime_error(Quoted(path) + " matches neither its backup " +
                                     Quoted(shownBackup) + " nor the rewrite recorded in " +
                                     Quoted(shownRecord) + refused);
        tail = reach;
    }

    // What others appended after the rewrite's reach is kept after the restored content.
    TScratchFile appended;
    // Set aside first, as the old content may cover their place: with 10000 old and 3000 new bytes
    // and a size of 3200 after the cut, the 200 bytes from 3000 move to 10000, and the file ends
    // at 10200.
    const std::uint64_t appendedLength = size - tail;
    for (std::uint64_t a = tail; a < size; a += kBlock) {
        const std::uint64_t b = std::min(a + kBlock, size);
        readBlock(fd, ours, a, b);
        appended.Write(ours.data(), static_cast<std::size_t>(b - a));
    }
    {
        TSignalsHeld held;
        std::vector<char> buffer;
        appended.Rewind();
        bool restored = CopyRange(backup, 0, fd, 0, originalLength, buffer);
        // A read of 0 bytes means that the scratch file gave back less than was put in. It counts
        // as a failure, or the loop would not end.
        for (std::uint64_t a = 0; restored && a < appendedLength;) {
            const std::size_t n = appended.Read(ours.data(), ours.size());
            restored = n > 0 && WriteAt(fd, ours.data(), n, static_cast<off_t>(originalLength + a));
            a += n;
        }
        // The file can be longer than the result: 10000 old and 12000 new bytes with 500 appended
        // make 12500, to be cut to 10500. The sync comes before the backup is unlinked.
        restored = restored &&
                   ::ftruncate(fd, static_cast<off_t>(originalLength + appendedLength)) == 0 &&
                   ::fsync(fd) == 0;
        if (!restored)
            Raise("Cannot restore file", path, errno ? errno : EIO,
                  " from its backup " + Quoted(shownBackup) + "; the backup is kept");
        ::unlinkat(at->Fd, recordName.c_str(), 0);
        ::unlinkat(at->Fd, backupName.c_str(), 0);
        static_cast<void>(::fsync(at->Fd));
    }
    std::string notice = "restored from its backup " + Quoted(shownBackup) +
                         ", left by a rewrite that did not finish";
    if (appendedLength > 0)
        notice += ", with the " + std::to_string(appendedLength) + " bytes added after it";
    notices.push_back(notice);
    return true;
}

} // namespace vorn::platform
