// CorrectHeaders on message files of 10 KiB, 1 MiB and 32 MiB, the whole call timed: reading the
// file into lines, the analyser, the charset rewrite, the comparison with the copy, the inserted
// headers and the write. Only the analyser is capped, so the cost per byte should stay flat.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>

#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"
#include "platform/ModuleInfo_mem.h"
#include "platform/Registry_mem.h"
#include "plugin/ModuleStartup.h"
#include "plugin/Translator.h"
#include "settings/PluginDef.h"
#include "tests/bench/CyrillicText.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kSizes[] = {10 * kKiB, 1024 * kKiB, 32 * 1024 * kKiB};
// Body lines are wrapped at the first blank past this column, as a mail client would.
constexpr std::size_t kWrapColumn = 66;

const std::string kHeaders = "From: anna@example.org\r\n"
                             "To: boris@example.org\r\n"
                             "Subject: bench\r\n"
                             "Mime-Version: 1.0\r\n"
                             "Content-Type: text/plain; charset=iso-8859-1\r\n"
                             "Content-Transfer-Encoding: 8bit\r\n"
                             "\r\n";

fs::path& Dir() {
    static fs::path dir;
    return dir;
}

fs::path InputPath(std::size_t size) {
    return Dir() / ("in-" + std::to_string(size) + ".eml");
}

// A text message of exactly size bytes with a Russian Windows-1251 body in CR LF lines.
std::string Message(std::size_t size) {
    const std::string text = bench::CyrillicText(size);
    std::string message = kHeaders;
    message.reserve(size + 2);
    std::size_t column = 0;
    for (const char c : text) {
        if (message.size() + 2 >= size)
            break;
        if (c == ' ' && column >= kWrapColumn) {
            message += "\r\n";
            column = 0;
        } else {
            message += c;
            column = (c == '\r' || c == '\n') ? 0 : column + 1;
        }
    }
    if (message.back() == '\r')
        message.pop_back();
    message.append(size - message.size() - 2, '.');
    message += "\r\n";
    return message;
}

std::string ReadHead(const fs::path& path, std::size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string head(bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

void BM_CorrectHeaders(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string input = InputPath(size).string();
    const std::string output = (Dir() / ("out-" + std::to_string(size) + ".eml")).string();
    for (auto _ : state) {
        // The host names a fresh output file; truncating an old one would add the file
        // system's cost of freeing its blocks.
        state.PauseTiming();
        fs::remove(output);
        state.ResumeTiming();
        CorrectHeaders(input, output, nullptr);
    }

    // The run measured the full path only if the analyser chose Windows-1251, the charset was
    // rewritten and both custom headers went in.
    const std::string expectedHead = "From: anna@example.org\r\n"
                                     "To: boris@example.org\r\n"
                                     "Subject: bench\r\n"
                                     "Mime-Version: 1.0\r\n"
                                     "Content-Type: text/plain; charset=windows-1251\r\n"
                                     "Content-Transfer-Encoding: 8bit\r\n"
                                     "X-Vorn-Plugin-Info: v2.0.46\r\n"
                                     "X-Bench: one\r\n"
                                     "X-Mailer-Note: two\r\n"
                                     "\r\n";
    if (ReadHead(output, expectedHead.size()) != expectedHead)
        state.SkipWithError("the corrected message is not the expected one");
    if (fs::file_size(output) != size + expectedHead.size() - kHeaders.size())
        state.SkipWithError("the corrected message has the wrong size");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(size));
    state.counters["message_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_CorrectHeaders)
    ->Arg(static_cast<std::int64_t>(kSizes[0]))
    ->Arg(static_cast<std::int64_t>(kSizes[1]))
    ->Arg(static_cast<std::int64_t>(kSizes[2]))
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The settings as ems_plugin_init loads them, over the in-memory registry: analyser on,
// custom headers enabled with two entries.
void LoadSettings() {
    using platform::RegDword;
    using platform::RegSz;
    const std::string key = "Software\\Oru\\Vorn Plug-in\\2.0\\Custom headers";
    const auto set = [&key](const char* name, const platform::TRegValue& value) {
        platform::memreg::SetValue(platform::TRegRoot::CurrentUser, key, name, value);
    };
    set("No", RegDword(0));
    set("Disabled", RegDword(0));
    set("Count", RegDword(2));
    set("Header0", RegSz("X-Bench"));
    set("Value0", RegSz("one"));
    set("Header1", RegSz("X-Mailer-Note"));
    set("Value1", RegSz("two"));
    // Version 2.0.0.46, as the DLL's resource carries it.
    platform::modinfo::SetFileVersion(platform::TFileVersion{0x00020000u, 46u});
    SystemSettings = new TSystemSettings("Oru", "Vorn Plug-in", "2.0");
}

} // namespace
} // namespace vorn

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    vorn::BuildTables();
    vorn::LoadSettings();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    vorn::Dir() = fs::temp_directory_path() / ("vorn-corrector-bench-" + std::to_string(getpid()));
    fs::create_directories(vorn::Dir());
    for (const std::size_t size : vorn::kSizes) {
        const std::string message = vorn::Message(size);
        std::ofstream(vorn::InputPath(size), std::ios::binary) << message;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::error_code ignored;
    fs::remove_all(vorn::Dir(), ignored);
    delete vorn::SystemSettings;
    vorn::SystemSettings = nullptr;
    return 0;
}
