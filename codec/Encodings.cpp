/*
 * Builds the two byte tables from CyrillicPairs and applies them to text. Each exists twice: as a
 * compile-time constant, which TranslatorTable hands out, and as a global filled by
 * BuildCodeTables, which Win2KOI and KOI2Win read. Those two need BuildCodeTables to have run,
 * since a zeroed table turns every byte into 0.
 */
#include "codec/Encodings.h"

#include "codec/TableLookup.h"
#include "codec/TextBuffer.h"
#include "platform/CursorUtils.h"

namespace vorn {

TCodeTable Win2KOITable{};
TCodeTable KOI2WinTable{};

namespace {

// Identity, then every pair sends its `from` byte to its `to` byte.
constexpr TCodeTable MakeCodeTable(std::uint8_t TCyrillicPair::*from,
                                   std::uint8_t TCyrillicPair::*to) {
    TCodeTable table{};
    // Bytes in no pair keep this identity, so they pass through both conversions unchanged.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>(i);
    for (const TCyrillicPair& pair : CyrillicPairs)
        table[pair.*from] = pair.*to;
    return table;
}

constexpr TCodeTable MakeWin2KOITable() {
    return MakeCodeTable(&TCyrillicPair::Win, &TCyrillicPair::KOI);
}
constexpr TCodeTable MakeKOI2WinTable() {
    return MakeCodeTable(&TCyrillicPair::KOI, &TCyrillicPair::Win);
}

constexpr bool AreInverse(const TCodeTable& a, const TCodeTable& b) {
    // Both directions are checked, so a pair that reuses a byte stops the build: Windows-1251 A8
    // goes to B3 and must come back as A8.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (b[a[i]] != i || a[b[i]] != i)
            return false;
    return true;
}

static_assert(AreInverse(MakeWin2KOITable(), MakeKOI2WinTable()),
              "the two code tables must be inverse permutations of the 256 byte values");

constexpr TCodeTable kWin2KOI = MakeWin2KOITable();
constexpr TCodeTable kKOI2Win = MakeKOI2WinTable();

} // namespace

const TCodeTable* TranslatorTable(TCharsetId from, TCharsetId to) {
    if (from == TCharsetId::KOI8R && to == TCharsetId::Windows1251)
        return &kKOI2Win;
    if (from == TCharsetId::Windows1251 && to == TCharsetId::KOI8R)
        return &kWin2KOI;
    // Equal charsets also give null, so callers must handle that case themselves.
    return nullptr;
}

void BuildCodeTables() {
    Win2KOITable = MakeWin2KOITable();
    KOI2WinTable = MakeKOI2WinTable();
}

void RecodeBuffer(const char* in, char* out, std::size_t n, const TCodeTable& table) {
    LookupBytes(reinterpret_cast<const std::uint8_t*>(in), reinterpret_cast<std::uint8_t*>(out), n,
                table.data());
}

std::string RecodeText(std::string_view text, const TCodeTable& table) {
    // Lives until the return, so it spans the whole conversion.
    TWaitCursor wait;
    return MakeText(text.size(), [&](char* out, std::size_t n) {
        RecodeBuffer(text.data(), out, n, table);
        return n;
    });
}

std::string Win2KOI(std::string_view text) {
    return RecodeText(text, Win2KOITable);
}

std::string KOI2Win(std::string_view text) {
    return RecodeText(text, KOI2WinTable);
}

} // namespace vorn
