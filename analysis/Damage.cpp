#include "analysis/Damage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "analysis/ForeignText.h"
#include "analysis/RussianModel.h"

namespace vorn {

namespace {

// Scores are sums over characters that are far from independent: the shares are taken at this
// temperature.
constexpr double kTemperature = 3.0;

// Evidence from outside the text, in the units of a score: a score's nat is worth 1/kTemperature
// of one (its characters are not independent), the outside evidence's a whole one.
constexpr std::int64_t Evidence(double nat) {
    return static_cast<std::int64_t>(nat * kTemperature * kModelScale);
}

// The charsets the search tries, listed here rather than taken from TCharsetId, so that a charset
// added there is searched only once it has its place in the prior below.
constexpr std::array<TCharsetId, 6> kWriters = {TCharsetId::UTF8,     TCharsetId::Windows1251,
                                                TCharsetId::KOI8R,    TCharsetId::CP866,
                                                TCharsetId::ISO88595, TCharsetId::MacCyrillic};
constexpr std::array<TCharsetId, 6> kReaders = {TCharsetId::Windows1251, TCharsetId::KOI8R,
                                                TCharsetId::CP866,       TCharsetId::ISO88595,
                                                TCharsetId::MacCyrillic, TCharsetId::Windows1252};

// The prior over chains: what each step of a chain costs, in nat (the log of how much rarer it is
// than no step at all). The numbers are orders of magnitude from what Russian mail is known to
// suffer, not counts: a wrong reading at all is rare beside none (almost every message is clean);
// among wrong readings, koi8-r and Windows-1251 mistaken for each other, UTF-8 read by programs
// that assume Windows-1251, Windows-1252 or koi8-r, and DOS text (CP866) read as Windows-1251 are
// the usual ones; the misread text is mostly written out again in UTF-8 or the reader's own
// charset, or by a converter that took it for the other one in koi8-r or Windows-1251 (mail
// converted once too often, what this plug-in exists for); ISO-8859-5 and Mac Cyrillic are seldom
// written or read at all, but what little is written in them is read as Windows-1251 by the many
// who read with that. koi8-r and Windows-1251 are mistaken for each other by readers and by the
// translators' byte tables alike (the mail client's "Vorn-R to Windows-1251" and back): a step
// between them of the mail the client shows is taken as the table (ReadingTable), one step at one
// cost, since the two agree on every letter and differ only where a decoding and encoding would
// have failed or substituted. The steps between the classes were then set on the development
// split of the held-out fortunes (tools/damage/measure_accuracy.py --dev), so that neither clean
// text is repaired nor the common chains are left unsure; the accuracy table comes from the other
// split.
struct TPrior {
    std::array<double, kWriters.size()> Original; // a text written in each writer
    // The bytes in writer [w] read with reader [r].
    std::array<std::array<double, kReaders.size()>, kWriters.size()> Read;
    std::array<double, kWriters.size()> Written; // what the misread text was written in next
};
constexpr double kCommon = 3;
constexpr double kLikely = 5;
constexpr double kUnusual = 7;
constexpr double kRare = 9;
constexpr double kNever = 0; // reading bytes with their own charset: no chain has such a step
// clang-format off
constexpr TPrior kPrior = {
    // utf-8 1251  koi8-r cp866 8859-5 mac
    {  0,    0,    0,     1,    3,     3 },
    {{
        // read as: windows-1251, koi8-r, cp866, iso-8859-5, x-mac-cyrillic, windows-1252
        {kCommon,  kCommon,  kLikely,  kRare,   kRare,   kCommon }, // utf-8
        {kNever,   kCommon,  kUnusual, kRare,   kRare,   kLikely }, // windows-1251
        {kCommon,  kNever,   kUnusual, kRare,   kRare,   kLikely }, // koi8-r
        {kCommon,  kLikely,  kNever,   kRare,   kRare,   kUnusual}, // cp866
        {kLikely,  kUnusual, kRare,    kNever,  kRare,   kRare   }, // iso-8859-5
        {kLikely,  kUnusual, kRare,    kRare,   kNever,  kRare   }, // x-mac-cyrillic
    }},
    // utf-8 1251  koi8-r cp866 8859-5 mac
    {  0,    0.5,  0.5,   2,    3,     3 },
};
// clang-format on

template <std::size_t N>
constexpr std::size_t IndexIn(const std::array<TCharsetId, N>& list, TCharsetId charset) {
    for (std::size_t i = 0; i < N; ++i)
        if (list[i] == charset)
            return i;
    return N;
}

// The prior cost of a chain in the units of a score. Every charset of a chain the search makes
// is in the lists.
// Mail that reaches a Russian reader is mostly Russian: the reading of a text as another
// language costs this much (nat of evidence), as a chain's prior does.
constexpr double kForeignPrior = 3;
// IBM855 is only ever a text's own charset, and an unusual one.
constexpr double kIbm855Prior = 7;

// IndexIn for every charset, looked up.
template <std::size_t N>
constexpr std::array<std::uint8_t, kCharsetCount>
IndexTable(const std::array<TCharsetId, N>& list) {
    std::array<std::uint8_t, kCharsetCount> at{};
    for (std::size_t c = 0; c < at.size(); ++c)
        at[c] = static_cast<std::uint8_t>(IndexIn(list, static_cast<TCharsetId>(c)));
    return at;
}
constexpr auto kWriterAt = IndexTable(kWriters);
constexpr auto kReaderAt = IndexTable(kReaders);

std::int64_t ChainCost(const TDamageChain& chain) {
    const std::size_t original = kWriterAt[static_cast<std::size_t>(chain.Original)];
    double cost = original < kWriters.size() ? kPrior.Original[original] : kIbm855Prior;
    TCharsetId from = chain.Original;
    for (std::uint8_t r = 0; r < chain.Count; ++r) {
        const TReading& reading = chain.Readings[r];
        cost += kPrior.Read[kWriterAt[static_cast<std::size_t>(from)]]
                           [kReaderAt[static_cast<std::size_t>(reading.Read)]] +
                kPrior.Written[kWriterAt[static_cast<std::size_t>(reading.Written)]];
        from = reading.Written;
    }
    return Evidence(cost);
}

// A text that reads as it stands better than every reading of one wrong step by this much (nat of
// evidence) is judged without the readings of two.
constexpr double kSettleMargin = 10;
// The score a character of the start of the text that settles it as it stands without looking at
// any wrong reading (with the margin over the other charsets), in nat: clean Russian prose scores
// about 1.5 a character, what a wrong reading leaves below 0.
constexpr double kSureScore = 1.0;
constexpr std::size_t kSureLength = 64;
// The least score a character (nat) of a reading settled before the readings of two.
constexpr double kSettleScore = 0.5;
// A wrong reading undone that reads better than the text as it stands by this much without the
// prior (nat of evidence) keeps the text from being judged clean outright.
constexpr double kExplained = 4;
// Readings of the same letters in another case whose scores without the prior differ by less
// than this (nat of evidence) are alike: no case pattern tells them apart.
constexpr double kCaseAlike = 1;
// A repair is made only when it reads better than the text as it stands by this much (nat of
// evidence): changing a clean text is worse than leaving a damaged one.
constexpr double kRepairMargin = 4;
// Candidates scored on the start of the text after the first ranking by single characters, and
// of those the ones scored in full.
constexpr std::size_t kRankedByStart = 24;
constexpr std::size_t kRankedFirst = 8; // before the readings of two are made
constexpr std::size_t kFullyScored = 6;
// A candidate this far below the best has no share worth counting (e^-15 at the temperature).
constexpr std::int64_t kNegligible = static_cast<std::int64_t>(15 * kTemperature * kModelScale);

std::uint8_t LookUpClass(char32_t c) {
    if (c < kLowClasses.size())
        return kLowClasses[c];
    const auto it = std::lower_bound(kListedClasses.begin(), kListedClasses.end(), c,
                                     [](const TListedClass& e, char32_t x) { return e.Char < x; });
    return it != kListedClasses.end() && it->Char == c ? it->Class : kSymbolClass;
}

// The class of every character of the BMP, looked up once: candidates are ranked by the classes
// of their alphabets thousands of times for each text.
const std::array<std::uint8_t, 0x10000>& BmpClasses() {
    static const auto classes = [] {
        // What LookUpClass gives, written out from its tables rather than asked 65,536 times (a
        // search of the listed characters each, at the start of every vorn process).
        auto table = std::make_unique<std::array<std::uint8_t, 0x10000>>();
        table->fill(kSymbolClass);
        std::copy(kLowClasses.begin(), kLowClasses.end(), table->begin());
        for (const TListedClass& listed : kListedClasses)
            if (listed.Char >= kLowClasses.size() && listed.Char < table->size())
                (*table)[listed.Char] = listed.Class;
        return table;
    }();
    return *classes;
}

std::uint8_t ClassOf(char32_t c) {
    return c < 0x10000 ? BmpClasses()[c] : LookUpClass(c);
}

constexpr std::size_t TripleIndex(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    return (static_cast<std::size_t>(a) * kFoldCount + b) * kFoldCount + c;
}

// A step of case inside a word (a capital after a small letter, a small one after two
// capitals) counts this many times its weight: the letters are scored without case and their
// sums are shared out at the temperature because neighbouring characters are far from
// independent, but such steps are rare and far apart, each one evidence of its own. At the
// temperature alone one "Я" for "я" in a word (Mac Cyrillic and Windows-1251 differ in little
// else among the small letters) weighed less than the prior of either charset.
constexpr std::int64_t kCaseStepScale = static_cast<std::int64_t>(kTemperature);

// The pair table with the glue of signs to Russian letters added at its full weight, for the
// same reason as the steps of case: a sign in a word is rare and each one evidence of its own.
const std::array<std::array<std::int16_t, kPairCount>, kPairCount>& GluedPairs() {
    static const auto table = [] {
        std::array<std::array<std::int16_t, kPairCount>, kPairCount> glued = kPairWeights;
        const auto letter = [](std::size_t p) { return p >= 1 && p <= 33; };
        for (std::size_t a = 0; a < glued.size(); ++a)
            for (std::size_t b = 0; b < glued[a].size(); ++b) {
                const std::int64_t glue =
                    (letter(a) ? kGlueAfterLetter[b] : 0) + (letter(b) ? kGlueBeforeLetter[a] : 0) +
                    (a == kPairClassOf[kSpaceClass] ? kGlueAfterSpace[b] : 0) +
                    (b == kPairClassOf[kSpaceClass] ? kGlueBeforeSpace[a] : 0);
                glued[a][b] = static_cast<std::int16_t>(
                    std::max<std::int64_t>(INT16_MIN, glued[a][b] + glue * kCaseStepScale));
            }
        return glued;
    }();
    return table;
}
const std::array<std::array<std::int16_t, kPairCount>, kPairCount>& kGluedPairs = GluedPairs();

// The model's score of a text of classes, one class at a time: the letters without case (the
// pair and triple tables), the case pattern on its own.
// What the scorer takes of a class, worked out once for each character of an alphabet: its pair
// class (also as the row of the pair table it starts), its fold (also as the middle and the
// first of a triple), its case kind.
struct TClassParts {
    std::uint16_t PairRow;
    std::uint16_t FoldMiddle;
    std::uint16_t FoldFirst;
    std::uint8_t Pair;
    std::uint8_t Fold;
    std::uint8_t Case;
};
static_assert(kPairCount * kPairCount <= 0xFFFF && kFoldCount * kFoldCount * kFoldCount <= 0xFFFF);

TClassParts PartsOf(std::uint8_t c) {
    const std::uint8_t p = kPairClassOf[c];
    const std::uint8_t f = kFoldOfClass[c];
    return {static_cast<std::uint16_t>(p * kPairCount),
            static_cast<std::uint16_t>(f * kFoldCount),
            static_cast<std::uint16_t>(f * kFoldCount * kFoldCount),
            p,
            f,
            kCaseKindOf[c]};
}

// The weight of a step of the case pattern and the state after it, by the state (times
// kCaseKinds) and the kind of the character, in one table.
struct TCaseStep {
    std::int32_t Weight; // times kCaseStepScale
    std::uint8_t Mixed;  // 1 for a step that counts against the text
    std::uint8_t Next;   // times kCaseKinds
};
const std::array<TCaseStep, kCaseStates * kCaseKinds>& CaseSteps() {
    static const auto table = [] {
        std::array<TCaseStep, kCaseStates * kCaseKinds> steps{};
        for (std::size_t s = 0; s < kCaseStates; ++s)
            for (std::size_t k = 0; k < kCaseKinds; ++k)
                steps[s * kCaseKinds + k] = {
                    static_cast<std::int32_t>(kCaseWeights[s][k] * kCaseStepScale),
                    static_cast<std::uint8_t>(kCaseWeights[s][k] < 0),
                    static_cast<std::uint8_t>(kCaseNext[s][k] * kCaseKinds)};
        return steps;
    }();
    return table;
}

class TScorer {
public:
    void Add(std::uint8_t c) { Add(PartsOf(c)); }
    void Add(const TClassParts& c) {
        const TCaseStep step = FSteps[FCase + c.Case];
        FScore += FPairs[FPrevRow + c.Pair] + kTripleWeights[FTriple + c.Fold] + step.Weight;
        FMixed += step.Mixed;
        FPrevRow = c.PairRow;
        // The first two folds of the next triple: this one's middle, and this character.
        FTriple = FNextFirst + c.FoldMiddle;
        FNextFirst = c.FoldFirst;
        FCase = step.Next;
    }
    std::int64_t Score() const { return FScore; }
    // Steps of case inside a word that count against the text.
    std::size_t Mixed() const { return FMixed; }

private:
    const std::int16_t* FPairs = kGluedPairs[0].data();
    const TCaseStep* FSteps = CaseSteps().data();
    std::int64_t FScore = 0;
    std::size_t FPrevRow = kPairClassOf[kSpaceClass] * std::size_t{kPairCount};
    // The fold before a text is a space's, twice.
    std::size_t FTriple = TripleIndex(kFoldOfClass[kSpaceClass], kFoldOfClass[kSpaceClass], 0);
    std::size_t FNextFirst = TripleIndex(kFoldOfClass[kSpaceClass], 0, 0);
    std::size_t FCase = 0;
    std::size_t FMixed = 0;
};

// A decoded text as indices into its alphabet, so that a reading that maps character to
// character (single-byte to single-byte) changes only the alphabet.
// ASCII comes first in the alphabet: no reading changes it, so rankings, hashes and readings
// look at the rest only.
struct TBase {
    std::vector<std::uint16_t> Seq;
    std::vector<std::uint32_t> Counts;
    std::vector<char32_t> Alphabet;
    std::size_t AsciiCount = 0;
    std::size_t StartEnd = 0; // in Seq: where the start of the text ends
};

// The start of a text is its first kStartLength characters, and more until it holds
// kStartAbove characters above ASCII: ASCII reads alike in every reading, so a start of a long
// English quote, a header block or an HTML head alone tells nothing of the letters after it.
constexpr std::size_t kStartLength = 256;
constexpr std::size_t kStartAbove = 128;

void MarkStart(TBase& base) {
    const std::size_t ascii = base.AsciiCount;
    const std::uint16_t* seq = base.Seq.data();
    const std::size_t size = base.Seq.size();
    std::size_t end = std::min(size, kStartLength);
    std::size_t above = 0;
    for (std::size_t i = 0; i < end; ++i)
        above += seq[i] >= ascii;
    for (; end < size && above < kStartAbove; ++end)
        above += seq[end] >= ascii;
    base.StartEnd = end;
}

// The start of bytes by the same rule, in bytes.
std::string_view StartOf(std::string_view bytes) {
    std::size_t end = std::min(bytes.size(), kStartLength);
    std::size_t above = 0;
    for (std::size_t i = 0; i < end; ++i)
        above += static_cast<unsigned char>(bytes[i]) >= 0x80;
    for (; end < bytes.size() && above < kStartAbove; ++end)
        above += static_cast<unsigned char>(bytes[end]) >= 0x80;
    return bytes.substr(0, end);
}

// A word and the spaces after it are judged at most kMostRepeats times: a line of one word
// repeated would otherwise multiply whatever small lead one reading of that word has over
// another into a sure verdict. The bases of the readings tried are made from what is left, so
// only the text's own bases are thinned.
constexpr std::size_t kMostRepeats = 3;
constexpr std::size_t kRepeatWindow = 256;

void DropRepeats(TBase& base) {
    std::vector<std::uint8_t> spaces(base.Alphabet.size());
    for (std::size_t i = 0; i < spaces.size(); ++i) {
        const char32_t c = base.Alphabet[i];
        spaces[i] = c == U' ' || c == U'\n' || c == U'\r' || c == U'\t';
    }
    const auto space = [&](std::uint16_t at) { return spaces[at] != 0; };
    // Only a text that starts by repeating its first word is thinned: that is the shape that
    // misleads (a line, a subject, a signature of one word over and over), and prose is not
    // looked through word by word.
    {
        const std::size_t window = std::min(base.Seq.size(), kRepeatWindow);
        const auto token = [&](std::size_t from) {
            std::size_t end = from;
            while (end < window && !space(base.Seq[end]))
                ++end;
            const std::size_t word = end;
            while (end < window && space(base.Seq[end]))
                ++end;
            return std::pair{word, end};
        };
        const std::size_t firstWord = token(0).first;
        std::size_t repeats = 0;
        for (std::size_t at = 0; at < window && repeats <= kMostRepeats;) {
            const auto [word, end] = token(at);
            repeats +=
                word - at == firstWord &&
                std::equal(base.Seq.begin() + static_cast<std::ptrdiff_t>(at),
                           base.Seq.begin() + static_cast<std::ptrdiff_t>(word), base.Seq.begin());
            at = end;
        }
        if (repeats <= kMostRepeats || firstWord == 0)
            return;
    }
    // Words by hash, open addressing; a text longer than the table can hold keeps the rest.
    constexpr std::size_t kSlots = 2048;
    std::array<std::uint64_t, kSlots> keys{};
    std::array<std::uint8_t, kSlots> seen{};
    std::size_t words = 0;
    std::size_t out = 0;
    bool dropped = false;
    for (std::size_t i = 0; i < base.Seq.size();) {
        std::size_t end = i;
        // A rotation and an exclusive or a character: one cycle each, not a multiplication.
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        while (end < base.Seq.size() && !space(base.Seq[end]))
            h = ((h << 7) | (h >> 57)) ^ base.Seq[end++];
        while (end < base.Seq.size() && space(base.Seq[end]))
            ++end;
        bool keep = true;
        if (h != 0 && words < kSlots / 2) {
            std::size_t slot = static_cast<std::size_t>(h) & (kSlots - 1);
            while (keys[slot] != 0 && keys[slot] != h)
                slot = (slot + 1) & (kSlots - 1);
            if (keys[slot] == 0) {
                keys[slot] = h;
                ++words;
            }
            keep = seen[slot] < kMostRepeats;
            seen[slot] = static_cast<std::uint8_t>(std::min<std::size_t>(seen[slot] + 1u, 255));
        }
        if (keep) {
            if (dropped)
                std::copy(base.Seq.begin() + static_cast<std::ptrdiff_t>(i),
                          base.Seq.begin() + static_cast<std::ptrdiff_t>(end),
                          base.Seq.begin() + static_cast<std::ptrdiff_t>(out));
            out += end - i;
        } else {
            dropped = true;
            for (std::size_t k = i; k < end; ++k)
                --base.Counts[base.Seq[k]];
        }
        i = end;
    }
    base.Seq.resize(out);
    MarkStart(base);
}

// The alphabet in the order of first appearance. A character of the BMP finds its index through
// a table marked with the number of the call, so that no call clears it; others are looked up.
TBase MakeBase(const std::u32string& text) {
    struct TSlot {
        std::uint32_t Call = 0;
        std::uint16_t At = 0;
    };
    static thread_local std::vector<TSlot> slots(0x10000);
    static thread_local std::uint32_t call = 0;
    ++call;
    TBase base;
    base.Seq.reserve(text.size());
    for (char32_t c : text) {
        std::uint16_t at;
        if (c < 0x10000) {
            TSlot& slot = slots[c];
            if (slot.Call != call) {
                slot = {call, static_cast<std::uint16_t>(base.Alphabet.size())};
                base.Alphabet.push_back(c);
                base.Counts.push_back(0);
            }
            at = slot.At;
        } else {
            const auto it = std::find(base.Alphabet.begin(), base.Alphabet.end(), c);
            at = static_cast<std::uint16_t>(it - base.Alphabet.begin());
            if (it == base.Alphabet.end()) {
                base.Alphabet.push_back(c);
                base.Counts.push_back(0);
            }
        }
        base.Seq.push_back(at);
        ++base.Counts[at];
    }
    // ASCII to the front, each part in its order of first appearance.
    std::vector<std::uint16_t> place(base.Alphabet.size());
    std::vector<char32_t> alphabet;
    std::vector<std::uint32_t> counts;
    alphabet.reserve(place.size());
    counts.reserve(place.size());
    for (int high = 0; high < 2; ++high)
        for (std::size_t i = 0; i < place.size(); ++i)
            if ((base.Alphabet[i] >= 0x80) == (high == 1)) {
                place[i] = static_cast<std::uint16_t>(alphabet.size());
                alphabet.push_back(base.Alphabet[i]);
                counts.push_back(base.Counts[i]);
            }
    for (std::uint16_t& at : base.Seq)
        at = place[at];
    base.AsciiCount = static_cast<std::size_t>(
        std::count_if(alphabet.begin(), alphabet.end(), [](char32_t c) { return c < 0x80; }));
    base.Alphabet = std::move(alphabet);
    base.Counts = std::move(counts);
    MarkStart(base);
    return base;
}

// False when bytes cannot be UTF-8 (a byte UTF-8 never has, or a lead byte not followed by a
// continuation byte), found without decoding: most single-byte text fails at its first letter.
bool MayBeUtf8Text(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80)
            continue;
        if (b < 0xC2 || b > 0xF4)
            return false;
        if (i + 1 < bytes.size() && (static_cast<unsigned char>(bytes[i + 1]) & 0xC0) != 0x80)
            return false;
        ++i;
        while (i + 1 < bytes.size() && (static_cast<unsigned char>(bytes[i + 1]) & 0xC0) == 0x80)
            ++i;
    }
    return true;
}

