// What the command says about itself, and its exit statuses on usage errors.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "VornRun.h"

namespace vorn::test {
namespace {

// A name added here must answer --version and --help, stand in the top help after two spaces, and
// have its own .SS heading in the man page. The tests below loop over this list, so a command left
// out of it goes unchecked there.
const std::vector<std::string> kSubcommands = {"convert",         "analyze",        "repair",
                                               "correct-headers", "decode-headers", "decode-qp",
                                               "decode-utf8",     "translit"};

// Each row must end in status 2 with nothing on standard output and some message on standard
// error. The wording is left open here.
TEST(Usage, RefusesWrongCommandLinesWithStatus2) {
    // The empty first row runs the command with no arguments at all. An input that cannot be
    // opened gives status 1, as the next test shows, so a 2 for the row with x means that the
    // option itself was refused.
    const std::vector<std::vector<std::string>> kWrong = {
        {},
        {"frobnicate"},
        {"convert"},                    // --to is required
        {"convert", "--to", "latin-1"}, // no such charset
        {"convert", "--to", "utf-8"},   // from which charset?
        {"convert", "--to", "koi8-r", "--from", "utf-8"},
        {"analyze", "--in-place", "x"}, // analyze writes no file
        {"repair", "-i"},               // in place, but on what?
        {"decode-qp", "-i", "-"},       // standard input cannot be rewritten
        {"correct-headers", "--header", "no colon"},
        {"correct-headers", "--header", "Bad Name: x"},
        {"correct-headers", "--header", "X-Two: a\r\nBcc: someone"},
        {"correct-headers", "--charset", "utf-8"},
        {"translit", "--bogus"},
        {"decode-headers", "--to", "latin-1"}, // not a charset it writes
    };
    for (const auto& args : kWrong) {
        // The input is not empty, so an empty Out shows that none of it was passed on before the
        // refusal.
        const TVornRun run = RunVorn(args, "input");
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        EXPECT_EQ(run.Status, 2) << line << run.Err;
        EXPECT_EQ(run.Out, "") << line;
        EXPECT_NE(run.Err, "") << line;
    }
}

TEST(Usage, AnInputThatCannotBeOpenedIsAFileErrorNamingIt) {
    const TVornRun run = RunVorn({"decode-utf8", "/nonexistent/dir/message.eml"});
    EXPECT_EQ(run.Status, 1);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // Err begins with this text. The reason after the last colon is not compared.
    EXPECT_EQ(run.Err.rfind("vorn: /nonexistent/dir/message.eml: ", 0), 0u) << run.Err;
}

TEST(Usage, VersionIsThePluginsVersionText) {
    const TVornRun run = RunVorn({"--version"});
    EXPECT_EQ(run.Status, 0);
    // The text is compared whole, so a new version number has to be changed here and in the test
    // below.
    EXPECT_EQ(run.Out, "vorn (Vorn Plug-in) 2.0.46\n");
}

TEST(Usage, EveryCommandPrintsTheVersion) {
    for (const std::string& command : kSubcommands) {
        // No other argument is given: convert takes --version without the --to that it otherwise
        // requires.
        const TVornRun run = RunVorn({command, "--version"});
        EXPECT_EQ(run.Status, 0) << command << run.Err;
        EXPECT_EQ(run.Out, "vorn (Vorn Plug-in) 2.0.46\n") << command;
    }
}

TEST(Usage, AMistypedCommandIsNamedAsOne) {
    // The first row has an operand after the wrong word. The message must still name only the
    // command, and status 2 rather than 1 shows that the file was not what failed.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"repiar", "letter.eml"}, {"frobnicate"}}) {
        const TVornRun run = RunVorn(args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Err, "vorn: unknown command \"" + args[0] + "\"; 'vorn --help' lists them\n");
    }
}

TEST(Usage, AnUnknownOptionIsNamed) {
    // The option stands once where a command is expected and once after a valid command; both must
    // name it.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--bogus"}, {"decode-qp", "--bogus"}}) {
        const TVornRun run = RunVorn(args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find("--bogus"), std::string::npos) << run.Err;
    }
}

TEST(Usage, HelpOrVersionThatCannotBeWrittenIsAFailureToldOnce) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"--version"}, {"convert", "--help"}, {"repair", "--version"}}) {
        // /dev/full can be opened, but writes to it fail with ENOSPC. Comparing Err whole proves
        // that the failure is reported once and not again at exit.
        const TVornRun run = RunVornTo(args, "", "/dev/full");
        EXPECT_EQ(run.Status, 1) << args[0];
        EXPECT_EQ(run.Err, "vorn: -: Cannot write the output: No space left on device\n")
            << args[0];
    }
}

// troff writes a hyphen as "\-".
std::string Troff(const std::string& text) {
    // For example, "--to" becomes "\-\-to", the form in which the man page source has to be
    // searched.
    std::string troff;
    for (const char c : text)
        troff += c == '-' ? std::string("\\-") : std::string(1, c);
    return troff;
}

// The long options a help text lists.
std::set<std::string> OptionsIn(const std::string& help) {
    std::set<std::string> options;
    // A letter must follow the two hyphens, so short options such as -i are not collected. A match
    // ends at the first character outside the set, such as a blank, a comma or "=".
    const std::regex option("--[a-z][a-z0-9-]*");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

TEST(Usage, HelpDescribesEverySubcommandAndTheManPageEveryOption) {
    const TVornRun top = RunVorn({"--help"});
    EXPECT_EQ(top.Status, 0);
    const std::string manPage = ReadFile(VORN_MAN_PAGE);
    // ReadFile gives an empty string for a file it cannot open, so a wrong path stops the test
    // here instead of failing once for every option.
    ASSERT_NE(manPage, "");
    for (const std::string& command : kSubcommands) {
        // The line break and the two blanks tie the name to the start of a list line; a mention
        // within a sentence does not count.
        EXPECT_NE(top.Out.find("\n  " + command + " "), std::string::npos) << command;
        const TVornRun help = RunVorn({command, "--help"});
        EXPECT_EQ(help.Status, 0) << command;
        EXPECT_NE(help.Out.find("Usage: vorn " + command), std::string::npos) << help.Out;
        EXPECT_NE(manPage.find(".SS " + Troff(command)), std::string::npos) << command;
        for (const std::string& option : OptionsIn(help.Out))
            EXPECT_NE(manPage.find(Troff(option)), std::string::npos)
                << command << " " << option << " is not in the man page";
    }
}

} // namespace
} // namespace vorn::test
