#include "analysis/ForeignText.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "analysis/Damage.h"
#include "analysis/ForeignModel.h"
#include "codec/Charsets.h"

namespace vorn {

namespace {

std::uint8_t ForeignClassOf(char32_t c) {
    if (c < kForeignLowClasses.size())
        return kForeignLowClasses[c];
    const auto it =
        std::lower_bound(kForeignListedClasses.begin(), kForeignListedClasses.end(), c,
                         [](const TForeignListedClass& e, char32_t x) { return e.Char < x; });
    if (it != kForeignListedClasses.end() && it->Char == c)
        return it->Class;
    return c >= 0x3000 || (c >= 0x0600 && c < 0x2000) ? kForeignOtherLetter : kForeignSymbol;
}

// 0 lower, 1 upper, 2 no letter: Latin, Greek and Cyrillic have case; the model only needs to
// see capitals inside words.
std::uint8_t CaseOf(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7))
        return 0;
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return 1;
    if (c >= 0x100 && c <= 0x17F) {
        // Capitals at even code points, small letters at odd ones, but the other way round
        // from U+0139 to U+0148 and from U+0179 on (U+0178 is a capital).
        const bool shifted = (c >= 0x139 && c <= 0x148) || c >= 0x179;
        return c == 0x178 || ((c & 1) == 0) != shifted ? 1 : 0;
    }
    if (c >= 0x391 && c <= 0x3A9)
        return 1;
    if (c >= 0x3AC && c <= 0x3CE)
        return 0;
    if (c >= 0x410 && c <= 0x42F)
        return 1;
    if (c >= 0x430 && c <= 0x44F)
        return 0;
    return 2;
}

// A letter of a script no wrong reading of Russian can show (none of the charsets the chains
// read has it), counted for each one in UTF-8 text: 2 nat.
constexpr std::int64_t kOutOfReach = 2 * kForeignScale;

struct TScript {
    char32_t First;
    char32_t Last;
    std::string_view Name;
};
constexpr std::array<TScript, 17> kScripts = {{
    {0x0080, 0x024F, "Latin"},
    {0x0370, 0x03FF, "Greek"},
    {0x0400, 0x052F, "Cyrillic"},
    {0x0530, 0x058F, "Armenian"},
    {0x0590, 0x05FF, "Hebrew"},
    {0x0600, 0x06FF, "Arabic"},
    {0x0900, 0x0DFF, "Indic"},
    {0x0E00, 0x0E7F, "Thai"},
    {0x10A0, 0x10FF, "Georgian"},
    {0x1100, 0x11FF, "Hangul"},
    {0x1E00, 0x1EFF, "Latin"},
    {0x1F00, 0x1FFF, "Greek"},
    {0x3040, 0x30FF, "Kana"},
    {0x3400, 0x9FFF, "Han"},
    {0xAC00, 0xD7AF, "Hangul"},
    {0xF900, 0xFAFF, "Han"},
    {0x20000, 0x3FFFF, "Han"},
}};

int ScriptOf(char32_t c) {
    if (c < 0x250)
        return c < 0x80 ? -1 : 0;
    if (c >= 0x400 && c <= 0x52F)
        return 2;
    for (std::size_t k = 0; k < kScripts.size(); ++k)
        if (c >= kScripts[k].First && c <= kScripts[k].Last)
            return static_cast<int>(k);
    return -1;
}

// Whether a chain's reading can show c: some single-byte charset of the model has it.
bool InReach(char32_t c) {
    if (c < 0x80)
        return true;
    for (int k = 1; k < kCharsetCount; ++k)
        if (EncodeChar(static_cast<TCharsetId>(k), c) >= 0)
            return true;
    return false;
}

