// Scores, shares and verdicts of the charset analyser.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"

namespace vorn {
namespace {

using TScores = std::array<std::int64_t, kReadingCount>;

struct TEdgeCase {
    const char* Name;
    std::string Text;
    TScores Scores;
    std::array<double, kReadingCount> Shares;
    int Verdict;
    friend void PrintTo(const TEdgeCase& c, std::ostream* os) { *os << c.Name; }
};

const TEdgeCase kEdgeCases[] = {
    {"empty", "", {0, 0, 0, 0}, {0, 0, 0, 0}, 4},
    {"LatinXX", "XX", {64, 64, 64, 64}, {25, 25, 25, 25}, 4},
    // стол in Windows-1251: ст 21815 + ол 4400
    {"WinStol", "\xF1\xF2\xEE\xEB", {0, 26215, 0, 0}, {0, 100, 0, 0}, 1},
    // стол in Vorn-R; reading 3 sees рн where a Vorn-R text read as Windows-1251 holds ол
    {"VornStol", "\xD3\xD4\xCF\xCC", {26215, 0, 0, 490}, {98.17, 0, 0, 1.83}, 0},
    // привет in Windows-1251; its double conversion reads но in the place of пр
    {"WinPrivet", "\xEF\xF0\xE8\xE2\xE5\xF2", {0, 21692, 14907, 0}, {0, 59.27, 40.73, 0}, 4},
    // СТОЛ: capital Windows-1251 letters are where small Vorn-R letters would be
    {"WinStolCapitals", "\xD1\xD2\xCE\xCB", {860, 6, 0, 6}, {98.62, 0.69, 0, 0.69}, 0},
    // a blank shifts the grid to " с", "то", and a last odd "л"
    {"BlankThenStol", " \xF1\xF2\xEE\xEB", {0, 9712, 0, 0}, {0, 100, 0, 0}, 1},
    // сто: "то" straddles the grid
    {"ThreeLetters", "\xF1\xF2\xEE", {0, 21815, 0, 0}, {0, 100, 0, 0}, 1},
    // no case folding: small Latin xx is no pair of the table
    {"SmallLatin", "xx", {0, 0, 0, 0}, {0, 0, 0, 0}, 4},
};

class EdgeCase : public ::testing::TestWithParam<TEdgeCase> {};

TEST_P(EdgeCase, ScoresEachReading) {
    const TEdgeCase& c = GetParam();
    for (int r = 0; r < kReadingCount; ++r)
        EXPECT_EQ(DigramScore(c.Text, r), c.Scores[static_cast<std::size_t>(r)]) << "reading " << r;
    EXPECT_EQ(ReadingScores(c.Text), c.Scores);
}

TEST_P(EdgeCase, GivesSharesAndVerdict) {
    const TEdgeCase& c = GetParam();
    const TAnalysisResult result = AnalyzeText(c.Text);
    for (std::size_t r = 0; r < kReadingCount; ++r)
        EXPECT_NEAR(result.Shares[r], c.Shares[r], 0.005) << "reading " << r;
    EXPECT_EQ(result.Verdict, c.Verdict);
}

INSTANTIATE_TEST_SUITE_P(StatAnalyzer, EdgeCase, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(StatAnalyzer, SharesOfTheExamplesAddUpToAHundred) {
    for (const TEdgeCase& c : kEdgeCases) {
        const TAnalysisResult result = AnalyzeText(c.Text);
        const double sum =
            result.Shares[0] + result.Shares[1] + result.Shares[2] + result.Shares[3];
        if (c.Scores != TScores{}) {
            EXPECT_NEAR(sum, 100, 1e-9) << c.Name;
        }
    }
}

struct TCountCase {
    const char* Text;
    std::uint8_t First, Second;
    std::int64_t Count;
};

TEST(StatAnalyzer, CountPairsReadsOnlyTheGridOfNonOverlappingPairs) {
    const TCountCase kCases[] = {
        {"", 'a', 'b', 0},
        {"a", 'a', 'b', 0},
        {"ab", 'a', 'b', 1},
        {"aba", 'a', 'b', 1},    // the last odd byte is ignored
        {"xab", 'a', 'b', 0},    // straddles the grid
        {"abab", 'b', 'a', 0},   // so does the ba between the two
        {"ababab", 'a', 'b', 3}, // every grid pair
        {"abxab", 'a', 'b', 1},  // ab | xa | b
        {"\xF1\xF2\xF1\xF2", 0xF1, 0xF2, 2},
        {"\xF1\xF2", 0xF2, 0xF1, 0}, // order matters
        {"AB", 'a', 'b', 0},         // so does case
    };
    for (const TCountCase& c : kCases)
        EXPECT_EQ(CountPairs(c.Text, c.First, c.Second), c.Count) << '"' << c.Text << '"';
}

// The score by its definition: for every row, the row's weight times its count on the grid.
std::int64_t ScoreByRows(const std::string& text, int reading) {
    std::int64_t score = 0;
    for (const TDigramRow& row : ReadingTables[static_cast<std::size_t>(reading)])
        score += CountPairs(text, row.First, row.Second) * row.Weight;
    return score;
}

TEST(StatAnalyzer, OnePassScoreEqualsTheSumOverRowsOnRandomTexts) {
    std::mt19937 random(20261222);
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    for (int round = 0; round < 60; ++round) {
        std::string text;
        const std::size_t pieces = pick(300);
        for (std::size_t k = 0; k < pieces; ++k) {
            switch (pick(3)) {
            case 0: { // a pair of some reading, which may land on or off the grid
                const TDigramRow& row = ReadingTables[pick(kReadingCount)][pick(kDigramRows)];
                text += static_cast<char>(row.First);
                text += static_cast<char>(row.Second);
                break;
            }
            case 1: // any byte
                text += static_cast<char>(pick(256));
                break;
            default: // a letter
                text += static_cast<char>(0xC0 + pick(64));
            }
        }
        for (int r = 0; r < kReadingCount; ++r)
            ASSERT_EQ(DigramScore(text, r), ScoreByRows(text, r)) << "reading " << r;
    }
}

struct TRuleCase {
    const char* Name;
    TScores Scores;
    int Verdict;
};

TEST(StatAnalyzer, VerdictNeedsTheBestAboveOneAndAHalfTimesTheSecond) {
    const TRuleCase kCases[] = {
        // fractions 3/8, 2/8, 2/8, 1/8 are exact in binary: a quotient of exactly 1.5 loses
        {"exactly 1.5", {3000, 2000, 2000, 1000}, 4},
        {"just above 1.5", {3001, 2000, 2000, 1000}, 0},
        {"best last", {1000, 2000, 2000, 3001}, 3},
        {"tie for best", {0, 5000, 5000, 0}, 4},
        {"second of zero", {0, 0, 7, 0}, 2},
        {"nothing scores", {0, 0, 0, 0}, 4},
        {"two equal seconds", {100, 10, 10, 0}, 0},
    };
    for (const TRuleCase& c : kCases)
        EXPECT_EQ(AnalyzeScores(c.Scores).Verdict, c.Verdict) << c.Name;
}

TEST(StatAnalyzer, SharesAreFractionsOfTheSumInPercent) {
    const TAnalysisResult result = AnalyzeScores({1, 1, 0, 2});
    EXPECT_DOUBLE_EQ(result.Shares[0], 25);
    EXPECT_DOUBLE_EQ(result.Shares[1], 25);
    EXPECT_DOUBLE_EQ(result.Shares[2], 0);
    EXPECT_DOUBLE_EQ(result.Shares[3], 50);
    EXPECT_EQ(result.Verdict, 3);
}

// A Windows-1251 sentence of even length, so that copies keep the pair grid: "Мы сидели за
// столом и говорили о новостях." and a line break
const std::string kSentence = "\xCC\xFB \xF1\xE8\xE4\xE5\xEB\xE8 \xE7\xE0 \xF1\xF2\xEE\xEB\xEE\xEC"
                              " \xE8 \xE3\xEE\xE2\xEE\xF0\xE8\xEB\xE8 \xEE \xED\xEE\xE2\xEE\xF1"
                              "\xF2\xFF\xF5.\r\n";

struct TStateCase {
    const char* Name;
    std::string (*Make)(const std::string& win1251);
    int Verdict;
};

TEST(StatAnalyzer, TellsTheFourStatesOfARussianSentenceApart) {
    const TStateCase kStates[] = {
        {"Vorn-R", [](const std::string& t) { return Win2KOI(t); }, 0},
        {"Windows-1251", [](const std::string& t) { return t; }, 1},
        {"Vorn-R converted once more", [](const std::string& t) { return Win2KOI(Win2KOI(t)); }, 2},
        {"Windows-1251 read as Vorn-R", [](const std::string& t) { return KOI2Win(t); }, 3},
    };
    for (const TStateCase& state : kStates)
        EXPECT_EQ(AnalyzeText(state.Make(kSentence)).Verdict, state.Verdict) << state.Name;
}

TEST(StatAnalyzer, LongTextWhoseScoresPassThe32BitRangeKeepsItsVerdict) {
    ASSERT_EQ(kSentence.size() % 2, 0u);
    const TAnalysisResult one = AnalyzeText(kSentence);
    ASSERT_EQ(one.Verdict, 1);

    const std::int64_t perCopy = ReadingScores(kSentence)[1];
    ASSERT_GT(perCopy, 0);
    const std::int64_t copies = std::numeric_limits<std::int32_t>::max() / perCopy + 2;
    std::string text;
    for (std::int64_t i = 0; i < copies; ++i)
        text += kSentence;

    const TScores scores = ReadingScores(text);
    EXPECT_EQ(scores[1], perCopy * copies);
    // A 32-bit score and sum would have wrapped round here.
    EXPECT_GT(scores[1], std::numeric_limits<std::int32_t>::max());
    const TAnalysisResult many = AnalyzeText(text);
    EXPECT_EQ(many.Verdict, 1);
    for (std::size_t r = 0; r < kReadingCount; ++r)
        EXPECT_NEAR(many.Shares[r], one.Shares[r], 1e-9) << "reading " << r;
    // The header corrector's 32-bit score stops at the largest value instead of wrapping.
    EXPECT_EQ(DigramScore(text, 1), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(DigramScore(text, 0), scores[0]);
}

} // namespace
} // namespace vorn