// The base of the single-byte readings: the bytes themselves, ASCII first (then by value).
TBase MakeByteBase(std::string_view bytes) {
    // Four counts a byte, so that a run of one byte does not wait on its own count.
    std::array<std::array<std::uint32_t, 256>, 4> lanes{};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t at = 0;
    for (; at + 4 <= bytes.size(); at += 4) {
        ++lanes[0][p[at]];
        ++lanes[1][p[at + 1]];
        ++lanes[2][p[at + 2]];
        ++lanes[3][p[at + 3]];
    }
    for (; at < bytes.size(); ++at)
        ++lanes[0][p[at]];
    std::array<std::uint32_t, 256> counts{};
    for (std::size_t b = 0; b < 256; ++b)
        counts[b] = lanes[0][b] + lanes[1][b] + lanes[2][b] + lanes[3][b];
    std::array<std::uint8_t, 256> order{};
    std::size_t n = 0;
    for (std::size_t b = 0; b < 256; ++b)
        if (counts[b])
            order[n++] = static_cast<std::uint8_t>(b);
    TBase base;
    base.Alphabet.reserve(n);
    base.Counts.reserve(n);
    std::array<std::uint16_t, 256> index{};
    for (std::size_t i = 0; i < n; ++i) {
        index[order[i]] = static_cast<std::uint16_t>(i);
        base.Alphabet.push_back(order[i]);
        base.Counts.push_back(counts[order[i]]);
        base.AsciiCount += order[i] < 0x80;
    }
    base.Seq.resize(bytes.size());
    std::uint16_t* seq = base.Seq.data();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        seq[i] = index[p[i]];
    MarkStart(base);
    return base;
}

