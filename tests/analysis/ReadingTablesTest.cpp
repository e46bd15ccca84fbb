// Each reading table shows the digram table's pairs as a text in that state would hold them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"

namespace vorn {
namespace {

// Works on raw bytes, not UTF-8: each letter is one char, so the result always has length two and
// can go straight into the converters.
std::string PairText(const TDigramRow& row) {
    return {static_cast<char>(row.First), static_cast<char>(row.Second)};
}

using TPairSet = std::set<std::pair<int, int>>;

// Repeated pairs collapse in the set, so its size equals the row count only when every row of the
// table is distinct.
TPairSet PairsOf(const TReadingTable& table) {
    TPairSet pairs;
    for (const TDigramRow& row : table)
        pairs.insert({row.First, row.Second});
    return pairs;
}

TEST(ReadingTables, ShowEachDigramAsItsStateWould) {
    for (std::size_t i = 0; i < kDigramRows; ++i) {
        const std::string pair = PairText(DigramTable[i]);
        // The order here is the reading index: 0 converts once with Win2KOI, 1 leaves the bytes
        // alone, 2 converts twice, and 3 applies KOI2Win.
        const std::string shown[kReadingCount] = {Win2KOI(pair), pair, Win2KOI(Win2KOI(pair)),
                                                  KOI2Win(pair)};
        for (std::size_t r = 0; r < kReadingCount; ++r) {
            EXPECT_EQ(PairText(ReadingTables[r][i]), shown[r]) << "reading " << r << " row " << i;
            EXPECT_EQ(ReadingTables[r][i].Weight, DigramTable[i].Weight);
        }
    }
}

TEST(ReadingTables, EachHoldsDistinctPairs) {
    for (std::size_t r = 0; r < kReadingCount; ++r)
        EXPECT_EQ(PairsOf(ReadingTables[r]).size(), kDigramRows) << "reading " << r;
}

TEST(ReadingTables, LatinPairsLookTheSameInEveryReading) {
    for (std::size_t i = 0; i < kDigramRows; ++i) {
        const TDigramRow& row = DigramTable[i];
        for (std::size_t r = 0; r < kReadingCount; ++r) {
            // XX, XV, IX stay whole; the Latin C of Cт stays while its т is converted.
            if (row.First < 0x80) {
                EXPECT_EQ(ReadingTables[r][i].First, row.First);
            }
            // Both bytes are tested separately, as XX has two Latin bytes and Cт only one.
            if (row.Second < 0x80) {
                EXPECT_EQ(ReadingTables[r][i].Second, row.Second);
            }
        }
    }
}

TEST(ReadingTables, DoubleConversionSharesPairsWithTheReadingItCameFrom) {
    // Counts the rows of b whose pair also occurs in a, whatever their weights; such pairs let one
    // text score in both readings.
    auto shared = [](const TReadingTable& a, const TReadingTable& b) {
        const TPairSet pa = PairsOf(a);
        std::size_t n = 0;
        for (const TDigramRow& row : b)
            n += pa.count({row.First, row.Second});
        return n;
    };
    EXPECT_EQ(shared(ReadingTables[2], ReadingTables[1]), 331u);
    // The count matches the one above because Win2KOI, where it undoes KOI2Win, turns readings 3
    // and 0 into 1 and 2.
    EXPECT_EQ(shared(ReadingTables[3], ReadingTables[0]), 331u);
}

} // namespace
} // namespace vorn