// The pairs that touch a character above ASCII: ASCII reads alike in every reading, Russian or
// not, so only these tell the readings apart.
template <typename TChars> std::int64_t ScorePairs(const TChars& chars, bool countReach) {
    std::int64_t score = 0;
    char32_t prev = ' ';
    std::uint8_t prevClass = kForeignSpace;
    std::uint8_t prevCase = 2;
    for (char32_t c : chars) {
        const std::uint8_t cls = ForeignClassOf(c);
        const std::uint8_t cs = CaseOf(c);
        if (c >= 0x80 || prev >= 0x80) {
            score +=
                kForeignPairWeights[static_cast<std::size_t>(prevClass) * kForeignClassCount + cls];
            if (cls != kForeignSpace)
                score += kForeignCaseWeights[prevCase * 3u + cs];
            if (countReach && c >= 0x80 && (c < 0x400 || c > 0x52F) && ScriptOf(c) >= 0 &&
                !InReach(c))
                score += kOutOfReach;
        }
        prev = c;
        prevClass = cls;
        prevCase = cs;
    }
    return score;
}

std::string_view ScriptOfText(std::u32string_view text) {
    std::array<std::size_t, kScripts.size()> counts{};
    for (char32_t c : text)
        if (const int s = ScriptOf(c); s >= 0)
            ++counts[static_cast<std::size_t>(s)];
    const auto best = std::max_element(counts.begin(), counts.end());
    return *best ? kScripts[static_cast<std::size_t>(best - counts.begin())].Name : "Latin";
}

