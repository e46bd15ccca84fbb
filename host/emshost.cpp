// emshost: a reference host for EMS translator plug-ins, a stand-in for the mail client.
// It creates the mail client's main window, loads a plug-in DLL and drives its entry points
// from the command line, printing what a host receives.
#include "plugin/ems_win.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

using vorn::TMessageFileRec;
using vorn::TMimeText;
using vorn::TMimeTypeRec;
using vorn::TPluginInfoRec;
using vorn::TTranslatorRec;

using TResult = vorn::TEmsResult;
using TValue = vorn::TEmsValue;

// Printed word for word by --help; as a raw string it keeps its line breaks and the backslash in
// the example. Nothing ties it to kCommands, so a command added or changed there has to be
// described here by hand.
constexpr char kUsage[] =
    R"(usage: emshost.exe [options] PLUGIN.dll COMMAND [ARGS]... [COMMAND [ARGS]...]...

Loads an EMS translator plug-in and calls its entry points in the order given, printing
what the host receives. Before loading, it creates a hidden main window of the mail
client's class, so that the plug-in can find it on this thread.

Commands (each takes a fixed number of arguments):
  version                         ems_plugin_version: the interface version
  init                            ems_plugin_init: id, translator count, description, icon
  info ID|all                     ems_translator_info for one translator or for ids 1 to 4
  can ID TYPE/SUBTYPE KIND        ems_can_translate for a message of that MIME type and
                                  request kind (4 asks to translate a message on display)
  translate ID TYPE/SUBTYPE PROPERTY INPUT OUTPUT
                                  ems_translate_file from INPUT to OUTPUT; PROPERTY is the
                                  message's property text ("K", "W"), or - for none
  config                          ems_plugin_config: the plug-in's Options dialog; the
                                  result when it closes (follow with info 2 to see the
                                  header corrector's flags)
  queued ID PROPERTY FLAG         ems_queued_properties on the property text (- for none)
                                  and the on/off flag of a queued message: the plug-in's
                                  dialog, then the text and flag the host gets back
  standalone                      non_plugin_entry with the main window
  finish                          ems_plugin_finish
  memory                          this process's memory so far: peak and current private
                                  bytes and working set (GetProcessMemoryInfo), in KiB
  convert-folder FOLDER OUTDIR    the whole tour: version, init, info all, then every file
                                  of FOLDER through translators 3 and 4 into
                                  OUTDIR/translator-3/ and OUTDIR/translator-4/, then finish

Options:
  --window-class NAME   class of the main window (default TesselMainWindow)
  --help                this text

Every block that the plug-in hands over is returned through ems_free; the host reports
each ems_free that does not answer 0. Exit status: 0 when every command ran, no entry
point answered 1 (failure) and every block came back (with convert-folder, also when every
conversion answered 0); 1 when an entry point answered 1, a conversion of convert-folder
did not answer 0 or an ems_free failed; 2 on a usage error or a plug-in that cannot be
loaded.

Example:
  emshost.exe Vorn.dll version init info all can 3 text/plain 4 \
      translate 3 text/plain - in.txt out.txt finish
)";

// The one answer that Noted counts against the exit status. Other non-zero answers, such as 2 or
// 12, are only printed, except that ems_free and the conversions of convert-folder are held to
// stricter tests of their own.
constexpr TResult kFailure = 1;

// For printed output only. The callers print the number beside the name, so an answer outside the
// list still shows its value next to "unexpected".
const char* ResultName(TResult result) {
    switch (result) {
    case 0:
        return "done";
    case 1:
        return "failure";
    case 2:
        return "declines";
    case 3:
        return "unknown translator";
    case 10:
        return "takes";
    case 12:
        return "not saved";
    default:
        return "unexpected";
    }
}

// Looks up one entry point and ends the process with status 2 when it is missing, so a caller
// never gets a null pointer. T must match the exported function's signature and calling
// convention, since the cast checks neither.
template <typename T> T Export(HMODULE module, const char* name) {
    FARPROC proc = GetProcAddress(module, name);
    if (!proc) {
        std::fprintf(stderr, "emshost: the plug-in does not export %s\n", name);
        std::exit(2);
    }
    // The detour through void* avoids the compiler's warning about casting between unrelated
    // function pointer types.
    return reinterpret_cast<T>(reinterpret_cast<void*>(proc));
}