struct TNode {
    std::size_t Base;
    std::size_t CharsAt; // in the search's arena: the character of each index of the alphabet
    TDamageChain Chain;
    std::int64_t First = 0; // the ranking by single characters
    std::int64_t Start = 0; // the score on the start of the text
    std::int64_t Score = 0; // on all of it
    std::uint64_t Hash = 0;
    std::uint8_t Scored = 0; // 0 not yet, 1 on the start of the text, 2 on all of it
    bool Mixed = false;      // case mixed inside a word on the start
    std::uint32_t Text = 0;  // in the search's store
};

// Two characters a step, in two lanes, so that the multiplications do not wait on each other.
std::uint64_t HashChars(const char32_t* chars, std::size_t size, std::size_t base,
                        std::size_t from) {
    std::uint64_t a = 1469598103934665603ull ^ base;
    std::uint64_t b = 0x9E3779B97F4A7C15ull ^ size;
    std::size_t i = from;
    for (; i + 4 <= size; i += 4) {
        a = (a ^ (chars[i] | std::uint64_t{chars[i + 1]} << 32)) * 1099511628211ull;
        b = (b ^ (chars[i + 2] | std::uint64_t{chars[i + 3]} << 32)) * 0xFF51AFD7ED558CCDull;
    }
    for (; i < size; ++i)
        a = (a ^ chars[i]) * 1099511628211ull;
    return a ^ (b * 0xC4CEB9FE1A85EC53ull) ^ (b >> 29);
}

// The index of each hash: open addressing, kept at most half full.
class TSeen {
public:
    static constexpr std::size_t kNone = SIZE_MAX;
    std::size_t Find(std::uint64_t hash) const {
        for (std::size_t at = static_cast<std::size_t>(hash) & (FKeys.size() - 1);;
             at = (at + 1) & (FKeys.size() - 1)) {
            if (FIndex[at] == kNone)
                return kNone;
            if (FKeys[at] == hash)
                return FIndex[at];
        }
    }
    void Insert(std::uint64_t hash, std::size_t index) {
        if (2 * (FCount + 1) > FKeys.size())
            Grow();
        std::size_t at = static_cast<std::size_t>(hash) & (FKeys.size() - 1);
        while (FIndex[at] != kNone)
            at = (at + 1) & (FKeys.size() - 1);
        FKeys[at] = hash;
        FIndex[at] = index;
        ++FCount;
    }

private:
    void Grow() {
        std::vector<std::uint64_t> keys(FKeys.size() * 2);
        std::vector<std::size_t> index(FKeys.size() * 2, kNone);
        keys.swap(FKeys);
        index.swap(FIndex);
        FCount = 0;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (index[i] != kNone)
                Insert(keys[i], index[i]);
    }
    std::vector<std::uint64_t> FKeys = std::vector<std::uint64_t>(256);
    std::vector<std::size_t> FIndex = std::vector<std::size_t>(256, kNone);
    std::size_t FCount = 0;
};

// One reading of a search: a text (an alphabet over a base) under the chain that made it.
struct TMade {
    std::uint32_t Text;
    TDamageChain Chain;
};

// What the search makes of one prefix that does not depend on the evidence: the bases, every
// distinct reading's characters, its ranking and scores without the evidence's bonus, and what
// expanding it made, in the order it was made. A search of the same prefix with other evidence
// replays it and comes to what a search of its own would: the same readings in the same order.
struct TSearchStore {
    std::string Prefix;
    bool Cut = false;
    std::optional<TTextKind> Kind; // Ascii or Binary when no search is needed; Text otherwise
    bool Utf8Done = false;         // the UTF-8 reading as it stands looked for
    bool BytesDone = false;        // the single-byte readings as they stand made
    std::vector<TMade> Utf8;       // the UTF-8 reading as it stands, when the bytes are UTF-8
    std::vector<TMade> Bytes;      // the single-byte readings as they stand
    std::vector<TBase> Bases;
    std::vector<char32_t> Arena; // the characters of every text's alphabet
    struct TText {
        std::size_t Base = 0;
        std::size_t CharsAt = 0;
        std::uint64_t Hash = 0;
        std::int64_t First = 0; // the ranking by single characters, without the bonus
        bool FirstDone = false;
        // By whether look-alikes count, on the start and on all of it.
        std::array<std::array<std::int64_t, 2>, 2> Raw{};
        std::array<std::array<std::uint8_t, 2>, 2> Have{}; // 1 scored, 2 scored and mixed
        std::int32_t Made = -1;                            // in Expansions
        TDamageChain MadeFrom;                             // the chain it was expanded under
        std::uint64_t TextHash = 0;                        // of the characters of the whole text
        bool TextHashDone = false;
        std::uint32_t Search = 0; // the last search that has it as a node, and where
        std::uint32_t Node = 0;
    };
    std::vector<TText> Texts;
    TSeen Index;                // texts by hash
    std::uint32_t Searches = 0; // made of this store so far (TText::Search)
    std::vector<std::vector<TMade>> Expansions;
    // The reading as another language on the start and on all of the prefix, with the score of
    // its ASCII, once asked for.
    struct TForeignPart {
        bool Done = false;
        TForeignReading Reading;
        std::int64_t Ascii = 0;
    };
    std::array<TForeignPart, 2> Foreign;
    struct TJudged {
        std::array<std::int64_t, kWriters.size()> Labels;
        std::optional<TDamageChain> Company;
        TJudgement Judgement;
    };
    std::vector<TJudged> Judged;

    // Whether two texts read alike, character for character: by their lengths, and for equal
    // lengths by a hash of the characters, worked out once.
    bool SameText(std::uint32_t a, std::uint32_t b) {
        if (Bases[Texts[a].Base].Seq.size() != Bases[Texts[b].Base].Seq.size())
            return false;
        return TextHash(a) == TextHash(b);
    }
    std::uint64_t TextHash(std::uint32_t at) {
        TText& text = Texts[at];
        if (!text.TextHashDone) {
            const char32_t* chars = Arena.data() + text.CharsAt;
            std::uint64_t h = 1469598103934665603ull;
            for (const std::uint16_t c : Bases[text.Base].Seq)
                h = (h ^ chars[c]) * 1099511628211ull;
            text.TextHash = h;
            text.TextHashDone = true;
        }
        return text.TextHash;
    }

    // The text of these characters over base (copied in when new).
    std::uint32_t TextOf(std::size_t base, const char32_t* chars) {
        const std::size_t size = Bases[base].Alphabet.size();
        const std::uint64_t hash = HashChars(chars, size, base, Bases[base].AsciiCount);
        if (const std::size_t seen = Index.Find(hash); seen != TSeen::kNone)
            return static_cast<std::uint32_t>(seen);
        const std::size_t at = Arena.size();
        Arena.insert(Arena.end(), chars, chars + size);
        Index.Insert(hash, Texts.size());
        TText& text = Texts.emplace_back();
        text.Base = base;
        text.CharsAt = at;
        text.Hash = hash;
        return static_cast<std::uint32_t>(Texts.size() - 1);
    }
};

} // namespace

struct TJudgementMemoData {
    std::vector<std::unique_ptr<TSearchStore>> Stores;
    struct TForeign {
        std::string Text;
        bool Cut;
        TForeignReading Reading;
    };
    std::vector<TForeign> Foreign;
};

