#include "platform/SignalCleanup_posix.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn::platform {

namespace {

// The handler may only use what is async-signal-safe, so the names are in fixed buffers, each
// marked in use only once it is complete.
constexpr int kCleanupSlots = 256;
constexpr std::size_t kNameMax = 256;
constexpr std::size_t kContentMax = 128;

struct TCleanupSlot {
    int Folder;
    char Name[kNameMax];
    bool Lock;
    bool Helper;
    dev_t Device;
    ino_t Inode;
    char Content[kContentMax];
    std::size_t ContentSize;
};

TCleanupSlot gSlots[kCleanupSlots];
volatile std::sig_atomic_t gInUse[kCleanupSlots];

// Every signal whose default action ends the process and that another process, the terminal or
// a limit sends. The faults of the program itself (SEGV, BUS, ILL, FPE, ABRT, TRAP, SYS) are not
// among them: after one, nothing of the process can be trusted to clean up.
const int kCleanupSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,   SIGTERM,
    SIGUSR1,   SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

void AddCleanupSignals(sigset_t& set) {
    for (const int s : kCleanupSignals)
        sigaddset(&set, s);
#ifdef SIGRTMIN
    // The real-time signals end the process by default too.
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        sigaddset(&set, s);
#endif
}

void RemoveSlot(const TCleanupSlot& slot) {
    if (!slot.Lock) {
        ::unlinkat(slot.Folder, slot.Name, 0);
        return;
    }
    // Another program may have taken the lock over meanwhile: its lock stays.
    if (!IsSameLock(slot.Folder, slot.Name, slot.Device, slot.Inode, slot.Content,
                    slot.ContentSize))
        return;
    if (slot.Helper) {
        const char* const arguments[] = {"-u", slot.Name, nullptr};
        RunDotlockHelper(slot.Folder, arguments);
    } else {
        ::unlinkat(slot.Folder, slot.Name, 0);
    }
}

extern "C" void RemoveOnSignal(int signal) {
    const int savedErrno = errno;
    for (int i = 0; i < kCleanupSlots; ++i)
        if (gInUse[i])
            RemoveSlot(gSlots[i]);
    errno = savedErrno;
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
    AddCleanupSignals(action.sa_mask);
    for (int s = 1; s < NSIG; ++s) {
        if (!sigismember(&action.sa_mask, s))
            continue;
        struct sigaction old {};
        // A signal the caller ignores (nohup, a shell that ignores SIGPIPE) stays ignored, and one
        // the caller handles is left to it.
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            ::sigaction(s, &action, nullptr);
    }
}

int TakeSlot(const TCleanupSlot& slot) {
    InstallCleanupHandlers();
    for (int i = 0; i < kCleanupSlots; ++i) {
        if (!gInUse[i]) {
            gSlots[i] = slot;
            std::atomic_signal_fence(std::memory_order_seq_cst);
            gInUse[i] = 1;
            return i;
        }
    }
    return -1;
}

} // namespace

int RegisterCleanup(int folder, const std::string& name) {
    if (name.size() >= kNameMax)
        return -1;
    TCleanupSlot slot{};
    slot.Folder = folder;
    std::memcpy(slot.Name, name.c_str(), name.size() + 1);
    return TakeSlot(slot);
}

int RegisterLockCleanup(int folder, const std::string& name, dev_t device, ino_t inode,
                        const std::string& content, bool helper) {
    if (name.size() >= kNameMax || content.size() > kContentMax)
        return -1;
    TCleanupSlot slot{};
    slot.Folder = folder;
    std::memcpy(slot.Name, name.c_str(), name.size() + 1);
    slot.Lock = true;
    slot.Helper = helper;
    slot.Device = device;
    slot.Inode = inode;
    std::memcpy(slot.Content, content.data(), content.size());
    slot.ContentSize = content.size();
    return TakeSlot(slot);
}

int CreateTemporary(int folder, std::string& name, int& slot) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 random(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())
                                                               << 32);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".~vorn-";
        for (int i = 0; i < 6; ++i)
            name += kLetters[random() % (sizeof kLetters - 1)];
        TSignalsHeld held;
        const int fd = ::openat(folder, name.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        slot = RegisterCleanup(folder, name);
        if (slot < 0) {
            ::unlinkat(folder, name.c_str(), 0);
            ::close(fd);
            errno = ENAMETOOLONG;
            return -1;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

void ReleaseCleanup(int& slot) {
    if (slot >= 0)
        gInUse[slot] = 0;
    slot = -1;
}

bool IsSameLock(int folder, const char* name, dev_t device, ino_t inode, const char* content,
                std::size_t size) {
    struct stat now {};
    if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != device ||
        now.st_ino != inode)
        return false;
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[kContentMax + 1];
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
        if (got == sizeof buffer)
            break;
    }
    ::close(fd);
    return got == size && std::memcmp(buffer, content, size) == 0;
}

const char* DotlockHelper() {
    static constexpr const char* kHelper = "/usr/bin/dotlockfile";
    struct stat helper {};
    // Only the mail system's own helper, set-group-ID as it is installed.
    if (::stat(kHelper, &helper) != 0 || !S_ISREG(helper.st_mode) || !(helper.st_mode & S_ISGID))
        return nullptr;
    return kHelper;
}

int RunDotlockHelper(int folder, const char* const* arguments) {
    static constexpr const char* kHelper = "/usr/bin/dotlockfile";
    const char* argv[8] = {"dotlockfile"};
    int argc = 1;
    for (; arguments[argc - 1] && argc < 7; ++argc)
        argv[argc] = arguments[argc - 1];
    argv[argc] = nullptr;
    static const char* const kEnvironment[] = {"PATH=/usr/bin:/bin", nullptr};
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // The helper takes its folder as the working folder: the one this process holds open.
        if (::fchdir(folder) != 0)
            ::_exit(127);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
        }
        ::execve(kHelper, const_cast<char* const*>(argv), const_cast<char* const*>(kEnvironment));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TSignalsHeld::TSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    AddCleanupSignals(set);
    ::pthread_sigmask(SIG_BLOCK, &set, &FOld);
}

TSignalsHeld::~TSignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
}

} // namespace vorn::platform