// Keeps a null pointer apart from an empty text: null prints as (null), an empty string as a pair
// of quotes.
std::string Quoted(const char* text) {
    if (!text)
        return "(null)";
    std::string quoted(1, '"');
    quoted.append(text).push_back('"');
    return quoted;
}

// The plug-in's entry points with one method per call, each printing what came back. The pointers
// lead into the loaded module, so no method that calls the plug-in may run after FreeLibrary. The
// counters add up over the whole run and decide the exit status at its end.
class THost {
public:
    // All ten exports are resolved here, whichever commands follow, so a plug-in lacking one of
    // them is turned away before its first entry point is called.
    THost(HMODULE module, HWND window)
        : FWindow(window), FVersion(Export<vorn::TPluginVersionProc>(module, "ems_plugin_version")),
          FInit(Export<vorn::TPluginInitProc>(module, "ems_plugin_init")),
          FInfo(Export<vorn::TTranslatorInfoProc>(module, "ems_translator_info")),
          FCan(Export<vorn::TCanTranslateProc>(module, "ems_can_translate")),
          FTranslate(Export<vorn::TTranslateFileProc>(module, "ems_translate_file")),
          FConfig(Export<vorn::TPluginConfigProc>(module, "ems_plugin_config")),
          FQueued(Export<vorn::TQueuedPropertiesProc>(module, "ems_queued_properties")),
          FFinish(Export<vorn::TPluginFinishProc>(module, "ems_plugin_finish")),
          FFree(Export<vorn::TFreeProc>(module, "ems_free")),
          FStandalone(Export<vorn::TNonPluginEntryProc>(module, "non_plugin_entry")) {}

    // The version starts at 0, which is what gets printed if the plug-in leaves it unset.
    void Version() {
        std::int16_t version = 0;
        const TResult result = Noted(FVersion(&version));
        std::printf("ems_plugin_version -> %d (%s): interface version %d\n", result,
                    ResultName(result), version);
    }

    // The record starts zeroed, so a field that the plug-in does not fill prints as null and is
    // skipped by Free. The blocks go back only after printing, which still reads them.
    void Init() {
        TPluginInfoRec info{};
        const TResult result = Noted(FInit(0, 0, 0, &info));
        std::printf("ems_plugin_init -> %d (%s)\n", result, ResultName(result));
        std::printf("  plug-in id %d, %d translators, description %s, icon %s\n", info.PluginId,
                    info.TranslatorCount, Quoted(info.Description).c_str(),
                    IconText(info.Icon).c_str());
        Free(info.Description);
        // This returns the block that holds the icon handle; the icon itself is not destroyed
        // here.
        Free(info.Icon);
    }

    // The record carries the request in and the answer out: only Id is set beforehand, and the Id
    // printed afterwards is the one the plug-in left there.
    void Info(std::int32_t id) {
        TTranslatorRec rec{};
        rec.Id = id;
        const TResult result = Noted(FInfo(0, &rec));
        std::printf("ems_translator_info %d -> %d (%s)\n", id, result, ResultName(result));
        std::printf("  translator %d: name %s, kind %d, flags %d (0x%04X), icon %s\n", rec.Id,
                    Quoted(rec.Name).c_str(), rec.Kind, rec.Flags, static_cast<unsigned>(rec.Flags),
                    IconText(rec.Icon).c_str());
        Free(rec.Name);
        Free(rec.Icon);
    }

    // Here mime has to live until the call returns, because the file record only points into it.
    // The answer is passed on for ConvertFolder, which expects 10.
    TResult Can(std::int32_t id, const std::string& mimeType, std::int32_t request) {
        TTranslatorRec rec{};
        rec.Id = id;
        TMimeText mime(mimeType);
        TMessageFileRec file{};
        file.Request = request;
        file.MimeType = &mime.Rec;
        const TResult result = Noted(FCan(0, &rec, &file, 0));
        std::printf("ems_can_translate %d %s request %d -> %d (%s)\n", id, mimeType.c_str(),
                    request, result, ResultName(result));
        return result;
    }

