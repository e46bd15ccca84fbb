// The reading labels and the repair that accepting a verdict makes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "analysis/Repair.h"
#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"

namespace vorn {
namespace {

using namespace std::string_literals;

TEST(Repair, LabelsEachReadingAsTheResultsDialogDoes) {
    EXPECT_EQ(ReadingLabel(0), "Vorn-R");
    EXPECT_EQ(ReadingLabel(1), "Windows-1251");
    EXPECT_EQ(ReadingLabel(2), "Win1251->Vorn (Vorn)");
    EXPECT_EQ(ReadingLabel(3), "Vorn -> Win1251 (Win1251)");
    EXPECT_EQ(ReadingLabel(kNoVerdict), "");
    EXPECT_EQ(ReadingLabel(200), "");
}

// "Мы сидели за столом." in Windows-1251, with a line break and bytes that no table changes.
const std::string kWin = "\xCC\xFB \xF1\xE8\xE4\xE5\xEB\xE8 \xE7\xE0 \xF1\xF2\xEE\xEB\xEE\xEC."
                         "\r\n\x00\x01\x7F"
                         "\x80"s;

struct TRepairCase {
    const char* Name;
    std::string Damaged; // the message bytes as received
    std::uint8_t Verdict;
    std::string Repaired; // what "Apply" leaves
};

TEST(Repair, ApplyingTheVerdictOfEachStateGivesReadableText) {
    const std::string koi = Win2KOI(kWin);
    const TRepairCase kCases[] = {
        {"Vorn-R stays", koi, 0, koi},
        {"Windows-1251 stays", kWin, 1, kWin},
        // one Win2KOI too many: one KOI2Win gives the Vorn-R text back
        {"Vorn-R converted once more", Win2KOI(koi), 2, koi},
        // Windows-1251 text sent through KOI2Win: one Win2KOI gives it back
        {"Windows-1251 read as Vorn-R", KOI2Win(kWin), 3, kWin},
        {"no verdict", KOI2Win(kWin), kNoVerdict, KOI2Win(kWin)},
        {"out of range", koi, 9, koi},
    };
    for (const TRepairCase& c : kCases) {
        EXPECT_EQ(RepairByVerdict(c.Damaged, c.Verdict), c.Repaired) << c.Name;
        const TCodeTable* table = RepairTable(c.Verdict);
        std::string blockwise = c.Damaged;
        if (table)
            RecodeBuffer(blockwise.data(), blockwise.data(), blockwise.size(), *table);
        EXPECT_EQ(blockwise, c.Repaired) << c.Name << ", by its table";
    }
}

TEST(Repair, TheAnalysersVerdictOnEachDamagedStateRepairsIt) {
    const std::string koi = Win2KOI(kWin);
    for (const std::string& damaged : {Win2KOI(koi), KOI2Win(kWin)}) {
        const std::uint8_t verdict = AnalyzeText(damaged).Verdict;
        const std::string repaired = RepairByVerdict(damaged, verdict);
        const std::uint8_t after = AnalyzeText(repaired).Verdict;
        EXPECT_TRUE(after == 0 || after == 1)
            << "verdict " << int(verdict) << " then " << int(after);
        // a repaired text needs no further repair
        EXPECT_EQ(RepairByVerdict(repaired, after), repaired);
    }
}

} // namespace
} // namespace vorn
