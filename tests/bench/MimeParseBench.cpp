// SetMessageCharset on multipart messages of 10 KiB, 1 MiB and 32 MiB: the walk over the body
// for delimiter lines is the part that grows with the message, so the cost per byte should not.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "mime/MimeParse.h"
#include "tests/bench/CyrillicText.h"

namespace vorn {
namespace {

constexpr std::size_t kKiB = 1024;
// Body lines of a usual mail width, parts of a few kilobytes each.
constexpr std::size_t kLineBytes = 72;
constexpr std::size_t kLinesPerPart = 50;

struct TMessage {
    TLines Lines;
    std::size_t Bytes = 0; // with a CR LF after every line, as in the file
};

TMessage MultipartMessage(std::size_t size) {
    TMessage m;
    auto add = [&m](std::string line) {
        m.Bytes += line.size() + 2;
        m.Lines.push_back(std::move(line));
    };
    add("From: a@example.org");
    add("Mime-Version: 1.0");
    add("Content-Type: multipart/mixed; boundary=\"vorn-bench\"");
    add("");
    const std::string text = bench::CyrillicText(size);
    std::size_t used = 0;
    while (m.Bytes < size) {
        add("--vorn-bench");
        add("Content-Type: text/plain; charset=iso-8859-1");
        add("Content-Transfer-Encoding: 8bit");
        add("");
        for (std::size_t i = 0; i < kLinesPerPart && m.Bytes < size; ++i) {
            if (used + kLineBytes > text.size())
                used = 0;
            add(text.substr(used, kLineBytes));
            used += kLineBytes;
        }
    }
    add("--vorn-bench--");
    add("");
    return m;
}

void BM_SetMessageCharset(benchmark::State& state) {
    const TMessage original = MultipartMessage(static_cast<std::size_t>(state.range(0)));
    {
        // A parse that failed early would time a call that does nothing.
        TLines probe = original.Lines;
        SetMessageCharset(probe, "koi8-r");
        if (probe == original.Lines) {
            state.SkipWithError("SetMessageCharset rewrote nothing");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        TLines message = original.Lines;
        state.ResumeTiming();
        SetMessageCharset(message, "koi8-r");
        benchmark::DoNotOptimize(message.data());
        state.PauseTiming();
        message = {}; // freed outside the timing
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * original.Bytes));
    state.counters["message_bytes"] = static_cast<double>(original.Bytes);
}
BENCHMARK(BM_SetMessageCharset)
    ->Arg(10 * kKiB)
    ->Arg(1024 * kKiB)
    ->Arg(32 * 1024 * kKiB)
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorn

BENCHMARK_MAIN();
