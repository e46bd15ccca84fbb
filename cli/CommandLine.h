// The command line: each subcommand is added beside its operation, with its options and a
// callback that builds the operation from them once the line has been parsed.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "plugin/ModuleStartup.h"

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace vorn::cli {

// What the parsed command line asks for: the inputs, the operation to run on each, and the
// tables it reads (only those are built: a process per message should not pay for the rest).
struct TCommandLine {
    TRunOptions Run;
    TOperation Operation;
    TTables Tables = TTables::Code;
};

// A command line that parses but asks for what cannot be done: status 2.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline const std::vector<std::string> kAllCharsets = {"koi8-r", "windows-1251", "utf-8"};
inline const std::vector<std::string> kEightBitCharsets = {"koi8-r", "windows-1251"};

// One of the names above as the charset it names.
TCharset CharsetOf(const std::string& name);

// "vorn (Vorn Plug-in) 2.0.46", which --version prints at every level of the command.
std::string VersionLine();

// A subcommand with its --version flag.
CLI::App& AddCommand(CLI::App& app, const std::string& name, const std::string& description);

// A charset name out of the given ones, in any letter case; the variable receives it as listed.
CLI::Option* AddCharsetOption(CLI::App& command, const std::string& name, std::string& value,
                              const std::vector<std::string>& names,
                              const std::string& description);

// FILE... and, where the command can rewrite its inputs, -i/--in-place.
void AddFiles(CLI::App& command, TRunOptions& run, bool inPlace);

// The subcommands, in the order the help lists them. Each callback sets line.Operation.
void AddConvertCommand(CLI::App& app, TCommandLine& line);
void AddAnalyzeCommand(CLI::App& app, TCommandLine& line);
void AddRepairCommand(CLI::App& app, TCommandLine& line);
void AddCorrectHeadersCommand(CLI::App& app, TCommandLine& line);
void AddTextToolCommands(CLI::App& app, TCommandLine& line);

} // namespace vorn::cli
