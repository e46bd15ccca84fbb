// The two scores the header corrector asks for, on the most text it analyses. AnalyzeText on whole
// messages, against the plain pair-sum loop, is in TextOpsBench.cpp.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"
#include "tests/bench/CyrillicText.h"

namespace vorn {
namespace {

// The header corrector's limit on the text it analyses.
constexpr std::size_t kAnalysisCap = 10240;

void BM_DigramScoreAtTheCorrectorsLimit(benchmark::State& state) {
    const std::string text = bench::CyrillicText(kAnalysisCap);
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
