// The digram table has the form the analyser's scores are calibrated on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

#include "analysis/DigramTable.h"

namespace vorn {
namespace {

// Walks the digram table with a few byte-range predicates and one running sum, comparing what it
// finds with fixed figures; no test writes to the table, so they can run in any order. The checks
// lean on one another: the count of smallest weights says where those rows stand only together
// with the sort order, and the counts by letter case add up to all 661 rows (550 + 95 + 11 + 1 +
// 4). Sampled rows are then pinned to exact indexes. Changing a single row can therefore require
// new numbers in several tests.
bool IsLowerCyrillic(std::uint8_t b) {
    return b >= 0xE0;
}
bool IsUpperCyrillic(std::uint8_t b) {
    return b >= 0xC0 && b < 0xE0;
}
bool IsLatinCapital(std::uint8_t b) {
    return b >= 'A' && b <= 'Z';
}
// One Latin byte is enough, so the mixed pair of Latin C and Cyrillic т counts as a Latin row.
bool IsLatinRow(const TDigramRow& row) {
    return row.First < 0x80 || row.Second < 0x80;
}

// The caller keeps rows within the table's size, since the loop does not check it; 0 rows give 0.
std::int64_t SumOfFirst(std::size_t rows) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < rows; ++i)
        sum += DigramTable[i].Weight;
    return sum;
}

TEST(DigramTable, HasItsRowCountTotalAndExtremes) {
    EXPECT_EQ(DigramTable.size(), 661u);
    EXPECT_EQ(SumOfFirst(DigramTable.size()), 900209);
    EXPECT_EQ(DigramTable.front().Weight, 21815);
    EXPECT_EQ(DigramTable.back().Weight, 4);
    for (const TDigramRow& row : DigramTable) {
        EXPECT_LE(row.Weight, DigramTable.front().Weight);
        EXPECT_GE(row.Weight, 4);
    }
}

TEST(DigramTable, EndsWithExactly22RowsOfTheSmallestWeight) {
    std::size_t tail = 0;
    for (const TDigramRow& row : DigramTable)
        tail += row.Weight == 4 ? 1 : 0;
    EXPECT_EQ(tail, 22u);
    // With 22 rows of weight 4 at indexes 639 to 660, index 638 is the last row that must be
    // heavier.
    EXPECT_GT(DigramTable[DigramTable.size() - 23].Weight, 4);
}

// Equal neighbours are allowed, so this test alone does not fix the order of rows that share a
// weight.
TEST(DigramTable, IsSortedHeaviestFirst) {
    for (std::size_t i = 1; i < DigramTable.size(); ++i)
        EXPECT_GE(DigramTable[i - 1].Weight, DigramTable[i].Weight) << "row " << i;
}

TEST(DigramTable, HoldsNoPairTwice) {
    std::set<std::pair<int, int>> seen;
    // insert reports false for a pair already seen; the bytes are widened to int so that a failure
    // prints hex numbers, not characters.
    for (const TDigramRow& row : DigramTable)
        EXPECT_TRUE(seen.insert({row.First, row.Second}).second)
            << std::hex << int(row.First) << " " << int(row.Second);
}

TEST(DigramTable, FirstRowsCarryTheirShareOfTheTotal) {
    const struct {
        std::size_t Rows;
        long PerMille; // percent to one decimal, times ten
    } kShares[] = {{100, 725}, {300, 971}};
    for (const auto& share : kShares) {
        const double percent = 100.0 * static_cast<double>(SumOfFirst(share.Rows)) / 900209.0;
        // Rounding to tenths of a percent leaves some room: 725 accepts any sum of the first 100
        // rows from 652202 to 653101.
        EXPECT_EQ(std::lround(percent * 10), share.PerMille)
            << "the first " << share.Rows << " rows carry " << percent << " %";
    }
}

TEST(DigramTable, HasLetterPairsOfEachCaseInTheirNumbers) {
    std::size_t lower = 0, capitalLower = 0, capitals = 0, lowerCapital = 0, latin = 0;
    for (const TDigramRow& row : DigramTable) {
        // Latin rows must be taken out first: Latin C is in neither Cyrillic range, so its pair
        // with т would otherwise fall through to the last branch and be counted as lowerCapital.
        if (IsLatinRow(row))
            ++latin;
        else if (IsLowerCyrillic(row.First) && IsLowerCyrillic(row.Second))
            ++lower;
        else if (IsUpperCyrillic(row.First) && IsLowerCyrillic(row.Second))
            ++capitalLower;
        else if (IsUpperCyrillic(row.First) && IsUpperCyrillic(row.Second))
            ++capitals;
        else
            ++lowerCapital;
    }
    EXPECT_EQ(lower, 550u);
    EXPECT_EQ(capitalLower, 95u);
    EXPECT_EQ(capitals, 11u);
    EXPECT_EQ(lowerCapital, 1u);
    EXPECT_EQ(latin, 4u);
}

