// What the analysis results mean to a user: the label of each reading, and the repair that
// accepting a verdict makes to the message bytes. The analysis dialog, the window and the vorn
// command share these, so that all three name and repair a text the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"

namespace vorn {

// The label of reading 0 to 3 as the results dialog shows it in English (its rows are resources
// of both languages); empty for kNoVerdict and any other value.
std::string_view ReadingLabel(std::uint8_t reading);

// The code table whose one pass repairs a text of this verdict: KOI2WinTable for 2 (Vorn-R text
// converted once more by Win2KOI), Win2KOITable for 3 (Windows-1251 text converted by KOI2Win);
// null for 0 and 1 (nothing to repair), kNoVerdict and any other value. For callers that repair
// block by block; the code tables must have been built.
const TCodeTable* RepairTable(std::uint8_t verdict);

// The message bytes after "Apply" on this verdict: one KOI2Win for 2, one Win2KOI for 3, the bytes
// unchanged otherwise. Shows the wait cursor while it converts.
std::string RepairByVerdict(std::string_view message, std::uint8_t verdict);

} // namespace vorn