    TResult Translate(std::int32_t id, const std::string& mimeType, const std::string& property,
                      const std::string& input, const std::string& output) {
        // The records take pointers to writable characters, so the constant strings are copied
        // into vectors and closed with a zero byte. The copies stay the host's and never go
        // through ems_free.
        std::vector<char> properties(property.begin(), property.end());
        properties.push_back('\0');
        TTranslatorRec rec{};
        rec.Id = id;
        // A lone "-" means a null pointer, while an empty argument gives a non-null pointer to an
        // empty text, so both cases can be tried.
        rec.Properties = property == "-" ? nullptr : properties.data();
        TMimeText mime(mimeType);
        std::vector<char> inPath(input.begin(), input.end()), outPath(output.begin(), output.end());
        inPath.push_back('\0');
        outPath.push_back('\0');
        TMessageFileRec in{};
        in.MimeType = &mime.Rec;
        in.FileName = inPath.data();
        TMessageFileRec out{};
        out.FileName = outPath.data();
        const TResult result = Noted(FTranslate(0, &rec, &in, 0, &out, 0));
        std::printf("ems_translate_file %d %s -> %s: %d (%s)\n", id, input.c_str(), output.c_str(),
                    result, ResultName(result));
        // The host leaves this pointer null before the call, so any record found here was put
        // there by the plug-in and has to be given back.
        if (TMimeTypeRec* m = out.MimeType) {
            std::printf("  output MIME type record: version %d, MIME version %s, %s/%s\n",
                        m->Version, Quoted(m->MimeVersion).c_str(), Quoted(m->Type).c_str(),
                        Quoted(m->Subtype).c_str());
            // The three strings go back before the record, since their addresses are read from it.
            Free(m->MimeVersion);
            Free(m->Type);
            Free(m->Subtype);
            Free(m);
        } else {
            std::printf("  no output MIME type record\n");
        }
        return result;
    }

    void Config() {
        const TResult result = Noted(FConfig(0, 0));
        std::printf("ems_plugin_config -> %d (%s)\n", result, ResultName(result));
    }

    // The flag is passed by value, so the plug-in changes this method's copy and the caller's
    // number stays as it was.
    void Queued(std::int32_t id, const std::string& property, std::int32_t flag) {
        // The host's own copy of the property text; a block the plug-in puts in its place
        // is the plug-in's and goes back through ems_free.
        std::vector<char> own(property.begin(), property.end());
        own.push_back('\0');
        TTranslatorRec rec{};
        rec.Id = id;
        rec.Properties = property == "-" ? nullptr : own.data();
        // Remembered to tell an edit in place from a replacement after the call.
        char* const before = rec.Properties;
        const TResult result = Noted(FQueued(0, &rec, &flag));
        std::printf("ems_queued_properties %d -> %d (%s): property text %s, flag %d\n", id, result,
                    ResultName(result), Quoted(rec.Properties).c_str(), flag);
        // An unchanged pointer is still the host's vector, or null, and must not reach ems_free. A
        // different one is the plug-in's block, also when the host passed null; if the plug-in set
        // it to null, Free does nothing.
        if (rec.Properties != before)
            Free(rec.Properties);
    }

    // This entry point gives no answer, so it cannot add to the call failures.
    void Standalone() {
        FStandalone(FWindow, 0, 0, 0);
        std::printf("non_plugin_entry returned\n");
    }

    // Runs only on the finish command or at the end of convert-folder; destroying a THost does not
    // call it.
    void Finish() {
        const TResult result = Noted(FFinish(0));
        std::printf("ems_plugin_finish -> %d (%s)\n", result, ResultName(result));
    }

