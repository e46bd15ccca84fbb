/*
 * Takes a dotlock, then an fcntl lock, then where it applies an flock lock on an open mbox, and
 * lets them go in the reverse order. The constructor drives TryOnce in a loop: a non-empty answer
 * says who holds a lock and leads to ReleaseAll, a pause and another round, while an exception
 * ends the attempt. Once all are held, the dotlock is handed to a process-wide keeper, whose
 * thread touches it under one mutex until ReleaseAll takes it back. Confirm is meant to be called
 * just before the mbox is changed. Signals are held back around each making or removing of the
 * dotlock, so that the file and its cleanup registration stay in step.
 */
#include "platform/MailboxLock_posix.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/SignalCleanup_posix.h"

namespace vorn::platform {

namespace {

// How long the locks are tried for, and the pauses between tries (doubled each time).
constexpr auto kLockTimeLimit = std::chrono::seconds(10);
// With doubling, the upper bounds of the pauses run 20, 40, 80, 160, 320 and then 500 ms.
constexpr auto kFirstPause = std::chrono::milliseconds(20);
constexpr auto kLongestPause = std::chrono::milliseconds(500);
// A dotlock unchanged for longer than this is stale, as mail readers judge it.
constexpr std::time_t kStaleSeconds = 300;
// Our dotlock is touched when it is older than this, and looked at this often: well within the
// 5 minutes after which others take it for stale.
constexpr std::time_t kTouchSeconds = 30;
// This also bounds how far past kTouchSeconds a touch normally slips: about one second.
constexpr auto kLookInterval = std::chrono::seconds(1);

// The helper's answers (liblockfile's lockfile_create).
constexpr int kHelperHeld = 4;
// Ends the attempt at once, unlike kHelperHeld, which leads to another try.
constexpr int kHelperRefused = 2;

// Network file systems, where flock is fcntl again.
constexpr long kNfsMagic = 0x6969;
constexpr long kSmbMagic = 0x517B;
// The literal does not fit a signed 32-bit int; the cast gives it the type that
// IsNetworkFileSystem converts f_type to, so both sides compare alike.
constexpr long kCifsMagic = static_cast<long>(0xFF534D42);
constexpr long kSmb2Magic = static_cast<long>(0xFE534D42);

// The name up to its first dot: "mail.example.org" gives "mail", and a name without a dot stays
// whole. The same form is written into our dotlock and compared in JudgeLock, so changing it here
// changes which locks count as local.
std::string ShortHostName() {
    char host[256] = {};
    // One byte less than the buffer is offered, so the zero fill leaves a terminator even when the
    // name is cut.
    if (::gethostname(host, sizeof host - 1) != 0)
        return "localhost";
    std::string name(host);
    return name.substr(0, name.find('.'));
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Pid 0 means that no process id could be read; an empty Host means that the lock names none.
struct TLockContent {
    long Pid = 0;
    std::string Host;
};

// Reads "4242 mail\n" as Pid 4242 and Host "mail", and "4242\n" as Pid 4242 with no host. Text
// that does not begin with digits, after blanks, gives the defaults.
TLockContent ParseLock(const std::string& text) {
    TLockContent content;
    std::size_t at = text.find_first_not_of(" \t");
    std::size_t end = at;
    // At most ten digits are taken, which keeps the number within a 64-bit long for stol. For
    // blank text both positions are npos and the loop does not start.
    while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at < 10)
        ++end;
    if (at == std::string::npos || end == at)
        return content;
    content.Pid = std::stol(text.substr(at, end - at));
    const std::size_t host = text.find_first_not_of(" \t", end);
    if (host != std::string::npos && text[host] != '\n') {
        const std::size_t hostEnd = text.find_first_of(" \t\r\n", host);
        // Without a closing blank or line end, npos is passed on as the length and the rest of the
        // text is the host.
        content.Host = text.substr(host, hostEnd == std::string::npos ? hostEnd : hostEnd - host);
    }
    return content;
}

// Returns at most 256 bytes from a single read, and an empty string on failure. ParseLock then
// finds no process id, and JudgeLock falls back on the lock's age.
std::string ReadSmall(int folder, const std::string& name) {
    // The name lies in a folder others may write: a symbolic link is refused, and O_NONBLOCK keeps
    // a FIFO of that name from blocking the open.
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// What is known of a held lock we may take over.
struct TStale {
    bool Stale = false;
    std::string Why;
    // The lock's state when it was judged, which TakeDotLock compares again before it removes the
    // file.
    struct stat Seen {};
};

// Decides by process id when the lock names this host or none, else by age. A lock of another host
// can't be checked by process id, since the same number here would be some unrelated process.
TStale JudgeLock(int folder, const std::string& lockName, const std::string& host) {
    TStale judged;
    // The lock has vanished or can't be examined: not stale, so the caller reports it as held and
    // the constructor tries again later.
    if (::fstatat(folder, lockName.c_str(), &judged.Seen, AT_SYMLINK_NOFOLLOW) != 0)
        return judged;
    const TLockContent content = ParseLock(ReadSmall(folder, lockName));
    if (content.Pid > 0 && (content.Host.empty() || content.Host == host)) {
        // Our own process id in a lock we do not hold: left by an earlier process of that id.
        const bool gone = content.Pid == static_cast<long>(::getpid()) ||
                          (::kill(static_cast<pid_t>(content.Pid), 0) != 0 && errno == ESRCH);
        if (gone) {
            judged.Stale = true;
            judged.Why = "process " + std::to_string(content.Pid) + " is gone";
            return judged;
        }
        // The process still runs, or kill failed for another reason such as missing permission:
        // the lock stands however old it is.
        return judged;
    }
    // Strictly more: at exactly 300 seconds the lock still stands.
    if (std::time(nullptr) - judged.Seen.st_mtime > kStaleSeconds) {
        judged.Stale = true;
        judged.Why = "unchanged for more than 5 minutes";
    }
    return judged;
}

struct flock WholeFile(short type) {
    // The zeroed fields matter: start 0 with length 0 covers the file to its end however far it
    // grows, and open file description locks require l_pid to be 0.
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return range;
}

// When the file system can't be told, the answer is false and the flock lock is tried as on a
// local one.
bool IsNetworkFileSystem(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    const long type = static_cast<long>(fs.f_type);
    return type == kNfsMagic || type == kSmbMagic || type == kCifsMagic || type == kSmb2Magic;
}

// Our dotlocks, kept fresh by one thread of their own.
struct TKeptLock {
    // Borrowed, not closed here: the descriptor must stay open until the lock is removed from the
    // keeper.
    int Folder;
    std::string Name;
    dev_t Device;
    ino_t Inode;
    std::string Content;
    bool Helper;
    // When we last touched it by our own clock, whatever time the file shows.
    std::time_t Touched;
};

// Both callers hold the keeper's mutex. A lock that is no longer ours is left alone, so that
// another program's lock is not kept fresh by us.
void TouchLock(TKeptLock& lock) {
    if (!IsSameLock(lock.Folder, lock.Name.c_str(), lock.Device, lock.Inode, lock.Content.data(),
                    lock.Content.size()))
        return;
    // The folder is not writable for this user here, so the touch goes through the helper as well.
    if (lock.Helper) {
        const char* const arguments[] = {"-t", lock.Name.c_str(), nullptr};
        RunDotlockHelper(lock.Folder, arguments);
    } else {
        ::utimensat(lock.Folder, lock.Name.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
    }
    lock.Touched = std::time(nullptr);
}

// One keeper and one thread serve all locks of the process. The mutex guards the list and is also
// held during a touch, so Add, Remove and Touch may wait for a running helper.
class TLockKeeper {
public:
    static TLockKeeper& Instance() {
        static TLockKeeper keeper;
        return keeper;
    }
    ~TLockKeeper() {
        {
            // Set under the mutex, so the change can't fall between the thread's test of FStop and
            // its wait, where the wake-up would be lost.
            std::lock_guard<std::mutex> guard(FMutex);
            FStop = true;
        }
        FWake.notify_all();
        if (FThread.joinable())
            FThread.join();
    }
    TKeptLock* Add(const TKeptLock& lock) {
        std::lock_guard<std::mutex> guard(FMutex);
        if (!FThread.joinable()) {
            // The thread takes none of the signals that clean up: they must reach the main
            // thread, which holds them back while an mbox is overwritten.
            TSignalsHeld held;
            // A new thread inherits the signal mask of the one that starts it, so it has to start
            // while the signals are held.
            FThread = std::thread([this] { Run(); });
        }
        // Each lock has an allocation of its own, so the returned pointer stays valid when the
        // vector grows or other locks are removed, until Remove is called for it.
        FLocks.push_back(std::make_unique<TKeptLock>(lock));
        return FLocks.back().get();
    }
    // Once this returns, the thread can't be in the middle of touching the lock, so the caller may
    // delete the file. The entry is freed here.
    void Remove(const TKeptLock* lock) {
        std::lock_guard<std::mutex> guard(FMutex);
        FLocks.erase(std::remove_if(FLocks.begin(), FLocks.end(),
                                    [lock](const auto& kept) { return kept.get() == lock; }),
                     FLocks.end());
    }
    void Touch(TKeptLock* lock) {
        std::lock_guard<std::mutex> guard(FMutex);
        TouchLock(*lock);
    }

private:
    void Run() {
        std::unique_lock<std::mutex> guard(FMutex);
        while (!FStop) {
            // Releases the mutex while waiting. Waking early does no harm, as each lock's age is
            // tested anyway.
            FWake.wait_for(guard, kLookInterval);
            const std::time_t now = std::time(nullptr);
            for (const auto& lock : FLocks) {
                struct stat st {};
                // Also a lock whose time someone set back (or a clock that jumped) is touched.
                const bool old =
                    ::fstatat(lock->Folder, lock->Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    now - st.st_mtime >= kTouchSeconds;
                // The second test covers a file time in the future: with now 130, a file time of
                // 500 and Touched 100, the first gives -370 and the second 30, so the lock is
                // touched.
                if (old || now - lock->Touched >= kTouchSeconds)
                    TouchLock(*lock);
            }
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    std::vector<std::unique_ptr<TKeptLock>> FLocks;
    std::thread FThread;
    bool FStop = false;
};

} // namespace

// Folder and Fd are borrowed from the caller and are not closed here. The flags record which locks
// are held, so ReleaseAll can undo a try that stopped halfway.
struct TMailboxLock::TImpl {
    int Folder;
    std::string LockName;
    int Fd;
    std::string Path;
    std::string Host = ShortHostName();
    bool Helper = false;
    // The dotlock, when held.
    int Slot = -1;
    struct stat Made {};
    std::string Content;
    TKeptLock* Kept = nullptr;
    bool Fcntl = false;
    // Unlocking must use the command that locked, because the two kinds of fcntl lock have
    // different owners.
    int FcntlCommand = F_OFD_SETLK;
    bool Flock = false;

    // What stopped one try: empty when every lock was taken.
    std::string TryOnce(std::vector<std::string>& notices) {
        // The dotlock comes first, so when it is held the file's own locks are not touched in this
        // round.
        std::string held = TakeDotLock(notices);
        if (!held.empty())
            return held;
        // A lock of the open file, not of the process: closing another descriptor of the same
        // file (the file named twice) does not let it go. Kernels before 3.15 have only the other.
        FcntlCommand = F_OFD_SETLK;
        struct flock range = WholeFile(F_WRLCK);
        int result = ::fcntl(Fd, FcntlCommand, &range);
        if (result != 0 && errno == EINVAL) {
            FcntlCommand = F_SETLK;
            range = WholeFile(F_WRLCK);
            result = ::fcntl(Fd, FcntlCommand, &range);
        }
        if (result != 0) {
            // POSIX allows either code for a lock held elsewhere. That is worth another try; any
            // other error is thrown and ends the attempt.
            if (errno == EAGAIN || errno == EACCES)
                return "another program holds an fcntl lock on it";
            throw std::runtime_error("Cannot lock file " + Quoted(Path) + ": " +
                                     std::strerror(errno) + "; left as it is");
        }
        Fcntl = true;
        if (!IsNetworkFileSystem(Fd)) {
            if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
                if (errno == EWOULDBLOCK)
                    return "another program holds an flock lock on it";
                throw std::runtime_error("Cannot lock file " + Quoted(Path) + ": " +
                                         std::strerror(errno) + "; left as it is");
            }
            Flock = true;
        }
        return {};
    }

    std::string TakeDotLock(std::vector<std::string>& notices) {
        // At most three takeovers, hence four tries, so programs that keep remaking the lock can't
        // hold us in this loop; the constructor's pauses take over then.
        for (int takeovers = 0;; ++takeovers) {
            const std::string result = Helper ? TryHelper() : TryLink();
            if (result.empty() || takeovers >= 3)
                return result;
            const TStale judged = JudgeLock(Folder, LockName, Host);
            if (!judged.Stale)
                return result;
            if (Helper) {
                // The helper takes a stale lock over itself: tried once more at once.
                notices.push_back("took over the stale lock " + Quoted(LockName) + " (" +
                                  judged.Why + ")");
                continue;
            }
            // The time is compared to the nanosecond too, so a lock its owner touched since the
            // judgment is left. Removed or not, the next round tries to make ours.
            struct stat now {};
            // Removed only when it is still the lock judged.
            if (::fstatat(Folder, LockName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                now.st_ino == judged.Seen.st_ino && now.st_dev == judged.Seen.st_dev &&
                now.st_mtim.tv_sec == judged.Seen.st_mtim.tv_sec &&
                now.st_mtim.tv_nsec == judged.Seen.st_mtim.tv_nsec &&
                ::unlinkat(Folder, LockName.c_str(), 0) == 0)
                notices.push_back("took over the stale lock " + Quoted(LockName) + " (" +
                                  judged.Why + ")");
        }
    }

    // One try of liblockfile's way: a file of a unique name, linked to the lock's name; the lock
    // is ours when the name then shows our file, whatever link answered (NFS may answer wrongly).
    std::string TryLink() {
        char unique[64];
        // Process id 1234 at a time whose low four bits are 11 gives ".lk01234b", to which the
        // host's name is added. The host keeps machines sharing the folder apart.
        std::snprintf(unique, sizeof unique, ".lk%05d%x", static_cast<int>(::getpid()),
                      static_cast<unsigned>(std::time(nullptr) & 15));
        const std::string temporary = std::string(unique) + Host;
        // Held until the function returns, so an ending signal can't strike between making a file
        // and registering its cleanup.
        TSignalsHeld held;
        const int fd = ::openat(Folder, temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) {
                // Left by an earlier process of our id: ours to remove.
                ::unlinkat(Folder, temporary.c_str(), 0);
                return "its dotlock is being made";
            }
            throw std::runtime_error("Cannot lock file " + Quoted(Path) + ": cannot make " +
                                     Quoted(LockName) + ": " + std::strerror(errno) +
                                     "; left as it is");
        }
        int slot = RegisterCleanup(Folder, temporary);
        const bool written =
            ::write(fd, Content.data(), Content.size()) == static_cast<ssize_t>(Content.size());
        // Checked because a network file system may report a failed write only at close.
        const bool closed = ::close(fd) == 0;
        struct stat made {};
        struct stat named {};
        bool ours = false;
        if (slot >= 0 && written && closed) {
            // A link fails when the name exists, so two programs can't both get it. Content is
            // written before this, so the lock never appears under its name half filled.
            static_cast<void>(::linkat(Folder, temporary.c_str(), Folder, LockName.c_str(), 0));
            ours = ::fstatat(Folder, temporary.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0 &&
                   ::fstatat(Folder, LockName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                   made.st_dev == named.st_dev && made.st_ino == named.st_ino;
        }
        ::unlinkat(Folder, temporary.c_str(), 0);
        ReleaseCleanup(slot);
        if (!written || !closed)
            throw std::runtime_error("Cannot lock file " + Quoted(Path) + ": cannot write " +
                                     Quoted(LockName) + "; left as it is");
        if (!ours)
            return Quoted(LockName) + " is held by another program";
        Slot = RegisterLockCleanup(Folder, LockName, named.st_dev, named.st_ino, Content, false);
        if (Slot < 0) {
            ::unlinkat(Folder, LockName.c_str(), 0);
            throw std::runtime_error("Cannot lock file " + Quoted(Path) + ": name too long");
        }
        // Kept for IsSameLock, which later tells this dotlock from one made by another program.
        Made = named;
        return {};
    }

    std::string TryHelper() {
        // No retries inside the helper: waiting is left to the constructor, which lets the other
        // locks go first.
        const char* const arguments[] = {"-l", "-r", "0", "-p", "-q", LockName.c_str(), nullptr};
        TSignalsHeld held;
        const int status = RunDotlockHelper(Folder, arguments);
        if (status == kHelperHeld)
            return Quoted(LockName) + " is held by another program";
        if (status == kHelperRefused)
            throw std::runtime_error(
                "Cannot lock file " + Quoted(Path) +
                ": its folder is not writable for this user, and dotlockfile locks only the "
                "user's own mailbox in the mail spool; left as it is");
        if (status != 0)
            throw std::runtime_error("Cannot lock file " + Quoted(Path) +
                                     ": dotlockfile failed (status " + std::to_string(status) +
                                     "); left as it is");
        // The helper wrote our process id, as its parent's.
        Content = std::to_string(::getpid()) + "\n";
        // Success of the helper is not taken on its word: the file must exist and hold our process
        // id before it counts as ours.
        if (::fstatat(Folder, LockName.c_str(), &Made, AT_SYMLINK_NOFOLLOW) != 0 ||
            !IsSameLock(Folder, LockName.c_str(), Made.st_dev, Made.st_ino, Content.data(),
                        Content.size()))
            throw std::runtime_error("Cannot lock file " + Quoted(Path) + ": dotlockfile made " +
                                     Quoted(LockName) + " without this process's id in it");
        Slot = RegisterLockCleanup(Folder, LockName, Made.st_dev, Made.st_ino, Content, true);
        if (Slot < 0)
            throw std::runtime_error("Cannot lock file " + Quoted(Path) + ": name too long");
        return {};
    }

    // Serves the constructor after a failed try as well as the destructor, so any subset of the
    // locks may be held on entry.
    void ReleaseAll() {
        // First of all, so that the keeper's thread does not touch a dotlock that is being
        // removed.
        if (Kept) {
            TLockKeeper::Instance().Remove(Kept);
            Kept = nullptr;
        }
        if (Flock)
            ::flock(Fd, LOCK_UN);
        Flock = false;
        if (Fcntl) {
            struct flock range = WholeFile(F_UNLCK);
            static_cast<void>(::fcntl(Fd, FcntlCommand, &range));
        }
        Fcntl = false;
        if (Slot >= 0) {
            TSignalsHeld held;
            // Another program may have taken it over meanwhile: then it is that program's.
            if (IsSameLock(Folder, LockName.c_str(), Made.st_dev, Made.st_ino, Content.data(),
                           Content.size())) {
                if (Helper) {
                    const char* const arguments[] = {"-u", LockName.c_str(), nullptr};
                    RunDotlockHelper(Folder, arguments);
                } else {
                    ::unlinkat(Folder, LockName.c_str(), 0);
                }
            }
            ReleaseCleanup(Slot);
        }
    }
};

TMailboxLock::TMailboxLock(int folder, const std::string& name, int fd, const std::string& path,
                           std::vector<std::string>& notices)
    : FImpl(std::make_unique<TImpl>()) {
    TImpl& lock = *FImpl;
    lock.Folder = folder;
    lock.LockName = name + ".lock";
    lock.Fd = fd;
    lock.Path = path;
    lock.Content = std::to_string(::getpid()) + " " + lock.Host + "\n";
    // Asks with the effective user and group, which are the ones that count when the dotlock is
    // made.
    if (::faccessat(folder, ".", W_OK, AT_EACCESS) != 0) {
        if (errno != EACCES)
            throw std::runtime_error("Cannot lock file " + Quoted(path) +
                                     ": its folder: " + std::strerror(errno) + "; left as it is");
        if (!DotlockHelper())
            throw std::runtime_error(
                "Cannot lock file " + Quoted(path) +
                ": its folder is not writable for this user, and no dotlockfile (liblockfile-bin) "
                "is installed to take its dotlock; left as it is");
        lock.Helper = true;
    }
    // Seeded by process id, so two processes started together draw different pauses.
    std::mt19937 random(static_cast<unsigned>(::getpid()));
    const auto until = std::chrono::steady_clock::now() + kLockTimeLimit;
    auto pause = kFirstPause;
    for (;;) {
        std::string held;
        try {
            held = lock.TryOnce(notices);
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so what was
            // taken has to go here.
            lock.ReleaseAll();
            throw;
        }
        if (held.empty())
            break;
        lock.ReleaseAll();
        // Gives up before a pause that could pass the limit: after 9.6 seconds with a pause of 500
        // ms, 10.1 is over 10 and the error names the last holder.
        if (std::chrono::steady_clock::now() + pause > until)
            throw std::runtime_error("Cannot lock file " + Quoted(path) + ": " + held +
                                     "; left as it is");
        // A pause of its own length, so that two programs trying at once fall apart.
        std::uniform_int_distribution<long> spread(pause.count() / 2, pause.count());
        std::this_thread::sleep_for(std::chrono::milliseconds(spread(random)));
        pause = std::min(pause * 2,
                         std::chrono::duration_cast<std::chrono::milliseconds>(kLongestPause));
    }
    try {
        lock.Kept =
            TLockKeeper::Instance().Add({folder, lock.LockName, lock.Made.st_dev, lock.Made.st_ino,
                                         lock.Content, lock.Helper, std::time(nullptr)});
    } catch (...) {
        lock.ReleaseAll(); // without the thread that keeps it fresh it is not held at all
        throw;
    }
}

TMailboxLock::~TMailboxLock() {
    FImpl->ReleaseAll();
}

void TMailboxLock::Confirm() {
    TImpl& lock = *FImpl;
    if (!IsSameLock(lock.Folder, lock.LockName.c_str(), lock.Made.st_dev, lock.Made.st_ino,
                    lock.Content.data(), lock.Content.size()))
        throw std::runtime_error("the lock " + Quoted(lock.LockName) +
                                 " was taken over by another program meanwhile: not rewritten, "
                                 "left as it is");
    // Kept is set whenever the constructor finished. Touching through the keeper takes its mutex,
    // so this can't overlap a touch by the thread.
    TLockKeeper::Instance().Touch(lock.Kept);
}

} // namespace vorn::platform
