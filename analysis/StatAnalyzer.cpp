#include "analysis/StatAnalyzer.h"

#include <cstddef>
#include <limits>

#include "codec/Encodings.h"
#include "platform/CursorUtils.h"

namespace vorn {

std::array<TReadingTable, kReadingCount> ReadingTables{};

namespace {

// The weights a byte pair carries in the four readings. Only the pairs of the four reading tables
// carry any, so they are kept once each in a short list, and every byte pair (first * 256 +
// second) holds the 16-bit place of its weights there, 0 for the zero weights of a pair that is
// no digram. The two tables stay in the second-level cache beside the text streaming through,
// which one table of four weights for every pair (1 MiB) does not.
struct TPairWeights {
    std::int32_t Reading[kReadingCount];
};
constexpr std::size_t kMostWeightedPairs = 1 + kReadingCount * kDigramRows;
std::array<TPairWeights, kMostWeightedPairs> gWeights{};
std::array<std::uint16_t, 65536> gWeightsOfPair{};
static_assert(kMostWeightedPairs <= 65536, "a place must fit 16 bits");

constexpr std::size_t PairIndex(std::uint8_t first, std::uint8_t second) {
    return static_cast<std::size_t>(first) << 8 | second;
}

// Pairs are summed in 32-bit lanes for this many pairs at a time, then added to the 64-bit totals;
// the block is small enough that a lane cannot overflow.
constexpr std::size_t kBlockPairs = 4096;
static_assert(static_cast<std::int64_t>(kMaxDigramWeight) * kBlockPairs <=
                  std::numeric_limits<std::int32_t>::max(),
              "a block of pairs must fit a 32-bit lane");

std::array<std::int64_t, kReadingCount> SumReadings(std::string_view text) {
    std::array<std::int64_t, kReadingCount> total{};
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t pairs = text.size() / 2;
    for (std::size_t start = 0; start < pairs; start += kBlockPairs) {
        const std::size_t end = pairs - start < kBlockPairs ? pairs : start + kBlockPairs;
        std::int32_t lane[kReadingCount] = {0, 0, 0, 0};
        for (std::size_t i = start; i < end; ++i) {
            const TPairWeights& w =
                gWeights[gWeightsOfPair[PairIndex(bytes[2 * i], bytes[2 * i + 1])]];
            for (int r = 0; r < kReadingCount; ++r)
                lane[r] += w.Reading[r];
        }
        for (int r = 0; r < kReadingCount; ++r)
            total[static_cast<std::size_t>(r)] += lane[r];
    }
    return total;
}

} // namespace

void BuildReadingTables() {
    gWeights = {};
    gWeightsOfPair = {};
    std::uint16_t used = 1; // place 0 holds the zero weights
    for (std::size_t i = 0; i < kDigramRows; ++i) {
        const TDigramRow& row = DigramTable[i];
        const std::uint8_t a = row.First;
        const std::uint8_t b = row.Second;
        const TCodeTable& w2k = Win2KOITable;
        const std::uint8_t shown[kReadingCount][2] = {
            {w2k[a], w2k[b]},
            {a, b},
            {w2k[w2k[a]], w2k[w2k[b]]},
            {KOI2WinTable[a], KOI2WinTable[b]},
        };
        for (std::size_t r = 0; r < kReadingCount; ++r) {
            ReadingTables[r][i] = {shown[r][0], shown[r][1], row.Weight};
            std::uint16_t& place = gWeightsOfPair[PairIndex(shown[r][0], shown[r][1])];
            if (place == 0)
                place = used++;
            gWeights[place].Reading[r] = row.Weight;
        }
    }
}

std::int64_t CountPairs(std::string_view text, std::uint8_t first, std::uint8_t second) {
    std::int64_t count = 0;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        if (static_cast<std::uint8_t>(text[i]) == first &&
            static_cast<std::uint8_t>(text[i + 1]) == second)
            ++count;
    return count;
}

std::array<std::int64_t, kReadingCount> ReadingScores(std::string_view text) {
    TWaitCursor wait;
    return SumReadings(text);
}

std::int32_t DigramScore(std::string_view text, int reading) {
    TWaitCursor wait;
    const std::int64_t score = SumReadings(text)[static_cast<std::size_t>(reading)];
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(score < kMax ? score : kMax);
}

TAnalysisResult AnalyzeText(std::string_view text) {
    TWaitCursor wait;
    return AnalyzeScores(SumReadings(text));
}

TAnalysisResult AnalyzeScores(const std::array<std::int64_t, kReadingCount>& scores) {
    TAnalysisResult result{{0, 0, 0, 0}, kNoVerdict};
    std::int64_t sum = 0;
    for (std::int64_t s : scores)
        sum += s;
    if (sum <= 0)
        return result;

    double fraction[kReadingCount];
    for (std::size_t r = 0; r < kReadingCount; ++r) {
        fraction[r] = static_cast<double>(scores[r]) / static_cast<double>(sum);
        result.Shares[r] = fraction[r] * 100;
    }
    // Ties go to the lower reading: a later one wins only when strictly greater.
    std::size_t best = 0;
    for (std::size_t r = 1; r < kReadingCount; ++r)
        if (fraction[r] > fraction[best])
            best = r;
    std::size_t second = best == 0 ? 1 : 0;
    for (std::size_t r = second + 1; r < kReadingCount; ++r)
        if (r != best && fraction[r] > fraction[second])
            second = r;
    // The best must beat the second by more than half again; a second of zero always loses.
    if (fraction[second] == 0 || fraction[best] / fraction[second] > 1.5)
        result.Verdict = static_cast<std::uint8_t>(best);
    return result;
}

} // namespace vorn
