// The command's walk over its inputs: each FILE (or standard input) through one operation, to
// standard output or, in place, through platform::TInPlaceFile; errors reported with the
// file's name.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileStream.h"

namespace vorn::cli {

// The command's exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoVerdict = 3;

// What an operation did with one input.
enum class TOutcome {
    Written,   // the sink holds the result
    Unchanged, // the result is the input: an in-place run keeps the file as it is
    NoVerdict, // like Unchanged, and the command's status becomes kExitNoVerdict
    // Written, and a part of the input (a message of an mbox) had no verdict: the status
    // becomes kExitNoVerdict too.
    WrittenNoVerdict,
};

// One input. Name is how messages call it: the path, or "-" for standard input. CanRewind says
// whether Source can go back to its start (a file can, a pipe cannot).
struct TInput {
    std::string Name;
    platform::TByteSource& Source;
    bool CanRewind;
    bool InPlace;
    // Where the command collects what an operation tells of this input on standard error
    // ("repaired ..."), to tell it once the result is in place, and never when it fails. Null:
    // the operation tells at once.
    std::vector<std::string>* Notes = nullptr;
    // In an mbox taken message by message (TRunOptions::PerMessage), the message's number from 1;
    // else 0, the input being one message (so is, for a report, an mbox of one message).
    std::size_t Message = 0;
};

// Reads the input, writes the sink; raises std::runtime_error on a file or data error. With an
// outcome other than Written the sink must still hold the input's bytes, except in place, where
// the file itself is kept and what the sink holds is dropped. In place the replacement file is
// made only at the first byte written that differs from the file (on POSIX systems): a file
// whose result is itself, or that an operation keeps before writing, is not touched at all.
using TOperation = std::function<TOutcome(const TInput& input, platform::TByteSink& sink)>;

// How an input that is an mbox goes through the operation (cli/Mbox.h).
enum class TPerMessage {
    No,      // as one input, whatever it holds
    Rewrite, // message by message, each result in its message's place: the commands that rewrite
    Report,  // message by message, the results one after the other: the commands that report
};

struct TRunOptions {
    std::vector<std::string> Files; // empty or "-": standard input
    bool InPlace = false;
    TPerMessage PerMessage = TPerMessage::No;
};

// Runs the operation on every input in order and goes on after a failing one, like cat. The
// status is kExitFileError when any input failed, else kExitNoVerdict when any had no verdict,
// else kExitOk. Without -i every result goes to standard output, one after the other.
int RunOnInputs(const TRunOptions& options, const TOperation& operation);

// "vorn: NAME: MESSAGE" on standard error, every control character of either shown as an
// escape (a file name cannot begin a line of its own in a log).
void Report(const std::string& name, const std::string& message);

// The text with \\ for a backslash and \n, \r, \t or \xHH for each control byte.
std::string Printable(std::string_view text);

} // namespace vorn::cli
