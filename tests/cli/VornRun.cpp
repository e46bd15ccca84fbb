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
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn::test {

namespace {

std::string ReadAndRemove(const std::string& path) {
    std::string bytes = ReadFile(path);
    std::remove(path.c_str());
    return bytes;
}

TVornRun Run(const std::vector<std::string>& args, const std::string& input,
             const std::string* outputPath, const std::string* inputPath = nullptr) {
    TScratchDir capture;
    const std::string outPath = outputPath ? *outputPath : capture.Path() + "/out";
    const std::string errPath = capture.Path() + "/err";
    int toChild[2];
    if (pipe(toChild) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> argv0 = {VORN_COMMAND};
    argv0.insert(argv0.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv0)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        const int in = inputPath ? open(inputPath->c_str(), O_RDONLY) : toChild[0];
        if (in < 0)
            _exit(126);
        dup2(in, 0);
        close(toChild[0]);
        close(toChild[1]);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0)
            _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(toChild[0]);
    // The command may stop reading early (a usage error): the rest of the input is dropped.
    std::signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = write(toChild[1], input.data() + written, input.size() - written);
        if (n <= 0 && errno != EINTR)
            break;
        if (n > 0)
            written += static_cast<std::size_t>(n);
    }
    close(toChild[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    TVornRun run;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = outputPath ? std::string() : ReadAndRemove(outPath);
    run.Err = ReadAndRemove(errPath);
    return run;
}

} // namespace

TVornRun RunVorn(const std::vector<std::string>& args, const std::string& input) {
    return Run(args, input, nullptr);
}

TVornRun RunVornTo(const std::vector<std::string>& args, const std::string& input,
                   const std::string& outputPath) {
    return Run(args, input, &outputPath);
}

TVornRun RunVornFrom(const std::vector<std::string>& args, const std::string& inputPath) {
    return Run(args, {}, nullptr, &inputPath);
}

TScratchDir::TScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-cli-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}

TScratchDir::~TScratchDir() {
    std::error_code error;
    // A test may have taken the write permission away.
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, error);
    std::filesystem::remove_all(FPath, error);
}

std::string TScratchDir::Write(const std::string& name, const std::string& bytes) const {
    const std::string path = FPath + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> ListDir(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vorn::test
