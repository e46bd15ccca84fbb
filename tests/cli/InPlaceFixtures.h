// What the in-place tests share: a large mbox, and a rewrite caught and stopped at a point the
// test chooses, so that what the test does then (a signal, an append, a swap) happens there.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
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
    return [path](pid_t pid) {
        const std::uint64_t at = ReadPosition(pid, path);
        struct stat st {};
        return at > (std::uint64_t{1} << 20) && stat(path.c_str(), &st) == 0 &&
               at < static_cast<std::uint64_t>(st.st_size);
    };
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
        FReady = ready;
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
            std::this_thread::sleep_for(std::chrono::microseconds(50));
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

    // Stopped, and still where it was looked for (a busy machine may let it go on between the
    // look and the stop).
    bool Stopped() const { return FStopped && !FWaited && FReady(FPid); }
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
    TReadyCheck FReady;
    bool FStopped = false;
    bool FWaited = false;
};

// A rewrite stopped where ready holds (by default: its temporary file is there), tried up to
// five times; before each try reset() puts the file as it was. Null when none was caught.
inline std::unique_ptr<TStoppedRewrite> StopWhere(const std::string& folder,
                                                  const std::vector<std::string>& args,
                                                  const std::function<void()>& reset,
                                                  TReadyCheck ready = {}) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        reset();
        auto rewrite = std::make_unique<TStoppedRewrite>(folder, args, ready);
        if (rewrite->Stopped())
            return rewrite;
    }
    return nullptr;
}

// Whether folder holds the record of an mbox's rewrite under way.
inline bool HoldsRecord(const std::string& folder) {
    for (const std::string& name : ListDir(folder))
        if (name.size() > 7 && name.compare(name.size() - 7, 7, ".record") == 0)
            return true;
    return false;
}

// Runs the command until one run is caught where ready holds and killed there with SIGKILL, as a
// crash would end it; before each try the folder holds only the file at path, with content. A
// run can go by between two looks on a busy machine: false when none was caught in five.
inline bool KilledWhere(const std::string& folder, const std::string& path,
                        const std::string& content, const std::vector<std::string>& args,
                        const std::function<bool()>& ready) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        for (const std::string& name : ListDir(folder))
            if (folder + "/" + name != path)
                std::remove((folder + "/" + name).c_str());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        TStoppedRewrite rewrite(folder, args, [&](pid_t) { return ready(); });
        if (rewrite.Stopped() && ready()) {
            rewrite.Signal(SIGKILL);
            rewrite.Finish();
            return true;
        }
    }
    return false;
}

} // namespace vorn::test