namespace {

// Set while a TJudgementMemo lives (never in the plug-in, which makes none).
TJudgementMemoData* gMemo = nullptr;

// The reading as another language, once for each text while a memo lives.
TForeignReading ReadForeignOnce(std::string_view prefix, bool cut) {
    if (!gMemo)
        return ReadForeign(prefix, cut);
    for (const TJudgementMemoData::TForeign& f : gMemo->Foreign)
        if (f.Cut == cut && f.Text == prefix)
            return f.Reading;
    gMemo->Foreign.push_back({std::string(prefix), cut, ReadForeign(prefix, cut)});
    return gMemo->Foreign.back().Reading;
}

// The character of every byte in each single-byte charset, looked up without a call.
struct TDecodingTables {
    std::array<std::array<char16_t, 256>, kCharsetCount> All{};
    TDecodingTables() {
        for (std::size_t c = 1; c < All.size(); ++c)
            for (int b = 0; b < 256; ++b)
                All[c][static_cast<std::size_t>(b)] =
                    DecodeByte(static_cast<TCharsetId>(c), static_cast<std::uint8_t>(b));
    }
};
const std::array<char16_t, 256>& Decoding(TCharsetId charset) {
    static const TDecodingTables tables; // built in place, as the encoding tables below
    return tables.All[static_cast<std::size_t>(charset)];
}

// The byte of each character below U+0500 (Latin-1 and Cyrillic, where almost every character a
// reading makes lies) and of U+2000 to U+25FF (punctuation, signs, box drawing) in each
// single-byte charset, -1 where it has none; EncodeChar for the rest. Built in place: a table on
// the stack would be probed at every call.
constexpr char32_t kEncodedBelow = 0x500;
constexpr char32_t kSignsFrom = 0x2000;
constexpr char32_t kSignsCount = 0x600;
struct TEncodingTable {
    std::array<std::int16_t, kEncodedBelow> Low;
    std::array<std::int16_t, kSignsCount> Signs;
};
struct TEncodingTables {
    std::array<TEncodingTable, kCharsetCount> All{};
    // From the characters of the bytes, since a charset encodes only what its bytes decode to.
    TEncodingTables() {
        for (std::size_t s = 1; s < All.size(); ++s) { // 0 is UTF-8
            const auto charset = static_cast<TCharsetId>(s);
            TEncodingTable& table = All[s];
            table.Low.fill(-1);
            table.Signs.fill(-1);
            for (char32_t ch = 0; ch < 0x80; ++ch)
                table.Low[ch] = static_cast<std::int16_t>(ch);
            for (int b = 0x80; b < 0x100; ++b) {
                const char32_t ch = DecodeByte(charset, static_cast<std::uint8_t>(b));
                const auto to = static_cast<std::int16_t>(EncodeChar(charset, ch));
                if (ch < kEncodedBelow)
                    table.Low[ch] = to;
                else if (ch - kSignsFrom < kSignsCount)
                    table.Signs[ch - kSignsFrom] = to;
            }
        }
    }
};
const TEncodingTable& EncodingTable(TCharsetId charset) {
    static const TEncodingTables tables;
    return tables.All[static_cast<std::size_t>(charset)];
}
// The byte of c in a single-byte charset by its table, looked up without a call.
int Encoding(const TEncodingTable& table, TCharsetId charset, char32_t c) {
    if (c < kEncodedBelow)
        return table.Low[c];
    if (c - kSignsFrom < kSignsCount)
        return table.Signs[c - kSignsFrom];
    return EncodeChar(charset, c);
}

// What a judgement knows of a text besides its bytes, as a bonus on each chain's score.
struct TEvidence {
    // By the charset the bytes are in now: the share of kLabelEvidence of the labels naming it.
    std::array<std::int64_t, kWriters.size()> Labels{};
    std::optional<TDamageChain> Company;

    // The company's chain costs no prior: the company has shown that this mail went through it.
    std::int64_t Bonus(const TDamageChain& chain) const {
        std::int64_t bonus =
            Company && *Company == chain ? Evidence(kCompanyEvidence) : -ChainCost(chain);
        if (const std::size_t at = IndexIn(kWriters, chain.LastWritten()); at < Labels.size())
            bonus += Labels[at];
        return bonus;
    }
    // Whether the single-byte readings of bytes that are valid UTF-8 are candidates too.
    bool SingleByteToo() const {
        for (std::size_t c = 0; c < Labels.size(); ++c)
            if (Labels[c] > 0 && IsSingleByte(kWriters[c]))
                return true;
        return Company && IsSingleByte(Company->LastWritten());
    }
};

class TSearch {
public:
    // cut: the text goes on after the prefix, so a UTF-8 sequence cut off at its end is no fault.
    // The store holds what an earlier search of the same prefix made (or nothing yet).
    TSearch(std::string_view prefix, bool cut, const TEvidence& evidence, TSearchStore& store)
        : FEvidence(evidence), FStore(store), FBases(store.Bases), FArena(store.Arena), FCut(cut) {
        FSerial = ++store.Searches;
        FNodes.reserve(64);
        // 8-bit text of a single-byte charset is almost never well-formed UTF-8 as well: a text
        // that is was last written in UTF-8, unless a label or the company says otherwise.
        if (!FStore.Utf8Done) {
            FStore.Utf8Done = true;
            auto utf8 =
                MayBeUtf8Text(prefix) ? DecodeText(TCharsetId::UTF8, prefix, FCut) : std::nullopt;
            if (utf8) {
                FBases.push_back(MakeBase(*utf8));
                DropRepeats(FBases.back());
                FStore.Utf8.push_back(
                    {FStore.TextOf(FBases.size() - 1, FBases.back().Alphabet.data()), {}});
            }
        }
        for (const TMade& made : FStore.Utf8)
            Add(made.Text, made.Chain);
        if (FStore.Utf8.empty() || FEvidence.SingleByteToo()) {
            if (!FStore.BytesDone) {
                FStore.BytesDone = true;
                // Every single-byte reading of the bytes shares one base: the bytes themselves.
                FBases.push_back(MakeByteBase(prefix));
                DropRepeats(FBases.back());
                const TBase& base = FBases.back();
                FChars.resize(base.Alphabet.size());
                for (const TCharsetId writer : kWriters) {
                    if (!IsSingleByte(writer))
                        continue;
                    const std::array<char16_t, 256>& decode = Decoding(writer);
                    for (std::size_t i = 0; i < FChars.size(); ++i)
                        FChars[i] = decode[base.Alphabet[i]];
                    TDamageChain chain;
                    chain.Original = writer;
                    FStore.Bytes.push_back(
                        {FStore.TextOf(FBases.size() - 1, FChars.data()), chain});
                }
                // IBM855 only as a text's own charset, never in a chain.
                const std::array<char16_t, 256>& ibm855Bytes = Decoding(TCharsetId::IBM855);
                for (std::size_t i = 0; i < FChars.size(); ++i)
                    FChars[i] = ibm855Bytes[base.Alphabet[i]];
                TDamageChain ibm855;
                ibm855.Original = TCharsetId::IBM855;
                FStore.Bytes.push_back({FStore.TextOf(FBases.size() - 1, FChars.data()), ibm855});
            }
            for (const TMade& made : FStore.Bytes)
                Add(made.Text, made.Chain);
        }
        FAsIs = FNodes.size();
        FPrefix = prefix;
    }

    TJudgement Judge() {
        TJudgement judgement;
        judgement.Kind = TTextKind::Text;
        if (FNodes.empty())
            return judgement;
        // The text as it stands and one wrong reading first. A text that reads as it stands
        // better than every single reading undone, by its letters alone, by kSettleMargin is
        // settled there: undoing two readings turns a text that reads as Russian into noise as
        // surely as undoing one.
        // Validity as UTF-8 plays no part: UTF-8 read as Windows-1251 and written as UTF-8
        // again is valid UTF-8 that reads as noise as it stands.
        // Settled on the start of the text already, when it is that clear there; and before
        // that on the single readings undone from the best reading as it stands, when that
        // reads as prose: a clean text is the as-is reading of one charset, and what a wrong
        // reading of the others could make of its bytes reads as prose only where that reading
        // nearly keeps them (Mac Cyrillic and Windows-1251 in small letters), which one step
        // from the best reading finds as well.
        std::size_t asIs = 0;
        for (std::size_t i = 0; i < FAsIs; ++i) {
            FNodes[i].Start = FNodes[i].Score = Score(FNodes[i], false);
            FNodes[i].Scored = 1;
            if (FNodes[i].Start > FNodes[asIs].Start)
                asIs = i;
        }
        FExpanded.assign(FNodes.size(), false);
        // A reading as it stands that reads as prose and scores as Russian text does, beating
        // the other charsets' readings of the same bytes by the full margin, is no wrong reading
        // undone: that would turn its letters into others. (UTF-8 has no other reading to beat.)
        if (FAsIs > 1 && ReadsAsProse(asIs) && SureAsRussian(asIs)) {
            FOrder.clear();
            FRunnerUp = INT64_MIN;
            for (std::size_t i = 0; i < FAsIs; ++i) {
                FOrder.push_back(i);
                if (i != asIs)
                    FRunnerUp = std::max(FRunnerUp, LettersOnly(i));
            }
            FBestAsIs = asIs;
            if (Settled(asIs))
                return Verdict(asIs, judgement, true);
        }
        if (FAsIs > 1 && ReadsAsProse(asIs) &&
            FBases[FNodes[asIs].Base].Seq.size() >= kSureLength) {
            Expand(asIs);
            RankAndScoreStart(kRankedFirst);
            if (Settled(FOrder.front()))
                return Verdict(FOrder.front(), judgement, true);
        }
        for (std::size_t i = 0; i < FAsIs; ++i)
            Expand(i);
        const std::size_t oneReading = FNodes.size();
        RankAndScoreStart(kRankedFirst);
        if (Settled(FOrder.front()))
            return Verdict(FOrder.front(), judgement, true);
        std::size_t best = ScoreInFull();
        if (Settled(best))
            return Verdict(best, judgement, true);
        for (std::size_t i = FAsIs; i < oneReading; ++i)
            Expand(i);
        RankAndScoreStart(kRankedByStart);
        return Verdict(ScoreInFull(), judgement);
    }

private:
    // ClassOf without a call, for the characters of every reading.
    std::uint8_t Class(char32_t c) const { return c < 0x10000 ? FBmpClasses[c] : LookUpClass(c); }

    // Whether every character of the node's reading above ASCII is a Russian letter or the
    // punctuation of Russian prose. A reading with anything else may be a near miss of a longer
    // chain (Mac Cyrillic and Windows-1251 differ in the capitals only): it is not settled early.
    bool ReadsAsProse(std::size_t at) const {
        const TBase& base = FBases[FNodes[at].Base];
        const char32_t* chars = FArena.data() + FNodes[at].CharsAt;
        for (std::size_t i = base.AsciiCount; i < base.Alphabet.size(); ++i) {
            const std::uint8_t c = Class(chars[i]);
            if ((c < kFirstLetterClass || c > kLastLetterClass) && c != kQuoteClass &&
                c != kGuillemetClass && c != kDashClass && c != kTypographicClass &&
                c != kNoBreakSpaceClass)
                return false;
        }
        return true;
    }

    // Whether the node's score on the start of the text is that of Russian prose: at least
    // kSureScore a character over a start of at least kSureLength characters, and no case mixed
    // inside a word (Mac Cyrillic read as Windows-1251 leaves little else: "я" as "Я").
    bool SureAsRussian(std::size_t at) const {
        const std::size_t length = FBases[FNodes[at].Base].StartEnd;
        return length >= kSureLength && !FNodes[at].Mixed &&
               LettersOnly(at) >= static_cast<std::int64_t>(kSureScore * kModelScale *
                                                            static_cast<double>(length));
    }

