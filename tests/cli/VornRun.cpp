/*
 * Runs the command at the path VORN_COMMAND with fork and execv, with no shell between, and
 * collects what it wrote. RunVorn, RunVornTo and RunVornFrom only fill in a TVornSetup;
 * RunVornWith does the work. Output goes to files in a scratch folder, read after the child has
 * ended, so the child cannot block on a full output pipe while the parent is still writing its
 * input. StartVorn and WaitVorn split the start from the wait, so a test can act on the running
 * process in between.
 */
#include "VornRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn::test {

namespace {

std::string ReadAndRemove(const std::string& path) {
    std::string bytes = ReadFile(path);
    std::remove(path.c_str());
    return bytes;
}

// The pointers lead into the strings of argv0, which must stay alive and unchanged until execv.
// The null pointer marks the end of the list.
std::vector<char*> Argv(std::vector<std::string>& argv0) {
    std::vector<char*> argv;
    for (std::string& a : argv0)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

std::vector<std::string> CommandLine(const std::vector<std::string>& args) {
    std::vector<std::string> argv0 = {VORN_COMMAND};
    argv0.insert(argv0.end(), args.begin(), args.end());
    return argv0;
}

// A wait interrupted by a signal is started again. The result is the raw status, to be read with
// WIFEXITED and its kin.
int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

TVornRun RunVornWith(const std::vector<std::string>& args, const TVornSetup& setup) {
    TScratchDir capture;
    const bool toFile = !setup.OutputPath.empty();
    const std::string outPath = toFile ? setup.OutputPath : capture.Path() + "/out";
    const std::string errPath = capture.Path() + "/err";
    int toChild[2];
    if (pipe(toChild) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> argv0 = CommandLine(args);
    std::vector<char*> argv = Argv(argv0);

    // Everything from here to execv happens in the child, so the test process keeps its own
    // descriptors, user and limits. Status 126 means that this setup failed, 127 that execv did.
    const pid_t pid = fork();
    if (pid == 0) {
        // The parent ignores SIGPIPE from its first run on, and an ignored signal stays ignored
        // across fork and execv.
        std::signal(SIGPIPE, SIG_DFL);
        const int in =
            setup.InputPath.empty() ? toChild[0] : open(setup.InputPath.c_str(), O_RDONLY);
        if (in < 0)
            _exit(126);
        dup2(in, 0);
        close(toChild[0]);
        // If the child kept its copy of the write end, its standard input would never reach the
        // end.
        close(toChild[1]);
        const int outFlags = O_WRONLY | O_CREAT | (setup.AppendOutput ? O_APPEND : O_TRUNC);
        const int out = open(outPath.c_str(), outFlags, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0)
            _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        close(out);
        close(err);
        // This comes after the opens, since open takes the lowest free number and would fill a
        // standard descriptor closed earlier.
        for (const int fd : setup.Closed)
            close(fd);
        // The groups go first: after setuid has given up root, setgroups and setgid would be
        // refused.
        if (setup.Group != static_cast<gid_t>(-1) &&
            (setgroups(0, nullptr) != 0 || setgid(setup.Group) != 0))
            _exit(126);
        if (setup.User != static_cast<uid_t>(-1) && setuid(setup.User) != 0)
            _exit(126);
        // putenv keeps the pointer, not a copy; the strings in setup live until execv.
        for (const std::string& variable : setup.Environment)
            putenv(const_cast<char*>(variable.c_str()));
        if (setup.FileSizeLimit >= 0) {
            // With the signal ignored, a write past the limit fails with EFBIG instead of killing
            // the command. The limit also holds for the files that capture its output.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(setup.FileSizeLimit),
                               static_cast<rlim_t>(setup.FileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    // With no reader left but the child, a write after its exit fails with EPIPE instead of
    // blocking on a full pipe.
    close(toChild[0]);
    // The command may stop reading early (a usage error): the rest of the input is dropped.
    std::signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    while (written < setup.Input.size()) {
        const ssize_t n =
            write(toChild[1], setup.Input.data() + written, setup.Input.size() - written);
        if (n <= 0 && errno != EINTR)
            break;
        if (n > 0)
            written += static_cast<std::size_t>(n);
    }
    // This must come before the wait: a command that reads to the end of its input would otherwise
    // wait for the parent while the parent waits for it.
    close(toChild[1]);
    const int status = WaitFor(pid);
    TVornRun run;
    // Death by a signal gives -1, which no exit status can equal.
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = toFile ? std::string() : ReadAndRemove(outPath);
    run.Err = ReadAndRemove(errPath);
    return run;
}

TVornRun RunVorn(const std::vector<std::string>& args, const std::string& input) {
    TVornSetup setup;
    setup.Input = input;
    return RunVornWith(args, setup);
}

TVornRun RunVornTo(const std::vector<std::string>& args, const std::string& input,
                   const std::string& outputPath) {
    TVornSetup setup;
    setup.Input = input;
    setup.OutputPath = outputPath;
    return RunVornWith(args, setup);
}

TVornRun RunVornFrom(const std::vector<std::string>& args, const std::string& inputPath) {
    TVornSetup setup;
    setup.InputPath = inputPath;
    return RunVornWith(args, setup);
}

pid_t StartVorn(const std::vector<std::string>& args) {
    std::vector<std::string> argv0 = CommandLine(args);
    std::vector<char*> argv = Argv(argv0);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // As a shell starts a command in the foreground: every signal at its default, none
        // blocked, and no core dump from the signals that would write one.
        for (int s = 1; s < NSIG; ++s)
            std::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int WaitVorn(pid_t pid) {
    return WaitFor(pid);
}

TScratchDir::TScratchDir() {
    // mkdtemp overwrites the six X in place, so the string must be writable and afterwards holds
    // the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-cli-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}

TScratchDir::~TScratchDir() {
    // With an error code the calls report failures instead of throwing, which a destructor must
    // not do.
    std::error_code error;
    // A test may have taken the write permission away.
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, error);
    std::filesystem::remove_all(FPath, error);
}

std::string TScratchDir::Write(const std::string& name, const std::string& bytes) const {
    const std::string path = FPath + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return std::move(bytes).str();
}

std::vector<std::string> ListDir(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order; sorting lets tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vorn::test