bool HasEightBit(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Each single-byte reading numbers the kinds of byte it reads (class, case, and whether the byte
// is ASCII) and holds the weight of every pair of kinds, the pair's and its case's together:
// a pair of two ASCII bytes weighs nothing, and the case of a space nothing. A reading has at
// most 143 kinds, so that each table is 41 KB; made once.
constexpr std::size_t kKindStride = 144;
struct TByteEntry {
    std::uint16_t Row;    // of this byte as the first of a pair
    std::uint16_t Column; // of this byte as the second
};
struct TReadingTable {
    std::array<TByteEntry, 256> Entry{};
    std::array<std::int16_t, kKindStride * kKindStride> Weights{};
};

const std::array<TReadingTable, kForeignReadingCount>& ReadingTables() {
    static const auto tables = [] {
        auto t = std::make_unique<std::array<TReadingTable, kForeignReadingCount>>();
        for (std::size_t k = 0; k < kForeignReadings.size(); ++k) {
            // Kinds numbered in the order their first bytes come, found by class, case and
            // whether ASCII.
            std::array<std::int16_t, kForeignClassCount * 3 * 2> numbers;
            numbers.fill(-1);
            std::array<std::uint8_t, kKindStride> classes{};
            std::array<std::uint8_t, kKindStride> cases{};
            std::size_t count = 0;
            std::size_t asciiCount = 0;
            for (std::size_t b = 0; b < 256; ++b) {
                const char32_t c =
                    b < 0x80 ? static_cast<char32_t>(b) : kForeignReadings[k].UpperHalf[b - 0x80];
                const std::uint8_t cls = ForeignClassOf(c);
                const std::uint8_t cs = CaseOf(c);
                std::int16_t& number = numbers[(cls * 3u + cs) * 2u + (b < 0x80 ? 1u : 0u)];
                if (number < 0) {
                    if (count == kKindStride)
                        throw std::logic_error("a reading of another language has too many kinds");
                    number = static_cast<std::int16_t>(count);
                    classes[count] = cls;
                    cases[count] = cs;
                    ++count;
                    if (b < 0x80)
                        asciiCount = count;
                }
                const auto at = static_cast<std::size_t>(number);
                (*t)[k].Entry[b] = {static_cast<std::uint16_t>(at * kKindStride),
                                    static_cast<std::uint16_t>(at)};
            }
            // The ASCII bytes come first, so that their kinds are the first asciiCount.
            for (std::size_t i = 0; i < count; ++i) {
                const std::int16_t* pairs =
                    &kForeignPairWeights[static_cast<std::size_t>(classes[i]) * kForeignClassCount];
                const std::int16_t* caseRow = &kForeignCaseWeights[cases[i] * 3u];
                std::int16_t* out = &(*t)[k].Weights[i * kKindStride];
                for (std::size_t j = i < asciiCount ? asciiCount : 0; j < count; ++j) {
                    int w = pairs[classes[j]];
                    if (classes[j] != kForeignSpace)
                        w += caseRow[cases[j]];
                    // The weights are bounded by ten nats, their sums far inside 16 bits.
                    out[j] = static_cast<std::int16_t>(w);
                }
            }
        }
        return t;
    }();
    return *tables;
}

// The pairs of bytes [from, to) of one reading's text, the byte before from being prev.
std::int64_t ScoreRun(const TReadingTable& table, const unsigned char* text, std::size_t from,
                      std::size_t to, unsigned char prev) {
    std::int64_t score = 0;
    std::size_t row = table.Entry[prev].Row;
    for (std::size_t i = from; i < to; ++i) {
        const TByteEntry e = table.Entry[text[i]];
        score += table.Weights[row + e.Column];
        row = e.Row;
    }
    return score;
}

// The same for two readings in one pass, each byte read once for both.
void ScoreRuns(const TReadingTable& one, const TReadingTable& two, const unsigned char* text,
               std::size_t from, std::size_t to, unsigned char prev, std::int64_t& scoreOne,
               std::int64_t& scoreTwo) {
    std::int64_t a = 0;
    std::int64_t b = 0;
    std::size_t rowOne = one.Entry[prev].Row;
    std::size_t rowTwo = two.Entry[prev].Row;
    for (std::size_t i = from; i < to; ++i) {
        const unsigned char c = text[i];
        const TByteEntry e = one.Entry[c];
        const TByteEntry f = two.Entry[c];
        a += one.Weights[rowOne + e.Column];
        b += two.Weights[rowTwo + f.Column];
        rowOne = e.Row;
        rowTwo = f.Row;
    }
    scoreOne += a;
    scoreTwo += b;
}

// Each reading listed in active scored on [from, to), two at a time.
void ScoreActive(const std::array<TReadingTable, kForeignReadingCount>& tables,
                 const std::array<std::size_t, kForeignReadingCount>& active, std::size_t count,
                 const unsigned char* text, std::size_t from, std::size_t to, unsigned char prev,
                 std::array<std::int64_t, kForeignReadingCount>& scores) {
    std::size_t a = 0;
    for (; a + 1 < count; a += 2)
        ScoreRuns(tables[active[a]], tables[active[a + 1]], text, from, to, prev, scores[active[a]],
                  scores[active[a + 1]]);
    if (a < count)
        scores[active[a]] += ScoreRun(tables[active[a]], text, from, to, prev);
}

// ScorePairs of the text in the single-byte readings listed (the others stay 0), at once.
// After the first kAllReadings bytes only the readings near the best go on: the others are far
// behind already, and are left out of the race.
std::array<std::int64_t, kForeignReadingCount> ScoreSingleByte(std::string_view text,
                                                               std::uint16_t which) {
    const auto& tables = ReadingTables();
    std::array<std::int64_t, kForeignReadingCount> scores{};
    constexpr std::size_t kAllReadings = 256;
    constexpr std::int64_t kBehind = 20 * kForeignScale;
    std::array<std::size_t, kForeignReadingCount> active{};
    std::size_t activeCount = 0;
    for (std::size_t k = 0; k < active.size(); ++k)
        if (which >> k & 1u)
            active[activeCount++] = k;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t first = std::min(text.size(), kAllReadings);
    ScoreActive(tables, active, activeCount, bytes, 0, first, ' ', scores);
    if (text.size() <= kAllReadings)
        return scores;
    if (activeCount > 1) {
        std::int64_t best = std::numeric_limits<std::int64_t>::min();
        for (std::size_t a = 0; a < activeCount; ++a)
            best = std::max(best, scores[active[a]]);
        std::size_t kept = 0;
        for (std::size_t a = 0; a < activeCount; ++a)
            if (best - scores[active[a]] <= kBehind)
                active[kept++] = active[a];
            else
                scores[active[a]] = std::numeric_limits<std::int64_t>::min() / 2;
        activeCount = kept;
    }
    ScoreActive(tables, active, activeCount, bytes, first, text.size(), bytes[first - 1], scores);
    return scores;
}

// The readings that differ from another in a few bytes only are scored after it, and only when
// it is the best: windows-1252 and iso-8859-15, windows-1253 and iso-8859-7, windows-1255 and
// iso-8859-8. (Windows-1250 and iso-8859-2 put Polish letters in different places.)
constexpr std::array<int, kForeignReadingCount> kSiblingOf = {1, -1, -1, -1, -1, 6, -1, 8, -1};
constexpr std::uint16_t kFamilies = 1u << 0 | 1u << 2 | 1u << 3 | 1u << 4 | 1u << 5 | 1u << 7;

// A letter of a-z inside a word of them, in a text that reads as Latin letters: Russian mail,
// clean or misread, is written in letters above ASCII and holds few such words, the other
// languages of Latin letters mostly such words. Every reading of the text counts these alike,
// so that the damage model's own scores cannot tell it.
constexpr std::int64_t kLatinWordLetter = kForeignScale / 2;

std::int64_t LatinWords(std::string_view text) {
    const auto letter = [](unsigned char c) { return (c | 0x20u) >= 'a' && (c | 0x20u) <= 'z'; };
    std::int64_t count = 0;
    for (std::size_t i = 1; i < text.size(); ++i)
        count += letter(static_cast<unsigned char>(text[i])) &&
                 letter(static_cast<unsigned char>(text[i - 1]));
    return count * kLatinWordLetter;
}

} // namespace

TForeignReading ReadForeign(std::string_view text, bool cut) {
    TForeignReading best;
    if (!HasEightBit(text))
        return best;
    const auto latin = [&](TForeignReading& reading) {
        if (reading.Script == "Latin")
            reading.Score += LatinWords(text);
        return reading;
    };
    if (const auto decoded = DecodeText(TCharsetId::UTF8, text, cut)) {
        best.Found = true;
        best.Charset = "utf-8";
        best.Script = ScriptOfText(*decoded);
        best.Score = ScorePairs(*decoded, true);
        return latin(best);
    }
    std::size_t family = 0;
    const auto scores = ScoreSingleByte(text, kFamilies);
    for (std::size_t k = 0; k < kForeignReadings.size(); ++k)
        if ((kFamilies >> k & 1u) && scores[k] > scores[family])
            family = k;
    std::array<std::int64_t, kForeignReadingCount> candidates{};
    candidates.fill(std::numeric_limits<std::int64_t>::min());
    candidates[family] = scores[family];
    if (const int sibling = kSiblingOf[family]; sibling >= 0)
        candidates[static_cast<std::size_t>(sibling)] = ScoreSingleByte(
            text, static_cast<std::uint16_t>(1u << sibling))[static_cast<std::size_t>(sibling)];
    for (std::size_t k = 0; k < kForeignReadings.size(); ++k) {
        const std::int64_t score = candidates[k];
        if (!best.Found || score > best.Score) {
            best.Found = true;
            best.Charset = kForeignReadings[k].Name;
            best.Script = kForeignReadings[k].Script;
            best.Score = score;
        }
    }
    return latin(best);
}

TLabelReading ReadingOfLabel(std::string_view label) {
    std::string name(label);
    for (char& c : name)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    TLabelReading out;
    if (name == "utf-8" || name == "utf8") {
        out.Utf8 = true;
        return out;
    }
    enum TKind : std::uint8_t { Exact, Generic, Nearest };
    struct TAlias {
        std::string_view Name;
        std::string_view Reading;
        TKind Kind;
    };
    static constexpr TAlias kAliases[] = {
        {"iso-8859-1", "windows-1252", Generic},
        {"iso_8859-1", "windows-1252", Generic},
        {"iso_8859-1:1987", "windows-1252", Generic},
        {"iso8859-1", "windows-1252", Generic},
        {"latin1", "windows-1252", Generic},
        {"l1", "windows-1252", Generic},
        {"cp819", "windows-1252", Generic},
        {"ibm819", "windows-1252", Generic},
        {"iso-8859-15", "iso-8859-15", Generic},
        {"iso_8859-15", "iso-8859-15", Generic},
        {"iso8859-15", "iso-8859-15", Generic},
        {"latin-9", "iso-8859-15", Generic},
        {"latin9", "iso-8859-15", Generic},
        {"cp1252", "windows-1252", Exact},
        {"cp1250", "windows-1250", Exact},
        {"latin2", "iso-8859-2", Exact},
        {"iso_8859-2", "iso-8859-2", Exact},
        {"cp1253", "windows-1253", Exact},
        {"iso_8859-7", "iso-8859-7", Exact},
        {"cp1254", "windows-1254", Exact},
        {"iso-8859-9", "windows-1254", Exact},
        {"latin5", "windows-1254", Exact},
        {"cp1255", "windows-1255", Exact},
        {"iso_8859-8", "iso-8859-8", Exact},
        {"iso-8859-8-i", "iso-8859-8", Exact},
        {"iso-8859-8-e", "iso-8859-8", Exact},
        // Charsets of Latin letters the model has no table of.
        {"iso-8859-3", "windows-1252", Nearest},
        {"iso-8859-4", "windows-1252", Nearest},
        {"iso-8859-10", "windows-1252", Nearest},
        {"iso-8859-13", "windows-1252", Nearest},
        {"iso-8859-14", "windows-1252", Nearest},
        {"iso-8859-16", "iso-8859-2", Nearest},
        {"windows-1257", "windows-1252", Nearest},
        {"windows-1258", "windows-1252", Nearest},
    };
    std::string_view reading = name;
    TKind kind = Exact;
    for (const TAlias& alias : kAliases)
        if (name == alias.Name) {
            reading = alias.Reading;
            kind = alias.Kind;
        }
    for (const TForeignReadingDef& def : kForeignReadings)
        if (reading == def.Name) {
            out.Reading = &def;
            out.Exact = kind != Nearest;
        }
    if (kind != Generic && !CharsetByName(name))
        for (const std::string_view prefix :
             {"iso-8859-", "iso_8859-", "windows-125", "cp125", "latin"})
            if (name.compare(0, prefix.size(), prefix) == 0)
                out.OtherScript = true;
    return out;
}

bool ReadsAsLabelled(std::string_view text, std::string_view charset) {
    const TLabelReading label = ReadingOfLabel(charset);
    if ((!label.Utf8 && !label.Reading) || !HasEightBit(text))
        return false;
    const std::string_view prefix = text.substr(0, kJudgedPrefix);
    const bool cut = prefix.size() < text.size();
    if (label.Utf8 && !DecodeText(TCharsetId::UTF8, prefix, cut))
        return false;
    if (label.Reading) {
        const TForeignReading best = ReadForeign(prefix, cut);
        const auto at = static_cast<std::size_t>(label.Reading - kForeignReadings.data());
        if (best.Charset == "utf-8" || best.Script != label.Reading->Script ||
            ScoreSingleByte(prefix, static_cast<std::uint16_t>(1u << at))[at] <= 0)
            return false;
    }
    // Labelled so, the text need only read better as that language than as any chain.
    return JudgeDamage(text).Kind == TTextKind::Foreign;
}

} // namespace vorn