    // Adds the node unless a node of the same base already reads alike.
    void Add(std::uint32_t textAt, const TDamageChain& chain) {
        TSearchStore::TText& text = FStore.Texts[textAt];
        if (text.Search == FSerial) {
            if (FEvidence.Company && chain == *FEvidence.Company)
                FNodes[text.Node].Chain = chain; // the same text: named as the company does
            return;
        }
        text.Search = FSerial;
        text.Node = static_cast<std::uint32_t>(FNodes.size());
        if (!text.FirstDone) {
            text.First = FirstRanking(text.Base, FArena.data() + text.CharsAt);
            text.FirstDone = true;
        }
        FNodes.push_back({text.Base, text.CharsAt, chain, text.First + FEvidence.Bonus(chain), 0, 0,
                          text.Hash, 0, false, textAt});
    }

    // On the start of the text, or on all of it.
    std::int64_t Score(TNode& node, bool whole) {
        const TBase& base = FBases[node.Base];
        const std::size_t end = whole ? base.Seq.size() : base.StartEnd;
        // Cyrillic of another language (Ukrainian, Serbian ...) is its own undamaged reading:
        // scored also with its letters taken as their Russian look-alikes, so that no chain that
        // turns them into Russian letters wins without the full margin. In koi8-r the letters
        // are the box-drawing signs where KOI8-U has і ї є ґ.
        const TCharsetId own = node.Chain.Original;
        const bool lookAlikes =
            node.Chain.Count == 0 && (own == TCharsetId::UTF8 || own == TCharsetId::Windows1251 ||
                                      own == TCharsetId::ISO88595 || own == TCharsetId::KOI8R);
        // A text's score is the same in every search: kept for the start and for all of it.
        const std::size_t part = whole ? 1 : 0;
        TSearchStore::TText& text = FStore.Texts[node.Text];
        if (text.Have[lookAlikes][part]) {
            node.Mixed = node.Mixed || text.Have[lookAlikes][part] == 2;
            return text.Raw[lookAlikes][part] + FEvidence.Bonus(node.Chain);
        }
        const char32_t* chars = FArena.data() + node.CharsAt;
        FParts.resize(base.Alphabet.size());
        for (std::size_t i = 0; i < FParts.size(); ++i)
            FParts[i] = PartsOf(Class(chars[i]));
        TScorer scorer;
        const std::uint16_t* seq = base.Seq.data();
        for (std::size_t i = 0; i < end; ++i)
            scorer.Add(FParts[seq[i]]);
        const bool mixed = scorer.Mixed() > 0;
        node.Mixed = node.Mixed || mixed;
        std::int64_t raw = scorer.Score();
        if (lookAlikes && OtherCyrillicInWords(base, chars)) {
            for (std::size_t i = 0; i < FParts.size(); ++i)
                FParts[i] = PartsOf(Class(RussianLookAlike(chars[i])));
            TScorer lookAlike;
            for (std::size_t i = 0; i < end; ++i)
                lookAlike.Add(FParts[seq[i]]);
            raw = std::max(raw, lookAlike.Score());
        }
        text.Raw[lookAlikes][part] = raw;
        text.Have[lookAlikes][part] = mixed ? 2 : 1;
        return raw + FEvidence.Bonus(node.Chain);
    }

    // The node's score with its letters as a reader takes them, for whether a repair reads as
    // Russian at all: "ё" as "е", which the corpus writes for most of them (a text that starts
    // with "Ёжик" or "ёлки" scored as one with a wrong letter), and a sign that stands apart from
    // letters ("100 €", "© 2026", "20±2 °C") as a space, as the mail of prices and dates has many
    // and the corpus few. The ranking of the readings keeps the model's own score.
    std::int64_t AsReaderTakesIt(const TNode& node) {
        const TBase& base = FBases[node.Base];
        const char32_t* chars = FArena.data() + node.CharsAt;
        const std::size_t end =
            std::min(node.Scored < 2 ? kStartLength : SIZE_MAX, base.Seq.size());
        constexpr std::uint8_t kSmallYo = kFirstLetterClass + 32;
        constexpr std::uint8_t kCapitalYo = kSmallYo + 33;
        constexpr std::uint8_t kSmallYe = kFirstLetterClass + 5;
        FKinds.resize(base.Alphabet.size());
        for (std::size_t i = 0; i < FKinds.size(); ++i) {
            const std::uint8_t c = Class(chars[i]);
            FKinds[i] = c == kSmallYo     ? kSmallYe
                        : c == kCapitalYo ? static_cast<std::uint8_t>(kSmallYe + 33)
                                          : c;
        }
        const auto letter = [&](std::size_t at) {
            const std::uint8_t c = FKinds[base.Seq[at]];
            return c >= kFirstLetterClass && c <= kLastLetterClass;
        };
        TScorer scorer;
        for (std::size_t i = 0; i < end; ++i) {
            const std::uint8_t c = FKinds[base.Seq[i]];
            const bool apart = c == kSymbolClass && (i == 0 || !letter(i - 1)) &&
                               (i + 1 >= base.Seq.size() || !letter(i + 1));
            scorer.Add(apart ? kSpaceClass : c);
        }
        return scorer.Score();
    }

    // Whether a small letter of another Cyrillic alphabet follows a Cyrillic letter somewhere:
    // wrong readings of Russian show such letters for capitals, at the starts of words.
    bool OtherCyrillicInWords(const TBase& base, const char32_t* chars) {
        const auto other = [](char32_t c) {
            return (c >= 0x452 && c <= 0x45F && c != 0x45D) || c == 0x491 || c == 0x2553 ||
                   c == 0x2555 || c == 0x2556 || c == 0x255C;
        };
        if (std::none_of(chars + base.AsciiCount, chars + base.Alphabet.size(), other))
            return false;
        // What each character of the alphabet is, looked up for each character of the text.
        constexpr std::uint8_t kOther = 1;
        constexpr std::uint8_t kCyrillic = 2;
        FKinds.resize(base.Alphabet.size());
        for (std::size_t i = 0; i < FKinds.size(); ++i)
            FKinds[i] =
                static_cast<std::uint8_t>((other(chars[i]) ? kOther : 0) |
                                          (chars[i] >= 0x400 && chars[i] <= 0x4FF ? kCyrillic : 0));
        for (std::size_t i = 1; i < base.Seq.size(); ++i)
            if ((FKinds[base.Seq[i]] & kOther) && (FKinds[base.Seq[i - 1]] & kCyrillic))
                return true;
        return false;
    }

    // Whether a reading in koi8-r shows box-drawing signs beside letters where KOI8-U has its
    // Ukrainian letters (і ї є ґ): KOI8-U is not a charset the model reads, so such a text is
    // never judged sure, lest --to turn those letters into signs.
    bool Koi8UInWords(std::size_t at) const {
        if (FNodes[at].Chain.Original != TCharsetId::KOI8R)
            return false;
        const TBase& base = FBases[FNodes[at].Base];
        const char32_t* chars = FArena.data() + FNodes[at].CharsAt;
        const auto ukrainian = [](char32_t c) {
            return c == 0x2553 || c == 0x2555 || c == 0x2556 || c == 0x255C || c == 0x2562 ||
                   c == 0x2564 || c == 0x2565 || c == 0x256B;
        };
        if (std::none_of(chars + base.AsciiCount, chars + base.Alphabet.size(), ukrainian))
            return false;
        const auto letter = [](char32_t c) { return c >= 0x400 && c <= 0x4FF; };
        for (std::size_t i = 0; i < base.Seq.size(); ++i)
            if (ukrainian(chars[base.Seq[i]]) &&
                ((i > 0 && letter(chars[base.Seq[i - 1]])) ||
                 (i + 1 < base.Seq.size() && letter(chars[base.Seq[i + 1]]))))
                return true;
        return false;
    }

    // The letters of other Cyrillic alphabets as the Russian letters nearest them in sound.
    static char32_t RussianLookAlike(char32_t c) {
        struct TLookAlike {
            char32_t Other;
            char32_t Russian;
        };
        static constexpr TLookAlike kLookAlikes[] = {
            {U'ђ', U'д'},
            {U'ѓ', U'г'},
            {U'Є', U'Е'},
            {U'є', U'е'},
            {U'ѕ', U'з'},
            {U'І', U'И'},
            {U'і', U'и'},
            {U'Ї', U'И'},
            {U'ї', U'и'},
            {U'ј', U'й'},
            {U'љ', U'л'},
            {U'њ', U'н'},
            {U'ћ', U'ч'},
            {U'ќ', U'к'},
            {U'ў', U'у'},
            {U'џ', U'ц'},
            {U'Ґ', U'Г'},
            {U'ґ', U'г'},
            // KOI8-U's letters read as koi8-r: є і ї ґ, Є І Ї Ґ.
            {U'╓', U'е'},
            {U'╕', U'и'},
            {U'╖', U'и'},
            {U'╜', U'г'},
            {U'╢', U'Е'},
            {U'╤', U'И'},
            {U'╥', U'И'},
            {U'╫', U'Г'},
        };
        for (const TLookAlike& l : kLookAlikes)
            if (c == l.Other)
                return l.Russian;
        return c;
    }

    // The foreign reading's score on the Russian model's scale: the part of every chain's score
    // that only ASCII makes, which is the same in all of them, and the foreign model's score of
    // the rest, less its prior; a Cyrillic label speaks against it as much as for the chains
    // that agree with it.
    // On the start of the text (its start taken in bytes) for a verdict on the start, else on
    // all of the prefix; each worked out once, when first asked for.
    std::int64_t ForeignScore(bool start = false) const {
        TSearchStore::TForeignPart& part = FStore.Foreign[start ? 0 : 1];
        if (!part.Done) {
            const std::string_view text = start ? StartOf(FPrefix) : FPrefix;
            part.Reading = ReadForeignOnce(text, FCut || text.size() < FPrefix.size());
            part.Ascii = AsciiScore(text);
            part.Done = true;
        }
        std::int64_t labels = 0;
        for (const std::int64_t v : FEvidence.Labels)
            labels += v;
        return part.Ascii + part.Reading.Score - Evidence(kForeignPrior) - labels;
    }
    const TForeignReading& Foreign(bool start = false) const {
        ForeignScore(start);
        return FStore.Foreign[start ? 0 : 1].Reading;
    }

