/*
 * Turns a reading number into its label and a verdict into the recoding that mends the message,
 * RepairByVerdict taking its table from RepairTable.
 */
#include "analysis/Repair.h"

#include <array>

namespace vorn {

namespace {

// Indexed by reading number, so the order must match that of ReadingTables and the scores.
constexpr std::array<std::string_view, kReadingCount> kReadingLabels = {
    "Vorn-R", "Windows-1251", "Win1251->Vorn (Vorn)", "Vorn -> Win1251 (Win1251)"};

} // namespace

std::string_view ReadingLabel(std::uint8_t reading) {
    return reading < kReadingCount ? kReadingLabels[reading] : std::string_view{};
}

const TCodeTable* RepairTable(std::uint8_t verdict) {
    switch (verdict) {
    case 2:
        return &KOI2WinTable;
    case 3:
        return &Win2KOITable;
    default:
        return nullptr;
    }
}

std::string RepairByVerdict(std::string_view message, std::uint8_t verdict) {
    const TCodeTable* table = RepairTable(verdict);
    return table ? RecodeText(message, *table) : std::string(message);
}

} // namespace vorn
