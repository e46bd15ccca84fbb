// vorn: the plug-in's engine as a command, for mail filters, scripts and terminals.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "cli/Commands.h"
#include "cli/FileLoop.h"
#include "cli/Version.h"
#include "plugin/ModuleStartup.h"
#include "settings/VersionInfo.h"

namespace vorn::cli {

namespace {

const std::vector<std::string> kAllCharsets = {"koi8-r", "windows-1251", "utf-8"};
const std::vector<std::string> kEightBitCharsets = {"koi8-r", "windows-1251"};

TCharset CharsetOf(const std::string& name) {
    return name == "koi8-r"  ? TCharset::KOI8R
           : name == "utf-8" ? TCharset::UTF8
                             : TCharset::Windows1251;
}

// A charset name out of the given ones, in any letter case; the variable receives it as listed.
CLI::Option* AddCharsetOption(CLI::App& command, const std::string& name, std::string& value,
                              const std::vector<std::string>& names,
                              const std::string& description) {
    return command.add_option(name, value, description)
        ->transform(
            [](std::string text) {
                for (char& c : text)
                    if (c >= 'A' && c <= 'Z')
                        c = static_cast<char>(c - 'A' + 'a');
                return text;
            },
            "", "lower case")
        ->check(CLI::IsMember(names))
        ->option_text("CHARSET");
}

// FILE... and -i/--in-place, which every subcommand but analyze takes.
void AddFiles(CLI::App& command, TRunOptions& run, bool inPlace) {
    if (inPlace)
        command.add_flag("-i,--in-place", run.InPlace,
                         "rewrite each FILE through a temporary file and a rename");
    command.add_option("FILE", run.Files, "messages to read (none or -: standard input)")
        ->option_text("...");
}

class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
    app.set_version_flag("--version", "vorn (Vorn Plug-in) " + GetVersionText());
    app.require_subcommand(1);
    app.get_formatter()->column_width(26);

    TRunOptions run;
    TConvertOptions convert;
    std::string to;
    std::string from;
    bool json = false;
    TCorrectHeadersOptions correct;
    std::vector<std::string> customHeaders;
    bool noAnalyze = false;
    std::string defaultCharset = "koi8-r";
    TTextToolOptions tool;
    std::string translitFrom = "windows-1251";

    CLI::App* convertCommand = app.add_subcommand(
        "convert", "Convert whole messages between koi8-r and Windows-1251, or into UTF-8");
    AddCharsetOption(*convertCommand, "--to", to, kAllCharsets,
                     "koi8-r, windows-1251 or utf-8: the charset to write")
        ->required()
        ->option_text("CHARSET REQUIRED");
    AddCharsetOption(*convertCommand, "--from", from, kEightBitCharsets,
                     "koi8-r or windows-1251: the input's charset (default: the other one; "
                     "needed with --to utf-8)");
    convertCommand->add_flag("--crlf", convert.Crlf,
                             "end every line with CR LF, as the plug-in's translators write "
                             "(default: line ends as they come)");
    AddFiles(*convertCommand, run, true);

    CLI::App* analyzeCommand =
        app.add_subcommand("analyze", "Show the charset analyser's four shares and its verdict");
    analyzeCommand->add_flag("--json", json,
                             "one JSON object per FILE and line: file, shares, verdict (0 to 3, "
                             "4 for none), label");
    AddFiles(*analyzeCommand, run, false);

    CLI::App* repairCommand = app.add_subcommand(
        "repair", "Undo the conversion too many that the analyser finds, as \"Apply\" does");
    AddFiles(*repairCommand, run, true);