    // The Russian model's score of the places where a character and the two before it are
    // ASCII: every reading reads those alike.
    static std::int64_t AsciiScore(std::string_view prefix) {
        std::int64_t score = 0;
        std::uint8_t prev = kPairClassOf[kSpaceClass];
        std::uint8_t fold1 = kFoldOfClass[kSpaceClass];
        std::uint8_t fold2 = fold1;
        std::uint8_t caseState = 0;
        int ascii = 2; // of the two characters before
        for (char ch : prefix) {
            const auto b = static_cast<unsigned char>(ch);
            const std::uint8_t c = b < 0x80 ? kLowClasses[b] : kSymbolClass;
            const std::uint8_t p = kPairClassOf[c];
            const std::uint8_t f = kFoldOfClass[c];
            const std::uint8_t k = kCaseKindOf[c];
            if (b < 0x80 && ascii == 2)
                score += kPairWeights[prev][p] + kTripleWeights[TripleIndex(fold2, fold1, f)] +
                         kCaseWeights[caseState][k];
            ascii = b < 0x80 ? std::min(ascii + 1, 2) : 0;
            prev = p;
            fold2 = fold1;
            fold1 = f;
            caseState = kCaseNext[caseState][k];
        }
        return score;
    }

    // Without the evidence's bonus.
    std::int64_t FirstRanking(std::size_t baseAt, const char32_t* chars) const {
        const TBase& base = FBases[baseAt];
        std::int64_t score = 0;
        for (std::size_t i = base.AsciiCount; i < base.Alphabet.size(); ++i)
            score += static_cast<std::int64_t>(base.Counts[i]) *
                     kSingleWeights[kPairClassOf[Class(chars[i])]];
        return score;
    }

    // The evidence of the letters alone, without the prior and the labels.
    std::int64_t LettersOnly(std::size_t at) const {
        return FNodes[at].Score - FEvidence.Bonus(FNodes[at].Chain);
    }

    // A reading with case mixed inside a word is never settled before the readings of two: it
    // is what one wrong step undone leaves of a text damaged twice ("ёы" for "Мы"); nor is one
    // that reads as Russian only barely, as a short text damaged twice may ("ОЩАЙ, РТ А СЧНОВ").
    bool Settled(std::size_t best) const {
        const std::size_t size = FBases[FNodes[best].Base].Seq.size();
        const std::size_t scored =
            FNodes[best].Scored < 2 ? FBases[FNodes[best].Base].StartEnd : size;
        return !FEvidence.Company && best < FAsIs && FNodes[best].Score > 0 &&
               !FNodes[best].Mixed &&
               LettersOnly(best) >= static_cast<std::int64_t>(kSettleScore * kModelScale *
                                                              static_cast<double>(scored)) &&
               (FRunnerUp == INT64_MIN ||
                LettersOnly(best) - FRunnerUp >= Evidence(kSettleMargin)) &&
               ReadsAsProse(best) &&
               (!Foreign(FNodes[best].Scored < 2).Found ||
                FNodes[best].Score - ForeignScore(FNodes[best].Scored < 2) >=
                    Evidence(kSettleMargin));
    }

    // Ranks the nodes made so far and scores the best of them on the start of the text, leaving
    // them in FOrder by that score, the runner-up's evidence in FRunnerUp.
    void RankAndScoreStart(std::size_t count) {
        FOrder.resize(FNodes.size());
        for (std::size_t i = 0; i < FOrder.size(); ++i)
            FOrder[i] = i;
        // Stable: among equals the fewer readings, in the order the charsets are listed.
        const std::size_t ranked = std::min(FOrder.size(), count);
        std::partial_sort(FOrder.begin(), FOrder.begin() + static_cast<std::ptrdiff_t>(ranked),
                          FOrder.end(), [&](std::size_t a, std::size_t b) {
                              return FNodes[a].First > FNodes[b].First ||
                                     (FNodes[a].First == FNodes[b].First && a < b);
                          });
        FOrder.resize(ranked);
        // The readings of the text as it stands are always scored: a repair must beat the best
        // of them by kRepairMargin.
        for (std::size_t i = 0; i < FAsIs; ++i)
            if (std::find(FOrder.begin(), FOrder.end(), i) == FOrder.end())
                FOrder.push_back(i);
        // Then by the start of the text, and the best of those over all of it.
        for (std::size_t i : FOrder)
            if (FNodes[i].Scored == 0) {
                FNodes[i].Start = FNodes[i].Score = Score(FNodes[i], false);
                FNodes[i].Scored = 1;
            }
        std::stable_sort(FOrder.begin(), FOrder.end(), [&](std::size_t a, std::size_t b) {
            return FNodes[a].Start > FNodes[b].Start ||
                   (FNodes[a].Start == FNodes[b].Start && a < b);
        });
        FBestAsIs =
            *std::find_if(FOrder.begin(), FOrder.end(), [&](std::size_t i) { return i < FAsIs; });
        // The runner-up by the letters alone, without the prior: a longer chain can only beat a
        // text that already reads better as it stands if some chain reads better at all.
        FRunnerUp = INT64_MIN;
        for (std::size_t k = 1; k < FOrder.size(); ++k)
            FRunnerUp = std::max(FRunnerUp, FNodes[FOrder[k]].Start -
                                                FEvidence.Bonus(FNodes[FOrder[k]].Chain));
        // The candidates of a verdict on the start of the text.
        FRest.assign(FOrder.begin() +
                         static_cast<std::ptrdiff_t>(std::min(FOrder.size(), kFullyScored)),
                     FOrder.end());
        FOrder.resize(std::min(FOrder.size(), kFullyScored));
        if (std::find(FOrder.begin(), FOrder.end(), FBestAsIs) == FOrder.end())
            FOrder.push_back(FBestAsIs);
    }

    // Scores the best candidates on the start in full; returns the best of them, leaving the
    // runner-up's evidence in FRunnerUp (the start's bound for those not scored in full).
    std::size_t ScoreInFull() {
        FRunnerUp = INT64_MIN;
        for (std::size_t i : FRest)
            if (i != FBestAsIs)
                FRunnerUp = std::max(FRunnerUp, FNodes[i].Start - FEvidence.Bonus(FNodes[i].Chain));
        // A candidate far behind on the start stays behind: it is not scored in full.
        const std::int64_t lead = FNodes[FOrder.front()].Start;
        const auto behind = [&](std::size_t i) {
            return i != FBestAsIs && lead - FNodes[i].Start > kNegligible;
        };
        for (std::size_t i : FOrder)
            if (behind(i))
                FRunnerUp = std::max(FRunnerUp, FNodes[i].Start - FEvidence.Bonus(FNodes[i].Chain));
        FOrder.erase(std::remove_if(FOrder.begin(), FOrder.end(), behind), FOrder.end());
        std::sort(FOrder.begin(), FOrder.end());
        for (std::size_t i : FOrder)
            if (FNodes[i].Scored < 2) {
                // A text no longer than the start was scored whole already.
                if (FBases[FNodes[i].Base].StartEnd < FBases[FNodes[i].Base].Seq.size())
                    FNodes[i].Score = Score(FNodes[i], true);
                FNodes[i].Scored = 2;
            }
        std::size_t best = FOrder.front();
        for (std::size_t i : FOrder)
            if (FNodes[i].Score > FNodes[best].Score)
                best = i;
        for (std::size_t i : FOrder)
            if (i != best)
                FRunnerUp = std::max(FRunnerUp, LettersOnly(i));
        return best;
    }

