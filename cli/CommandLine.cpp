/*
 * Builds the pieces that the commands share on CLI11: a subcommand with its own version flag, a
 * charset option and the list of files. Parsing writes later through the references given here, so
 * the option strings and the run options must outlive it.
 */
#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include "mime/ParseUtils.h"
#include "settings/VersionInfo.h"

namespace vorn::cli {

// Any other name, windows-1251 included, gives Windows1251, so a name must be checked and in lower
// case before it comes here.
TCharset CharsetOf(const std::string& name) {
    return name == "koi8-r"  ? TCharset::KOI8R
           : name == "utf-8" ? TCharset::UTF8
                             : TCharset::Windows1251;
}

std::string VersionLine() {
    return "vorn (Vorn Plug-in) " + GetVersionText();
}

CLI::App& AddCommand(CLI::App& app, const std::string& name, const std::string& description) {
    CLI::App* command = app.add_subcommand(name, description);
    command->set_version_flag("--version", VersionLine(), "Print the version and exit");
    return *command;
}

CLI::Option* AddCharsetOption(CLI::App& command, const std::string& name, std::string& value,
                              const std::vector<std::string>& names,
                              const std::string& description) {
    // CLI11 runs the transform before the check, so KOI8-R becomes koi8-r and then matches; the
    // entries of names must themselves be in lower case.
    return command.add_option(name, value, description)
        ->transform([](const std::string& text) { return LowerCaseAscii(text); }, "", "lower case")
        ->check(CLI::IsMember(names))
        ->option_text("CHARSET");
}

void AddFiles(CLI::App& command, TRunOptions& run, bool inPlace) {
    // The commands that rewrite messages take an mbox message by message. All commands share
    // run, so the one that is given says.
    command.preparse_callback([&run, inPlace](std::size_t) {
        run.PerMessage = inPlace ? TPerMessage::Rewrite : TPerMessage::No;
    });
    if (inPlace)
        command.add_flag("-i,--in-place", run.InPlace,
                         "rewrite each FILE in place: by a rename, an mbox over itself under its "
                         "locks (vorn(1), IN PLACE)");
    command.add_option("FILE", run.Files, "messages to read (none or -: standard input)")
        ->option_text("...");
}

} // namespace vorn::cli