    CLI::App* correctCommand = app.add_subcommand(
        "correct-headers", "Label outgoing mail's charset in Content-Type, add X-Vorn-Plugin-Info "
                           "and custom headers");
    AddCharsetOption(*correctCommand, "--charset", correct.Charset, kEightBitCharsets,
                     "koi8-r or windows-1251: the message's charset, chosen by the user "
                     "(default: the analyser's verdict, else --default)");
    correctCommand->add_flag("--no-analyze", noAnalyze,
                             "do not ask the analyser: without --charset use --default");
    AddCharsetOption(*correctCommand, "--default", defaultCharset, kEightBitCharsets,
                     "koi8-r or windows-1251: the charset when nothing else decides (default: "
                     "koi8-r)");
    correctCommand
        ->add_option("--header", customHeaders,
                     "add the custom header \"Name: value\" (repeatable, kept in order)")
        ->allow_extra_args(false)
        ->option_text("\"NAME: VALUE\"");
    correctCommand->add_flag("--crlf", correct.Crlf,
                             "end every line with CR LF, as the plug-in writes (default: LF when "
                             "the input's lines end in LF)");
    AddFiles(*correctCommand, run, true);

    CLI::App* headersCommand =
        app.add_subcommand("decode-headers", "Decode RFC 1522 encoded words in the header block");
    headersCommand->add_flag("--all", tool.AllWords,
                             "decode every encoded word of a line (default: the first, as the "
                             "window's command does)");
    AddFiles(*headersCommand, run, true);

    CLI::App* qpCommand = app.add_subcommand("decode-qp", "Decode a quoted-printable text");
    AddFiles(*qpCommand, run, true);

    CLI::App* utf8Command = app.add_subcommand(
        "decode-utf8",
        "Decode a UTF-8 text into Windows-1251 (on Windows: the system's code page)");
    AddFiles(*utf8Command, run, true);

    CLI::App* translitCommand =
        app.add_subcommand("translit", "Write the Russian letters of a text in Latin ones");
    AddCharsetOption(*translitCommand, "--from", translitFrom, kEightBitCharsets,
                     "koi8-r or windows-1251: the text's charset (default: windows-1251)");
    AddFiles(*translitCommand, run, true);

    try {
        app.parse(argc, argv);
        if (run.InPlace) {
            if (run.Files.empty())
                throw TUsageError("--in-place needs at least one FILE");
            for (const std::string& file : run.Files)
                if (file == "-")
                    throw TUsageError("--in-place cannot rewrite standard input");
        }
        if (convertCommand->parsed() && from.empty() && CharsetOf(to) == TCharset::UTF8)
            throw TUsageError("convert --to utf-8 needs --from koi8-r or --from windows-1251");
        for (const std::string& text : customHeaders) {
            TCustomHeaderDef header;
            if (!ParseCustomHeader(text, header))
                throw TUsageError("--header \"" + text +
                                  "\" is not \"Name: value\" with a header name and no line "
                                  "break");
            correct.Headers.push_back(header);
        }
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? kExitOk : kExitUsage;
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "vorn: %s\n", e.what());
        return kExitUsage;
    }

    TOperation operation;
    if (convertCommand->parsed()) {
        convert.To = CharsetOf(to);
        if (!from.empty())
            convert.From = CharsetOf(from);
        else
            convert.From = convert.To == TCharset::KOI8R ? TCharset::Windows1251 : TCharset::KOI8R;
        operation = ConvertOperation(convert);
    } else if (analyzeCommand->parsed()) {
        operation = AnalyzeOperation(json);
    } else if (repairCommand->parsed()) {
        operation = RepairOperation();
    } else if (correctCommand->parsed()) {
        correct.Analyze = !noAnalyze;
        correct.KOI8Default = defaultCharset == "koi8-r";
        operation = CorrectHeadersOperation(correct);
    } else {
        tool.Tool = headersCommand->parsed() ? TTextTool::DecodeHeaders
                    : qpCommand->parsed()    ? TTextTool::DecodeQP
                    : utf8Command->parsed()  ? TTextTool::DecodeUTF8
                                             : TTextTool::Translit;
        tool.From = CharsetOf(translitFrom);
        operation = TextToolOperation(tool);
    }
    return RunOnInputs(run, operation);
}

} // namespace

} // namespace vorn::cli

int main(int argc, char** argv) {
#ifdef _WIN32
    // Every byte passes: no CR LF translation, no end at a Ctrl+Z.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    vorn::cli::UseOwnVersion();
    vorn::StartModules();
    const int status = vorn::cli::Run(argc, argv);
    vorn::StopModules();
    return status;
}
