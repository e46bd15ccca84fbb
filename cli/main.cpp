// vorn: the plug-in's engine as a command, for mail filters, scripts and terminals.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "cli/CommandLine.h"
#include "cli/FileLoop.h"
#include "cli/Version.h"
#include "plugin/ModuleStartup.h"

namespace vorn::cli {

namespace {

void CheckInputs(const TRunOptions& run) {
    if (!run.InPlace)
        return;
    if (run.Files.empty())
        throw TUsageError("--in-place needs at least one FILE");
    for (const std::string& file : run.Files)
        if (file == "-")
            throw TUsageError("--in-place cannot rewrite standard input");
}

// The help or the version text, which CLI11 has written to standard output, made final: a
// text that did not reach its reader is a failure.
int FinishText() {
    std::cout.flush();
    if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout.good())
        return kExitOk;
    const int error = errno;
    Report("-", std::string("Cannot write the output: ") + std::strerror(error));
    return kExitFileError;
}

int Run(int argc, char** argv) {
    CLI::App app{"vorn: Russian mail in koi8-r and Windows-1251, converted, analysed and repaired "
                 "by the engine of the Vorn Plug-in.",
                 "vorn"};
    app.footer("Without FILE a command reads standard input and writes standard output; several "
               "FILEs go to standard output one after the other.\n"
               "Exit status: 0 done, 1 a file error (the message names the file), 2 a usage "
               "error, 3 repair found no clear verdict.\n"
               "'vorn COMMAND --help' describes each command; the man page vorn(1) has "
               "examples.");
    app.set_version_flag("--version", VersionLine());
    // At most one command; none is refused below, after an unknown option has been named.
    app.require_subcommand(0, 1);
    app.get_formatter()->column_width(26);

    TCommandLine line;
    AddConvertCommand(app, line);
    AddAnalyzeCommand(app, line);
    AddRepairCommand(app, line);
    AddCorrectHeadersCommand(app, line);
    AddTextToolCommands(app, line);

    try {
        app.parse(argc, argv);
        if (!line.Operation)
            throw TUsageError("a COMMAND is required; 'vorn --help' lists them");
        CheckInputs(line.Run);
        BuildTables(line.Tables);
    } catch (const CLI::ExtrasError& e) {
        // A word where the command belongs is a command mistyped, not a stray argument.
        if (app.get_subcommands().empty() && argc > 1 && argv[1][0] != '-') {
            std::fprintf(stderr, "vorn: unknown command \"%s\"; 'vorn --help' lists them\n",
                         Printable(argv[1]).c_str());
            return kExitUsage;
        }
        app.exit(e);
        return kExitUsage;
    } catch (const CLI::ParseError& e) {
        if (app.exit(e) != 0)
            return kExitUsage;
        return FinishText();
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "vorn: %s\n", Printable(e.what()).c_str());
        return kExitUsage;
    }
    return RunOnInputs(line.Run, line.Operation);
}

} // namespace

} // namespace vorn::cli

int main(int argc, char** argv) {
    // Before anything opens a file that could take the number of a closed standard stream.
    vorn::platform::OccupyClosedStandardDescriptors();
#ifdef _WIN32
    // Every byte passes: no CR LF translation, no end at a Ctrl+Z.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    vorn::cli::UseOwnVersion();
    // The tables the command reads are built once it is known; nothing else of the modules'
    // start-up (the revision texts) serves the command.
    return vorn::cli::Run(argc, argv);
}