    // settled: best is settled, which beats the reading as another language by the margin.
    TJudgement& Verdict(std::size_t best, TJudgement& judgement, bool settled = false) {
        // The best reading of the text as it stands. Other readings of the text as it stands
        // (a clean text in another language) join here as one more candidate with its own score:
        // a repair must beat every one of them by kRepairMargin.
        std::int64_t asIs = FNodes[FBestAsIs].Score;
        for (std::size_t i : FOrder)
            if (i < FAsIs)
                asIs = std::max(asIs, FNodes[i].Score);
        // Readings of one base are distinct texts already; those of different bases may give the
        // same text, which counts once. Only scores near the best weigh in the share.
        // Readings that give the same letters in another case are one reading of the letters:
        // case is no evidence (the bytes of small letters read through ISO-8859-5 and back are
        // those of clean capitals). Their shares join, the chain told is the likeliest one, and
        // the text as it stands is never turned into its own letters in another case.
        const auto fold = [](char32_t c) {
            const std::uint8_t k = ClassOf(c);
            return k >= kFirstLetterClass && k <= kLastLetterClass ? 0x110000u + kPairClassOf[k]
                   : c >= U'A' && c <= U'Z'                        ? c + 0x20
                                                                   : c;
        };
        // Readings of one base differ in their alphabets only: compared there, not text by text.
        const auto sameLetters = [&](const TNode& a, const TNode& b) {
            const char32_t* ca = FArena.data() + a.CharsAt;
            const char32_t* cb = FArena.data() + b.CharsAt;
            if (a.Base == b.Base) {
                const TBase& base = FBases[a.Base];
                for (std::size_t k = base.AsciiCount; k < base.Alphabet.size(); ++k)
                    if (fold(ca[k]) != fold(cb[k]))
                        return false;
                return true;
            }
            const std::vector<std::uint16_t>& sa = FBases[a.Base].Seq;
            const std::vector<std::uint16_t>& sb = FBases[b.Base].Seq;
            if (sa.size() != sb.size())
                return false;
            for (std::size_t k = 0; k < sa.size(); ++k)
                if (fold(ca[sa[k]]) != fold(cb[sb[k]]))
                    return false;
            return true;
        };
        // Only a case pattern that counts against neither makes the two alike: case mixed inside
        // a word ("любЯт") is evidence.
        const auto byLetters = [&](std::size_t i) {
            return FNodes[i].Score + ChainCost(FNodes[i].Chain);
        };
        std::size_t told = best;
        std::vector<std::size_t>& twins = FTwins;
        twins.clear();
        for (std::size_t i : FOrder) {
            // Two readings as it stands tell different charsets, whose conversions differ.
            if (i == best || (i < FAsIs && best < FAsIs) ||
                FNodes[best].Score - FNodes[i].Score > kNegligible ||
                std::abs(byLetters(i) - byLetters(best)) > Evidence(kCaseAlike) ||
                !sameLetters(FNodes[best], FNodes[i]))
                continue;
            twins.push_back(i);
            if (told >= FAsIs && i < FAsIs && !FEvidence.Company &&
                FNodes[i].Chain.LastWritten() == FNodes[best].Chain.LastWritten())
                told = i;
        }
        std::uint32_t texts[kFullyScored + 2];
        std::size_t textCount = 0;
        double sum = 1;
        for (std::size_t i : FOrder) {
            const TNode& node = FNodes[i];
            if (i == best || FNodes[best].Score - node.Score > kNegligible ||
                std::find(twins.begin(), twins.end(), i) != twins.end())
                continue;
            if (node.Base != FNodes[best].Base) {
                if (textCount == 0)
                    texts[textCount++] = FNodes[best].Text;
                if (std::any_of(texts, texts + textCount,
                                [&](std::uint32_t t) { return FStore.SameText(t, node.Text); }))
                    continue;
                texts[textCount++] = node.Text;
            }
            sum += std::exp(static_cast<double>(node.Score - FNodes[best].Score) /
                            (kModelScale * kTemperature));
        }
        // Not Russian is a reading of its own: a chain wins over it only by the full margin.
        // When it is the best, the readings of the text as it stands do not weigh against it:
        // they too leave the text as it is.
        const TForeignReading none;
        const TForeignReading& reading = settled ? none : Foreign();
        const std::int64_t foreign = reading.Found ? ForeignScore() : 0;
        if (reading.Found && foreign > FNodes[best].Score) {
            double foreignSum = 1;
            for (std::size_t i : FOrder)
                if (i >= FAsIs && foreign - FNodes[i].Score <= kNegligible)
                    foreignSum += std::exp(static_cast<double>(FNodes[i].Score - foreign) /
                                           (kModelScale * kTemperature));
            judgement.Kind = TTextKind::Foreign;
            judgement.ForeignCharset = reading.Charset;
            judgement.Script = reading.Script;
            judgement.Confidence = 1 / foreignSum;
            // Not sure either when a wrong reading undone reads better on its letters and only
            // its prior keeps it behind, as for the text as it stands.
            bool explained = false;
            for (std::size_t i : FOrder)
                explained = explained || (FNodes[i].Chain.Count > 0 &&
                                          FNodes[i].Score + ChainCost(FNodes[i].Chain) - foreign >
                                              Evidence(kExplained));
            judgement.Confident = judgement.Confidence >= kConfidentShare && !explained;
            if (!judgement.Confident)
                judgement.Confidence = std::min(judgement.Confidence, kUnsureAtMost);
            return judgement;
        }
        if (reading.Found) {
            asIs = std::max(asIs, foreign);
            if (FNodes[best].Score - foreign <= kNegligible)
                sum += std::exp(static_cast<double>(foreign - FNodes[best].Score) /
                                (kModelScale * kTemperature));
        }
        judgement.Chain = FNodes[best].Chain;
        judgement.Confidence = 1 / sum;
        // A repair must also read as Russian at all; the text as it stands need not (a signature
        // of names and quotes, a line of figures is clean however little it looks like prose).
        // The text as it stands is not judged clean outright when a wrong reading undone reads
        // better on its letters (and labels) and only the prior keeps it behind (a rare chain
        // that leaves a few odd characters): such a text is left as it is, unsure.
        const auto withoutPrior = [&](std::size_t i) {
            return FNodes[i].Score + ChainCost(FNodes[i].Chain);
        };
        // The same holds for a repair that a longer chain beats on its letters.
        bool explained = false;
        for (std::size_t i : FOrder)
            explained = explained || (FNodes[i].Chain.Count > FNodes[best].Chain.Count &&
                                      withoutPrior(i) - withoutPrior(best) > Evidence(kExplained));
        const auto readsAsRussian = [&](std::size_t i) {
            const std::int64_t least = ChainCost(FNodes[i].Chain) / 2;
            return withoutPrior(i) > least ||
                   AsReaderTakesIt(FNodes[i]) + withoutPrior(i) - LettersOnly(i) > least;
        };
        judgement.Confident =
            judgement.Confidence >= kConfidentShare && !Koi8UInWords(best) && !explained &&
            (best < FAsIs ||
             (FNodes[best].Score - asIs >= Evidence(kRepairMargin) && readsAsRussian(best)));
        // What is not acted on never reads as sure as what is.
        if (!judgement.Confident)
            judgement.Confidence = std::min(judgement.Confidence, kUnsureAtMost);
        const std::size_t at = IndexIn(kWriters, judgement.Chain.LastWritten());
        const std::int64_t agreeing = at < FEvidence.Labels.size() ? FEvidence.Labels[at] : 0;
        std::int64_t labels = 0;
        for (std::int64_t v : FEvidence.Labels)
            labels += v;
        judgement.LabelWrong = judgement.Confident && agreeing < labels;
        judgement.Chain = FNodes[told].Chain;
        if (told < FAsIs && best >= FAsIs) {
            // The same letters as the text as it stands: nothing to undo.
            judgement.Confident = judgement.Confidence >= kConfidentShare;
            judgement.LabelWrong = false;
        }
        return judgement;
    }

    // Every reading that could have made this node's text: written in P, read with A, written
    // in the charset the node's text is decoded from.
    void Expand(std::size_t at) {
        if (at < FExpanded.size() && FExpanded[at])
            return;
        if (at >= FExpanded.size())
            FExpanded.resize(at + 1, false);
        FExpanded[at] = true;
        const TDamageChain chain = FNodes[at].Chain;
        // A node named as its company names the same text may carry that company's readings
        // already; a chain holds no more than kMostReadings.
        if (chain.Original == TCharsetId::IBM855 || chain.Count >= kMostReadings)
            return;
        const std::uint32_t textAt = FNodes[at].Text;
        if (FStore.Texts[textAt].Made >= 0 && FStore.Texts[textAt].MadeFrom == chain) {
            // Made by an earlier search of the same prefix: the same readings, in its order.
            const auto made = static_cast<std::size_t>(FStore.Texts[textAt].Made);
            for (const TMade& reading : FStore.Expansions[made])
                Add(reading.Text, reading.Chain);
            return;
        }
        // Kept for the next search while a memo lives.
        const bool keep = gMemo && FStore.Texts[textAt].Made < 0;
        FKept.clear();
        const auto made = [&](std::size_t base, const TDamageChain& longer, const char32_t* chars) {
            const std::uint32_t t = FStore.TextOf(base, chars);
            if (keep)
                FKept.push_back({t, longer});
            Add(t, longer);
        };
        const std::size_t baseAt = FNodes[at].Base;
        const std::size_t size = FBases[baseAt].Alphabet.size();
        const std::size_t ascii = FBases[baseAt].AsciiCount;
        // The arena grows while this node is expanded: its characters are copied first.
        FChars.assign(FArena.begin() + static_cast<std::ptrdiff_t>(FNodes[at].CharsAt),
                      FArena.begin() + static_cast<std::ptrdiff_t>(FNodes[at].CharsAt + size));
        FBytes.resize(size);
        FMade.resize(size);
        std::copy(FChars.begin(), FChars.begin() + static_cast<std::ptrdiff_t>(ascii),
                  FMade.begin());
        for (std::size_t i = 0; i < ascii; ++i)
            FBytes[i] = static_cast<std::uint8_t>(FChars[i]);
        // A translator's table comes before the node's readings only before another one.
        const bool tableMayCome = chain.Count == 0 || ChainTables(chain)[0];
        for (const TCharsetId read : kReaders) {
            if (read == chain.Original)
                continue;
            // A translator's table: the bytes before it are the node's bytes through the other
            // table, and it drops nothing.
            const TReading step = {read, chain.Original};
            const TCodeTable* table = tableMayCome && ReadingTable(TCharsetId::UTF8, step)
                                          ? TranslatorTable(chain.Original, read)
                                          : nullptr;
            const TEncodingTable& below = EncodingTable(read); // every reader is single-byte
            bool encodable = true;
            if (!table) {
                for (std::size_t i = ascii; i < size && encodable; ++i) {
                    const int b = Encoding(below, read, FChars[i]);
                    encodable = b >= 0;
                    FBytes[i] = static_cast<std::uint8_t>(b);
                }
            } else {
                // The table and the encoding agree on every character the reader has but the
                // no-break space and the middle dot, which the table leaves on its own byte.
                FTableBytes.resize(size);
                const TEncodingTable& mine = EncodingTable(chain.Original);
                for (std::size_t i = 0; i < size; ++i) {
                    const char32_t c = FChars[i];
                    const int b = i < ascii ? static_cast<int>(c) : Encoding(below, read, c);
                    encodable = encodable && b >= 0;
                    FBytes[i] = static_cast<std::uint8_t>(b);
                    const int own =
                        b >= 0 && c != 0xA0 && c != 0xB7 ? -1 : Encoding(mine, chain.Original, c);
                    if (own < 0 && b < 0) {
                        table = nullptr; // not a byte of its own charset: no table undoes it
                        break;
                    }
                    FTableBytes[i] = own < 0 ? static_cast<std::uint8_t>(b)
                                             : (*table)[static_cast<std::size_t>(own)];
                }
            }
            if (!encodable && !table)
                continue;
            for (const TCharsetId written : kWriters) {
                if (written == read)
                    continue;
                const bool byTable = table && ReadingTable(written, step);
                if (!byTable && !encodable)
                    continue;
                const std::vector<std::uint8_t>& bytes = byTable ? FTableBytes : FBytes;
                TDamageChain longer;
                longer.Original = written;
                longer.Count = static_cast<std::uint8_t>(chain.Count + 1);
                longer.Readings[0] = {read, chain.Original};
                for (std::uint8_t r = 0; r < chain.Count; ++r)
                    longer.Readings[r + 1u] = chain.Readings[r];
                if (IsSingleByte(written)) {
                    const std::array<char16_t, 256>& decode = Decoding(written);
                    for (std::size_t i = ascii; i < size; ++i)
                        FMade[i] = decode[bytes[i]];
                    made(baseAt, longer, FMade.data());
                } else if (MayBeUtf8(bytes, ascii, size) && StartsAsUtf8(bytes, FBases[baseAt])) {
                    const TBase& base = FBases[baseAt];
                    FRaw.resize(base.Seq.size());
                    for (std::size_t i = 0; i < FRaw.size(); ++i)
                        FRaw[i] = static_cast<char>(bytes[base.Seq[i]]);
                    auto text = DecodeText(written, FRaw, FCut);
                    if (!text || text->size() == FRaw.size())
                        continue; // not UTF-8, or the same text
                    FBases.push_back(MakeBase(*text));
                    made(FBases.size() - 1, longer, FBases.back().Alphabet.data());
                }
            }
        }
        if (keep) {
            FStore.Texts[textAt].Made = static_cast<std::int32_t>(FStore.Expansions.size());
            FStore.Texts[textAt].MadeFrom = chain;
            FStore.Expansions.push_back(FKept);
        }
    }

    // Whether the first bytes of the base written through bytes read as UTF-8 as far as they
    // go: a sequence wrong there is as wrong in the whole text, and most readings fail this early,
    // before the whole text is written out.
    static bool StartsAsUtf8(const std::vector<std::uint8_t>& bytes, const TBase& base) {
        constexpr std::size_t kProbe = 256;
        unsigned char window[kProbe];
        const std::size_t n = std::min(kProbe, base.Seq.size());
        for (std::size_t i = 0; i < n; ++i)
            window[i] = bytes[base.Seq[i]];
        for (std::size_t i = 0; i < n;) {
            TDecodedChar c;
            const TUtf8Status status = DecodeUtf8Char(window + i, n - i, c);
            if (status != TUtf8Status::Ok)
                return status == TUtf8Status::CutOff; // cut off by the window: told by the rest
            i += c.Length;
        }
        return true;
    }

