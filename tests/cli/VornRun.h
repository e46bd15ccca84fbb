// Runs the built vorn command as a user's shell would: arguments, bytes on standard input, and
// what comes back on standard output, standard error and as the exit status.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace vorn::test {

struct TVornRun {
    int Status = -1; // the exit status; -1 when the command did not exit normally
    std::string Out;
    std::string Err;
};

// Standard input is a pipe that receives input and is then closed.
TVornRun RunVorn(const std::vector<std::string>& args, const std::string& input = {});
// The same with standard output sent to the given path (such as /dev/full); Out stays empty.
TVornRun RunVornTo(const std::vector<std::string>& args, const std::string& input,
                   const std::string& outputPath);

// The same with standard input redirected from the file at inputPath, as `vorn < file` does.
TVornRun RunVornFrom(const std::vector<std::string>& args, const std::string& inputPath);

// How the command is started, beyond its arguments.
struct TVornSetup {
    std::string Input;                    // bytes on a pipe to standard input, which is then closed
    std::string InputPath;                // else standard input from this file
    std::string OutputPath;               // standard output to this file (Out stays empty)
    bool AppendOutput = false;            // that file opened for appending, as >> does
    std::vector<int> Closed;              // standard descriptors closed, as <&- >&- 2>&- do
    uid_t User = static_cast<uid_t>(-1);  // run as this user (root only)
    gid_t Group = static_cast<gid_t>(-1); // and this group, with no other groups
    long FileSizeLimit = -1;              // bytes a file may grow to (SIGXFSZ ignored: EFBIG)
    std::vector<std::string> Environment; // "NAME=value" set for the command
};
TVornRun RunVornWith(const std::vector<std::string>& args, const TVornSetup& setup);

// Started with its standard streams on /dev/null and every signal at its default, not waited
// for: the process id, for WaitVorn, which returns the raw wait status.
pid_t StartVorn(const std::vector<std::string>& args);
int WaitVorn(pid_t pid);

// A fresh folder for one test, removed with everything in it at the end.
class TScratchDir {
public:
    TScratchDir();
    ~TScratchDir();
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    const std::string& Path() const { return FPath; }
    // Writes a file in the folder and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string FPath;
};

std::string ReadFile(const std::string& path);
// The names in the folder, sorted.
std::vector<std::string> ListDir(const std::string& path);

} // namespace vorn::test
