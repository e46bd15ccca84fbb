// What the in-place tests share: a large mbox, and a rewrite caught and stopped at a point the
// test chooses, so that what the test does then (a signal, an append, a swap) happens there.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "VornRun.h"

namespace vorn::test {

// An mbox of the given MiB: long enough to be caught in the middle of its rewrite.
inline std::string LargeMbox(int mebibytes = 16) {
    std::string block;
    while (block.size() < (std::size_t{1} << 20))
        block += kPrivetKoi + " line of the message\n";
    std::string text = "From a@example.org Thu Dec 24 10:00:00 2026\n\n";
    for (int i = 0; i < mebibytes; ++i)
        text += block;
    return text;
}

// Whether the folder holds a name beginning with prefix, of a size above 0.
inline bool HoldsFile(const std::string& folder, const std::string& prefix) {
    for (const std::string& name : ListDir(folder)) {
        struct stat st {};
        if (name.rfind(prefix, 0) == 0 && stat((folder + "/" + name).c_str(), &st) == 0 &&
            st.st_size > 0)
            return true;
    }
    return false;
}

// How far the process has read the file at path (by its open descriptor), or 0.
inline std::uint64_t ReadPosition(pid_t pid, const std::string& path) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable).string() != path)
            continue;
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" +
                           entry.path().filename().string());
        std::string key;
        std::uint64_t position = 0;
        if (info >> key >> position && key == "pos:")
            return position;
    }
    return 0;
}

using TReadyCheck = std::function<bool(pid_t)>;

// Ready once the process has read a MiB of the file: an mbox, which is rewritten over itself,
// has no temporary file of its own to show that its rewrite is under way.
inline TReadyCheck MidRead(const std::string& path) {
    return [path](pid_t pid) { return ReadPosition(pid, path) > (std::uint64_t{1} << 20); };
}

class TStoppedRewrite {
public:
    // Stopped once ready(pid) holds (by default: a temporary file is in folder), looked at as
    // often as the machine allows.
    TStoppedRewrite(const std::string& folder, const std::vector<std::string>& args,
                    TReadyCheck ready = {})
        : FPid(StartVorn(args)) {
        if (!ready)
            ready = [folder](pid_t) { return HoldsFile(folder, ".~vorn-"); };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            if (ready(FPid)) {
                kill(FPid, SIGSTOP);
                int status = 0;
                waitpid(FPid, &status, WUNTRACED);
                FStopped = WIFSTOPPED(status);
                return;
            }
            int status = 0;
            if (waitpid(FPid, &status, WNOHANG) == FPid) {
                FWaited = true; // ended before it could be caught
                return;
            }
        }
    }
    ~TStoppedRewrite() {
        if (FPid > 0 && !FWaited) {
            kill(FPid, SIGKILL);
            kill(FPid, SIGCONT);
            WaitVorn(FPid);
        }
    }
    TStoppedRewrite(const TStoppedRewrite&) = delete;
    TStoppedRewrite& operator=(const TStoppedRewrite&) = delete;

    bool Stopped() const { return FStopped && !FWaited; }
    pid_t Pid() const { return FPid; }
    void Signal(int signal) const { kill(FPid, signal); }
    // Lets it go on and returns its wait status.
    int Finish() {
        kill(FPid, SIGCONT);
        FWaited = true;
        return WaitVorn(FPid);
    }

private:
    pid_t FPid;
    bool FStopped = false;
    bool FWaited = false;
};

} // namespace vorn::test
