// The analyser on arbitrary text: scores are never negative and the header corrector's scores are
// the full analysis's; shares are each score's part of the sum in percent, summing to 100, or all
// 0 with no verdict; a verdict names a reading that beats every other by more than half again.
#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"
#include "plugin/ModuleStartup.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool tables = [] {
        vorn::BuildTables();
        return true;
    }();
    static_cast<void>(tables);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto scores = vorn::ReadingScores(text);
    std::int64_t sum = 0;
    for (std::size_t r = 0; r < vorn::kReadingCount; ++r) {
        VORN_FUZZ_CHECK(scores[r] >= 0);
        VORN_FUZZ_CHECK(vorn::DigramScore(text, static_cast<int>(r)) == scores[r]);
        sum += scores[r];
    }
    const vorn::TAnalysisResult result = vorn::AnalyzeText(text);
    if (sum == 0) {
        for (const double share : result.Shares)
            VORN_FUZZ_CHECK(share == 0);
        VORN_FUZZ_CHECK(result.Verdict == vorn::kNoVerdict);
        return 0;
    }
    double total = 0;
    std::size_t best = 0;
    for (std::size_t r = 0; r < vorn::kReadingCount; ++r) {
        const double expected = 100.0 * static_cast<double>(scores[r]) / static_cast<double>(sum);
        VORN_FUZZ_CHECK(std::fabs(result.Shares[r] - expected) < 1e-9);
        total += result.Shares[r];
        if (scores[r] > scores[best])
            best = r;
    }
    VORN_FUZZ_CHECK(std::fabs(total - 100) < 1e-9);
    // Integer comparisons; the analyser divides doubles, so exact ties at 1.5 may go either way.
    const std::size_t verdict = result.Verdict;
    if (result.Verdict != vorn::kNoVerdict) {
        VORN_FUZZ_CHECK(result.Verdict < vorn::kReadingCount);
        for (std::size_t r = 0; r < vorn::kReadingCount; ++r)
            if (r != verdict)
                VORN_FUZZ_CHECK(2 * scores[verdict] >= 3 * scores[r]);
    } else {
        bool close = false;
        for (std::size_t r = 0; r < vorn::kReadingCount; ++r)
            if (r != best && 2 * scores[best] <= 3 * scores[r])
                close = true;
        VORN_FUZZ_CHECK(close);
    }
    return 0;
}