    // Whether the bytes of the alphabet can make UTF-8 at all: lead and continuation bytes both,
    // none that UTF-8 never has. Most readings fail here, before the whole text.
    static bool MayBeUtf8(const std::vector<std::uint8_t>& bytes, std::size_t ascii,
                          std::size_t size) {
        bool lead = false;
        bool continuation = false;
        for (std::size_t i = ascii; i < size; ++i) {
            const std::uint8_t b = bytes[i];
            if (b == 0xC0 || b == 0xC1 || b >= 0xF5)
                return false;
            lead = lead || b >= 0xC2;
            continuation = continuation || b < 0xC0;
        }
        return lead && continuation;
    }

    const TEvidence& FEvidence;
    std::string_view FPrefix;
    const std::array<std::uint8_t, 0x10000>& FBmpClasses = BmpClasses();
    TSearchStore& FStore;
    std::vector<TBase>& FBases;    // the store's
    std::vector<char32_t>& FArena; // the characters of every text's alphabet (the store's)
    std::vector<TNode> FNodes;
    std::uint32_t FSerial; // marks the store's texts that are nodes of this search
    std::vector<bool> FExpanded;
    std::size_t FAsIs = 0; // the nodes of the text as it stands come first
    std::size_t FBestAsIs = 0;
    std::int64_t FRunnerUp = 0;
    bool FCut;
    // Buffers kept from call to call.
    std::vector<char32_t> FChars;
    std::vector<char32_t> FMade;
    std::vector<std::uint8_t> FBytes;
    std::vector<std::uint8_t> FTableBytes; // the same through a translator's table
    std::vector<TClassParts> FParts;
    std::vector<std::uint8_t> FKinds;
    std::vector<std::size_t> FOrder;
    std::vector<std::size_t> FRest;  // ranked and scored on the start, not in full
    std::vector<std::size_t> FTwins; // readings of the best one's letters in another case
    std::vector<TMade> FKept;
    std::string FRaw;
};

} // namespace

std::vector<std::string_view> DamageNames(const TDamageChain& chain) {
    std::vector<std::string_view> names;
    if (chain.Count == 0)
        return names;
    names.push_back(CharsetName(chain.Original));
    for (std::uint8_t r = 0; r < chain.Count; ++r) {
        names.push_back(CharsetName(chain.Readings[r].Read));
        names.push_back(CharsetName(chain.Readings[r].Written));
    }
    return names;
}

namespace {

// The control characters that make a text binary when they are a tenth of it: all below a blank
// but tab, line feed, form feed, carriage return and escape, and DEL.
constexpr std::array<std::uint8_t, 256> kControls = [] {
    std::array<std::uint8_t, 256> controls{};
    for (std::size_t b = 0; b < 0x20; ++b)
        controls[b] = b != '\t' && b != '\n' && b != '\f' && b != '\r' && b != 0x1B;
    controls[0x7F] = 1;
    return controls;
}();

// Whether a byte is above 0x7F, and how many are control characters (kControls). Eight bytes a
// step: only a word with a byte below a blank or a DEL is looked at byte by byte.
std::pair<bool, std::size_t> HighAndControls(std::string_view bytes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = kOnes * 0x80;
    std::uint64_t high = 0;
    std::size_t controls = 0;
    std::size_t at = 0;
    const auto count = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            controls += kControls[static_cast<unsigned char>(bytes[i])];
    };
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        high |= word;
        // The high bit of each byte below 0x20, and of each byte that is 0x7F; neither sum
        // carries into the next byte.
        const std::uint64_t below = ~(((word & ~kHigh) + kOnes * (0x80 - 0x20)) | word) & kHigh;
        const std::uint64_t del = word ^ (kOnes * 0x7F);
        const std::uint64_t dels = ~(((del & ~kHigh) + ~kHigh) | del) & kHigh;
        if (below | dels)
            count(at, at + 8);
    }
    for (std::size_t i = at; i < bytes.size(); ++i)
        high |= static_cast<unsigned char>(bytes[i]);
    count(at, bytes.size());
    return {(high & kHigh) != 0, controls};
}

TJudgement Judge(std::string_view prefix, bool cut, const TEvidence& evidence) {
    // The same prefix judged before while the memo lives: its store, and its judgement when the
    // evidence is the same too.
    TSearchStore* store = nullptr;
    std::unique_ptr<TSearchStore> own;
    if (gMemo)
        for (const std::unique_ptr<TSearchStore>& kept : gMemo->Stores)
            if (kept->Cut == cut && kept->Prefix == prefix) {
                store = kept.get();
                break;
            }
    if (!store) {
        own = std::make_unique<TSearchStore>();
        own->Cut = cut;
        // Room for the readings of most searches, their alphabets no longer than the prefix (a
        // word of a header makes few).
        own->Texts.reserve(std::min<std::size_t>(128, 16 + prefix.size()));
        own->Arena.reserve(128 * std::min<std::size_t>(64, prefix.size()));
        store = own.get();
        if (gMemo) {
            own->Prefix = std::string(prefix);
            gMemo->Stores.push_back(std::move(own));
        }
    }
    for (const TSearchStore::TJudged& judged : store->Judged)
        if (judged.Labels == evidence.Labels && judged.Company == evidence.Company)
            return judged.Judgement;
    if (!store->Kind) {
        const auto [high, controls] = HighAndControls(prefix);
        store->Kind = controls * 10 > prefix.size() ? TTextKind::Binary
                      : !high                       ? TTextKind::Ascii
                                                    : TTextKind::Text;
    }
    TJudgement judgement;
    if (*store->Kind == TTextKind::Binary) {
        judgement.Kind = TTextKind::Binary;
    } else if (*store->Kind == TTextKind::Ascii) {
        judgement.Kind = TTextKind::Ascii;
        judgement.Confidence = 1;
        judgement.Confident = true;
    } else {
        judgement = TSearch(prefix, cut, evidence, *store).Judge();
    }
    if (gMemo)
        store->Judged.push_back({evidence.Labels, evidence.Company, judgement});
    return judgement;
}

void AddLabel(TEvidence& evidence, std::optional<TCharsetId> declared, std::int64_t weight) {
    if (declared && IndexIn(kWriters, *declared) < kWriters.size())
        evidence.Labels[IndexIn(kWriters, *declared)] += weight;
}

// The first n bytes of text, or fewer so as not to end inside a UTF-8 sequence.
std::string_view Share(std::string_view text, std::size_t n) {
    if (text.size() <= n)
        return text;
    std::size_t end = n;
    for (int back = 0;
         back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back)
        --end;
    return text.substr(0, end);
}

} // namespace

TJudgement JudgeDamage(std::string_view text) {
    return JudgeDamage(text, std::nullopt);
}

TJudgement JudgeDamage(std::string_view text, std::optional<TCharsetId> declared) {
    TEvidence evidence;
    AddLabel(evidence, declared, Evidence(kLabelEvidence));
    return Judge(text.substr(0, kJudgedPrefix), text.size() > kJudgedPrefix, evidence);
}

TJudgement JudgeTogether(const std::vector<TLabelledText>& texts) {
    if (texts.size() == 1)
        return JudgeDamage(texts.front().Bytes, texts.front().Declared);
    TEvidence evidence;
    const auto labelled = static_cast<std::int64_t>(std::count_if(
        texts.begin(), texts.end(), [](const TLabelledText& t) { return t.Declared.has_value(); }));
    const std::size_t share =
        std::max(kJointShare, kJudgedPrefix / std::max<std::size_t>(1, texts.size()));
    std::string joined;
    for (const TLabelledText& text : texts) {
        AddLabel(evidence, text.Declared,
                 Evidence(kLabelEvidence) / std::max<std::int64_t>(1, labelled));
        // A line end between them: no pair of letters is made across two texts.
        if (!joined.empty())
            joined += '\n';
        joined += Share(text.Bytes, share);
        if (joined.size() >= kJudgedPrefix)
            break;
    }
    const std::string_view all = Share(joined, kJudgedPrefix);
    return Judge(all, false, evidence);
}

TJudgement JudgeInCompany(const TLabelledText& text, const TJudgement& company) {
    TEvidence evidence;
    AddLabel(evidence, text.Declared, Evidence(kLabelEvidence));
    if (company.Kind == TTextKind::Text && company.Confident)
        evidence.Company = company.Chain;
    return Judge(text.Bytes.substr(0, kJudgedPrefix), text.Bytes.size() > kJudgedPrefix, evidence);
}

std::int64_t ScoreText(std::u32string_view text) {
    TScorer scorer;
    for (char32_t ch : text)
        scorer.Add(ClassOf(ch));
    return scorer.Score();
}

const TCodeTable* ReadingTable(TCharsetId before, const TReading& reading) {
    const bool shown = before == TCharsetId::UTF8 || before == TCharsetId::KOI8R ||
                       before == TCharsetId::Windows1251;
    return shown ? TranslatorTable(reading.Read, reading.Written) : nullptr;
}

std::array<const TCodeTable*, kMostReadings> ChainTables(const TDamageChain& chain) {
    std::array<const TCodeTable*, kMostReadings> tables{};
    for (int r = chain.Count - 1; r >= 0; --r) {
        const auto at = static_cast<std::size_t>(r);
        const TCharsetId before = r ? chain.Readings[at - 1].Written : chain.Original;
        if (r + 1 == chain.Count || tables[at + 1])
            tables[at] = ReadingTable(before, chain.Readings[at]);
    }
    return tables;
}

std::optional<std::string> ApplyDamage(const TDamageChain& chain, std::u32string_view text) {
    auto bytes = EncodeText(chain.Original, text);
    const auto tables = ChainTables(chain);
    for (std::uint8_t r = 0; r < chain.Count && bytes; ++r) {
        if (const TCodeTable* table = tables[r]) {
            for (char& b : *bytes)
                b = static_cast<char>((*table)[static_cast<unsigned char>(b)]);
            continue;
        }
        const auto shown = DecodeText(chain.Readings[r].Read, *bytes);
        if (!shown)
            return std::nullopt;
        bytes = EncodeText(chain.Readings[r].Written, *shown);
    }
    return bytes;
}

std::optional<std::string> UndoDamage(const TDamageChain& chain, TCharsetId target,
                                      std::string_view bytes) {
    TUndoStream undo(chain, target);
    std::string out;
    if (!undo.Feed(bytes.data(), bytes.size(), out) || !undo.Finish(out))
        return std::nullopt;
    return out;
}

TJudgementMemo::TJudgementMemo() : FData(std::make_unique<TJudgementMemoData>()) {
    if (!gMemo)
        gMemo = FData.get();
}

TJudgementMemo::~TJudgementMemo() {
    if (gMemo == FData.get())
        gMemo = nullptr;
}

} // namespace vorn
