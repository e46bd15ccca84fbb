// Module start-up and shut-down in their fixed order (not static-initialiser order).
#pragma once

namespace vorn {

// The process-wide tables that modules build at start-up, as a set.
enum class TTables : unsigned {
    None = 0,
    Code = 1,     // Vorn-R/Windows-1251 (Encodings)
    Reading = 2,  // the analyser's four readings, made from the code tables (StatAnalyzer)
    Translit = 4, // transliteration (Translit)
    All = 7,
};

constexpr TTables operator|(TTables a, TTables b) {
    return static_cast<TTables>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool Includes(TTables set, TTables part) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(part)) ==
           static_cast<unsigned>(part);
}

// Every module's start-up step, in order: registers its revision text and builds its tables.
void StartModules();
// The reverse order; the revision texts go last.
void StopModules();

// Only the tables asked for (and the ones they are made from), in start-up order, registering
// nothing: for a command that needs a few of them, and for tests, fuzzers and benchmarks.
void BuildTables(TTables tables = TTables::All);

} // namespace vorn