    int FreeFailures() const { return FFreeFailures; }
    int BlocksFreed() const { return FBlocksFreed; }
    // Calls that answered 1, the interface's failure, and conversions of convert-folder that
    // did not answer 0.
    int CallFailures() const { return FCallFailures; }
    // Lets a command add failures that Noted cannot see, such as an unreadable folder, where no
    // entry point was called.
    void CountFailures(int count) { FCallFailures += count; }

private:
    // The plug-in hands over a pointer to a handle, so there are two levels to check: the holder
    // may be missing, or it may hold a null handle.
    static std::string IconText(const HICON* holder) {
        if (!holder)
            return "(no holder)";
        if (!*holder)
            return "(null handle)";
        // GetIconInfo makes new bitmaps for the caller, which are deleted below once the size has
        // been read.
        ICONINFO info{};
        if (!GetIconInfo(*holder, &info))
            return "(not an icon)";
        BITMAP bitmap{};
        GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        // A black-and-white icon has no colour bitmap; its mask holds two images stacked, so a
        // 32x64 mask means a 32x32 icon.
        const LONG height = info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
        return "non-null, " + std::to_string(bitmap.bmWidth) + "x" + std::to_string(height);
    }

    // Wraps the call of an entry point and passes its answer through unchanged. A new entry point
    // that returns a result needs it too, or its failures will not reach the exit status.
    TResult Noted(TResult result) {
        if (result == kFailure)
            ++FCallFailures;
        return result;
    }

    // The way back for every block the plug-in allocated: it must be released by the plug-in's own
    // ems_free, not by the host's runtime. Null is skipped and not counted, so callers need not
    // test optional fields. Any answer but 0 counts as a failure here, not just 1.
    void Free(void* block) {
        if (!block)
            return;
        const TResult result = FFree(block);
        ++FBlocksFreed;
        if (result != 0) {
            ++FFreeFailures;
            std::printf("  ems_free -> %d (%s)\n", result, ResultName(result));
        }
    }

    // Borrowed from main, which destroys the window; null when it could not be created.
    HWND FWindow;
    vorn::TPluginVersionProc FVersion;
    vorn::TPluginInitProc FInit;
    vorn::TTranslatorInfoProc FInfo;
    vorn::TCanTranslateProc FCan;
    vorn::TTranslateFileProc FTranslate;
    vorn::TPluginConfigProc FConfig;
    vorn::TQueuedPropertiesProc FQueued;
    vorn::TPluginFinishProc FFinish;
    vorn::TFreeProc FFree;
    vorn::TNonPluginEntryProc FStandalone;
    int FFreeFailures = 0;
    int FBlocksFreed = 0;
    int FCallFailures = 0;
};

// A folder that is empty or already ends in a separator is used as it is. Otherwise "in/mail" and
// "a.txt" give "in/mail/a.txt", and one backslash anywhere in the folder makes the added separator
// a backslash.
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\')
        return folder + name;
    // Keep the separator style of the folder given (Wine takes either).
    const char separator = folder.find('\\') == std::string::npos ? '/' : '\\';
    return folder + separator + name;
}

