// AnalyzeText over 1 MiB of Russian text against the least a scorer can do: one table lookup per
// non-overlapping byte pair of the same buffer.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"
#include "tests/bench/CyrillicText.h"

namespace vorn {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;
// The header corrector's limit on the text it analyses.
constexpr std::size_t kAnalysisCap = 10240;

const std::string& Text() {
    static const std::string text = bench::CyrillicText(kMiB);
    return text;
}

void BM_AnalyzeText(benchmark::State& state) {
    const std::string& text = Text();
    for (auto _ : state) {
        TAnalysisResult result = AnalyzeText(text);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AnalyzeText);

void BM_PairLookupLoop(benchmark::State& state) {
    const std::string& text = Text();
    static std::array<std::int32_t, 65536> weights{};
    for (const TDigramRow& row : ReadingTables[1])
        weights[static_cast<std::size_t>(row.First) << 8 | row.Second] = row.Weight;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::size_t i = 0; i + 1 < text.size(); i += 2)
            sum += weights[static_cast<std::size_t>(bytes[i]) << 8 | bytes[i + 1]];
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PairLookupLoop);

void BM_DigramScoreAtTheCorrectorsLimit(benchmark::State& state) {
    const std::string text = Text().substr(0, kAnalysisCap);
    for (auto _ : state) {
        std::int32_t k = DigramScore(text, 0);
        std::int32_t w = DigramScore(text, 1);
        benchmark::DoNotOptimize(k);
        benchmark::DoNotOptimize(w);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DigramScoreAtTheCorrectorsLimit);

} // namespace
} // namespace vorn

int main(int argc, char** argv) {
    vorn::BuildCodeTables();
    vorn::BuildReadingTables();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