TEST(DigramTable, HoldsOnlyLettersWithoutYo) {
    // Cyrillic letters are C0 to FF in Windows-1251; Ё (A8) and ё (B8), digits, blanks and
    // punctuation lie outside both ranges.
    for (const TDigramRow& row : DigramTable)
        for (std::uint8_t b : {row.First, row.Second})
            EXPECT_TRUE(b >= 0xC0 || IsLatinCapital(b)) << std::hex << int(b);
}

TEST(DigramTable, HasTheFourLatinRows) {
    struct TRow {
        std::uint8_t First, Second;
        std::int32_t Weight;
    };
    const TRow kLatin[] = {
        {'X', 'X', 64}, {'X', 'V', 30}, {'I', 'X', 13}, {'C', 0xF2, 13}, // Latin C, Cyrillic т
    };
    std::size_t found = 0;
    for (const TDigramRow& row : DigramTable) {
        if (!IsLatinRow(row))
            continue;
        bool listed = false;
        for (const TRow& latin : kLatin)
            if (row.First == latin.First && row.Second == latin.Second) {
                EXPECT_EQ(row.Weight, latin.Weight);
                listed = true;
            }
        EXPECT_TRUE(listed) << std::hex << int(row.First) << " " << int(row.Second);
        // Four hits mean that all four listed pairs are present only because no pair occurs twice,
        // which HoldsNoPairTwice checks.
        found += listed ? 1 : 0;
    }
    EXPECT_EQ(found, 4u);
}

struct TPublishedRow {
    std::size_t Row;
    std::uint8_t First, Second;
    std::int32_t Weight;
    const char* Pair; // UTF-8, for the failure message
};

// Row counts from zero. Rows 658 to 660 all weigh 4, so their entries fix an order among equals
// that the sort test cannot see.
const TPublishedRow kPublished[] = {
    {0, 0xF1, 0xF2, 21815, "ст"}, {1, 0xE5, 0xED, 19276, "ен"},  {2, 0xED, 0xE0, 16528, "на"},
    {3, 0xEE, 0xE2, 15172, "ов"}, {4, 0xE3, 0xEE, 15161, "го"},  {5, 0xED, 0xEE, 14457, "но"},
    {6, 0xED, 0xE8, 14151, "ни"}, {7, 0xEE, 0xE3, 13562, "ог"},  {8, 0xEF, 0xF0, 13327, "пр"},
    {9, 0xF0, 0xE5, 11067, "ре"}, {164, 0xD4, 0xE5, 1284, "Фе"}, {467, 0xD1, 0xD1, 34, "СС"},
    {560, 0xEA, 0xC2, 12, "кВ"},  {658, 0xC7, 0xED, 4, "Зн"},    {659, 0xD3, 0xE3, 4, "Уг"},
    {660, 0xC3, 0xCE, 4, "ГО"},
};

TEST(DigramTable, HasThePublishedRowsAtTheirIndex) {
    for (const TPublishedRow& p : kPublished) {
        const TDigramRow& row = DigramTable[p.Row];
        EXPECT_EQ(row.First, p.First) << p.Pair << " at row " << p.Row;
        EXPECT_EQ(row.Second, p.Second) << p.Pair << " at row " << p.Row;
        EXPECT_EQ(row.Weight, p.Weight) << p.Pair << " at row " << p.Row;
    }
}

TEST(DigramTable, PublishedLeadersAreTheHeaviestOfTheirKind) {
    // Фе (row 164) leads the capital-first pairs, СС (row 467) the all-capital ones, and кВ is the
    // one pair of a small letter and a capital.
    for (std::size_t i = 0; i < DigramTable.size(); ++i) {
        const TDigramRow& row = DigramTable[i];
        if (IsLatinRow(row))
            continue;
        const bool upperFirst = IsUpperCyrillic(row.First);
        const bool upperSecond = IsUpperCyrillic(row.Second);
        // The leader is left out because its own weight is not below 1284; the strict comparison
        // makes a tie elsewhere fail as well.
        if (upperFirst && !upperSecond && i != 164) {
            EXPECT_LT(row.Weight, 1284) << "row " << i;
        }
        if (upperFirst && upperSecond && i != 467) {
            EXPECT_LT(row.Weight, 34) << "row " << i;
        }
        if (!upperFirst && upperSecond) {
            EXPECT_EQ(i, 560u);
        }
    }
}

} // namespace
} // namespace vorn