// Names only, without the folder, and no descent into subfolders. A missing folder and one without
// files both give an empty list.
std::vector<std::string> FilesOf(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(JoinPath(folder, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.emplace_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The search order depends on the file system; sorting makes the output of two runs
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Returns the number of conversions that did not answer 0, or -1 for an unreadable folder.
int ConvertFolder(THost& host, const std::string& folder, const std::string& outDir) {
    // The list is complete before the first call and before any output is written, so new output
    // files cannot join the input, and a folder without files leaves the plug-in uncalled.
    const std::vector<std::string> files = FilesOf(folder);
    if (files.empty()) {
        std::printf("convert-folder: no files in %s\n", folder.c_str());
        return -1;
    }
    host.Version();
    host.Init();
    for (std::int32_t id = 1; id <= 4; ++id)
        host.Info(id);
    int failures = 0;
    // The result is ignored because the folder may exist from an earlier run. CreateDirectoryA
    // makes one level only, so OUTDIR has to come before the translator folders inside it.
    CreateDirectoryA(outDir.c_str(), nullptr);
    for (std::int32_t id : {3, 4}) {
        const std::string target = JoinPath(outDir, "translator-" + std::to_string(id));
        CreateDirectoryA(target.c_str(), nullptr);
        for (const std::string& name : files) {
            const std::string input = JoinPath(folder, name);
            const std::string output = JoinPath(target, name);
            // A refusal is counted but the translation is still tried, so one file can add two
            // failures per translator, or four in all.
            if (host.Can(id, "text/plain", 4) != 10)
                ++failures;
            if (host.Translate(id, "text/plain", "-", input, output) != 0)
                ++failures;
        }
    }
    host.Finish();
    std::printf("convert-folder: %zu files through translators 3 and 4, %d failures, output in "
                "%s\n",
                files.size(), failures, outDir.c_str());
    return failures;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Registers the class and creates the window on the calling thread. The style lacks WS_VISIBLE and
// nothing shows the window later, so it stays hidden. Returns null when either step fails, leaving
// the reason in GetLastError for main.
HWND CreateMainWindow(const std::string& className) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className.c_str();
    if (!RegisterClassA(&wc))
        return nullptr;
    return CreateWindowA(className.c_str(), "Tessel", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                         CW_USEDEFAULT, 640, 480, nullptr, nullptr, wc.hInstance, nullptr);
}

// Never returns, which is why Number and CommandNamed need no value to give back after calling it.
[[noreturn]] void UsageError(const std::string& message) {
    std::fprintf(stderr, "emshost: %s (try --help)\n", message.c_str());
    std::exit(2);
}

// Accepts a decimal number only if it takes up the whole argument: "12" passes, while an empty
// text, "12x" and 2147483648 end the program with status 2.
std::int32_t Number(const char* text) {
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an older ERANGE would make a good
    // number look out of range.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // Out of range is refused too rather than clamped to another number.
    if (!*text || *end || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        UsageError(std::string("not a 32-bit number: ") + text);
    return static_cast<std::int32_t>(value);
}

// Peaks as well as current values, so that a run can tell what one call took at most.
void PrintMemory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        std::printf("memory: not available (error %lu)\n", GetLastError());
        return;
    }
    // The pagefile counters are the private bytes. The sizes are divided down to KiB and cast to
    // match %lu, since SIZE_T differs between 32-bit and 64-bit builds.
    std::printf("memory: peak private %lu KiB, private %lu KiB, peak working set %lu KiB, "
                "working set %lu KiB\n",
                static_cast<unsigned long>(counters.PeakPagefileUsage / 1024),
                static_cast<unsigned long>(counters.PagefileUsage / 1024),
                static_cast<unsigned long>(counters.PeakWorkingSetSize / 1024),
                static_cast<unsigned long>(counters.WorkingSetSize / 1024));
}

using TArgs = char**;

// One row per command: its arguments and what it does with them. ArgKinds has one letter per
// argument: '1' a number, 'a' a number or "all", '0' any text.
struct TCommand {
    const char* Name;
    // Its length is also the number of arguments, so "101" stands for three: a number, a text and
    // a number.
    const char* ArgKinds;
    // A plain function pointer, so the lambdas in the table cannot capture anything; what they
    // need comes in through host and args. args points at the first argument after the command's
    // name.
    void (*Run)(THost& host, TArgs args);
};

// CheckCommands and main both go by this table. A row's ArgKinds must cover every args index its
// lambda reads and mark with '1' or 'a' those it passes to Number; otherwise a bad number would
// surface only in the middle of the run.
const TCommand kCommands[] = {
    {"version", "", [](THost& host, TArgs) { host.Version(); }},
    {"init", "", [](THost& host, TArgs) { host.Init(); }},
    {"info", "a",
     [](THost& host, TArgs args) {
         if (std::strcmp(args[0], "all") != 0)
             return host.Info(Number(args[0]));
         for (std::int32_t id = 1; id <= 4; ++id)
             host.Info(id);
     }},
    {"can", "101",
     [](THost& host, TArgs args) { host.Can(Number(args[0]), args[1], Number(args[2])); }},
    {"translate", "10000",
     [](THost& host, TArgs args) {
         host.Translate(Number(args[0]), args[1], args[2], args[3], args[4]);
     }},
    {"config", "", [](THost& host, TArgs) { host.Config(); }},
    {"queued", "101",
     [](THost& host, TArgs args) { host.Queued(Number(args[0]), args[1], Number(args[2])); }},
    {"standalone", "", [](THost& host, TArgs) { host.Standalone(); }},
    {"finish", "", [](THost& host, TArgs) { host.Finish(); }},
    {"convert-folder", "00",
     [](THost& host, TArgs args) {
         const int failures = ConvertFolder(host, args[0], args[1]);
         // An unreadable folder (-1) is a failure too.
         host.CountFailures(failures != 0 ? 1 : 0);
     }},
    {"memory", "", [](THost&, TArgs) { PrintMemory(); }},
};

// Returns a row of the constant table, so the reference stays valid for the whole run. An unknown
// name ends the program.
const TCommand& CommandNamed(const std::string& name) {
    const auto* command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                       [&](const TCommand& c) { return name == c.Name; });
    if (command == std::end(kCommands))
        UsageError("unknown command " + name);
    return *command;
}

int Arity(const TCommand& command) {
    return static_cast<int>(std::strlen(command.ArgKinds));
}

// The whole command line is checked before the plug-in is loaded, so that a typing error
// does not leave a half-run sequence of calls.
void CheckCommands(int i, int argc, char** argv) {
    // The index is this function's own copy, so main still starts at the first command afterwards.
    // The walk advances just as main's does: one step for the name, then the arity.
    while (i < argc) {
        const TCommand& command = CommandNamed(argv[i++]);
        const int arity = Arity(command);
        // With argc 6 and "can" at index 4, i is now 5 and 5 + 3 exceeds 6, so the command is
        // refused before an argument past the end is read.
        if (i + arity > argc)
            UsageError(std::string(command.Name) + " needs " + std::to_string(arity) +
                       " arguments");
        // Only numeric arguments are tested, and the value is thrown away: Number is called for
        // its exit on bad text. Paths and MIME types first matter when the command runs.
        for (int a = 0; a < arity; ++a)
            if (command.ArgKinds[a] == '1' ||
                (command.ArgKinds[a] == 'a' && std::strcmp(argv[i + a], "all") != 0))
                Number(argv[i + a]);
        i += arity;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string windowClass = "TesselMainWindow";
    int i = 1;
    // Options end at the first argument without a leading "--", so they must stand before the
    // plug-in's path.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // The name is taken from the next argument, which the extra step of i skips. As the last
        // argument, with no name after it, the option ends up in the usage error.
        if (option == "--window-class" && i + 1 < argc)
            windowClass = argv[++i];
        else
            UsageError("unknown option " + option);
    }
    if (i >= argc)
        UsageError("no plug-in given");
    const std::string pluginPath = argv[i++];
    if (i >= argc)
        UsageError("no command given");
    CheckCommands(i, argc, argv);

    HWND window = CreateMainWindow(windowClass);
    // Not fatal: the run goes on with a null window, and only this message tells of it.
    if (!window)
        std::printf("emshost: could not create the main window (error %lu)\n", GetLastError());
    HMODULE module = LoadLibraryA(pluginPath.c_str());
    if (!module) {
        std::fprintf(stderr, "emshost: cannot load %s (error %lu)\n", pluginPath.c_str(),
                     GetLastError());
        return 2;
    }
    std::printf("loaded %s\n", pluginPath.c_str());
    THost host(module, window);

    int status = 0;
    // Each command reads its arguments at argv + i, and i then moves past them. For "can 3
    // text/plain 4", args[0] is "3" and i advances by 3 to the next command. A failing call does
    // not stop the loop; the later commands still run.
    while (i < argc) {
        const TCommand& command = CommandNamed(argv[i++]);
        command.Run(host, argv + i);
        i += Arity(command);
    }
    std::printf("ems_free: %d blocks returned, %d refused\n", host.BlocksFreed(),
                host.FreeFailures());
    // Both counters are read after the last command, so one early failure is enough for status 1
    // even if everything after it went well.
    if (host.FreeFailures() != 0 || host.CallFailures() != 0)
        status = 1;
    // Comes after the last use of an entry point. The host object outlives the module here, but
    // its destruction calls nothing in it.
    FreeLibrary(module);
    if (window)
        DestroyWindow(window);
    return status;
}
