// Judges from its letter pairs whether a text is Vorn-R, Windows-1251, or one of the two states a
// wrong conversion between them leaves behind.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "analysis/DigramTable.h"

namespace vorn {

// The readings in their fixed order: 0 Vorn-R, 1 Windows-1251, 2 Vorn-R converted by Win2KOI once
// more, 3 Windows-1251 converted by KOI2Win.
inline constexpr int kReadingCount = 4;
// The verdict when no reading wins clearly.
inline constexpr std::uint8_t kNoVerdict = 4;

// Row i of each table is digram row i as the pair looks in that reading, with the row's weight.
using TReadingTable = std::array<TDigramRow, kDigramRows>;
extern std::array<TReadingTable, kReadingCount> ReadingTables;

struct TAnalysisResult {
    double Shares[kReadingCount]; // percent of the summed score, in reading order
    std::uint8_t Verdict;         // the winning reading, or kNoVerdict
};

// Module start-up, after BuildCodeTables: fills the reading tables and the pair lookup.
void BuildReadingTables();

// How many of the text's non-overlapping pairs (bytes 1-2, 3-4, ...; a last odd byte is ignored)
// are first, second.
std::int64_t CountPairs(std::string_view text, std::uint8_t first, std::uint8_t second);

// The weighted count of the reading's digrams on the text's pair grid; reading is 0 to 3. The sum
// is kept in 64 bits and saturates at INT32_MAX: callers compare two scores of at most 10240
// characters (far below the limit), and a longer text must not wrap round to a small or negative
// score.
std::int32_t DigramScore(std::string_view text, int reading);

// The four scores in one pass over the text, in 64 bits, which no text length can overflow.
std::array<std::int64_t, kReadingCount> ReadingScores(std::string_view text);

// The shares of the four readings and the verdict; zero shares and kNoVerdict when nothing scores.
TAnalysisResult AnalyzeText(std::string_view text);

// The shares and the verdict for four given scores: AnalyzeText without the scoring.
TAnalysisResult AnalyzeScores(const std::array<std::int64_t, kReadingCount>& scores);

} // namespace vorn
