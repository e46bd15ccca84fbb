#include "repair/LabelReading.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "analysis/Damage.h"

namespace vorn {

namespace {

bool IsCyrillicLetter(char32_t c) {
    return (c >= 0x400 && c <= 0x45F) || c == 0x490 || c == 0x491;
}

bool IsLatinLetter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsCapital(char32_t c) {
    return (c >= 0x400 && c <= 0x42F) || c == 0x490 || (c >= 'A' && c <= 'Z');
}

// The signs above ASCII that prose and tables show: spaces, quotes, dashes, the ellipsis,
// bullets, degrees and the like, the number sign, the euro, and box drawing.
bool IsProseSign(char32_t c) {
    switch (c) {
    case 0xA0:
    case 0xA7:
    case 0xA9:
    case 0xAB:
    case 0xAE:
    case 0xB0:
    case 0xB1:
    case 0xB7:
    case 0xBB:
    case 0x2BC:
    case 0x2013:
    case 0x2014:
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2022:
    case 0x2026:
    case 0x20AC:
    case 0x2116:
    case 0x2122:
        return true;
    default:
        return c >= 0x2500 && c <= 0x259F;
    }
}

// The Russian letter a letter of another Cyrillic language looks and sounds like.
char32_t AsRussian(char32_t c) {
    struct TPair {
        char32_t Other;
        char32_t Russian;
    };
    static constexpr TPair kPairs[] = {
        {0x456, U'и'}, {0x457, U'и'}, {0x454, U'е'}, {0x491, U'г'}, {0x45E, U'у'}, {0x458, U'й'},
        {0x459, U'л'}, {0x45A, U'н'}, {0x45B, U'ч'}, {0x452, U'д'}, {0x45F, U'ц'}, {0x453, U'г'},
        {0x45C, U'к'}, {0x455, U'з'}, {0x406, U'И'}, {0x407, U'И'}, {0x404, U'Е'}, {0x490, U'Г'},
        {0x40E, U'У'}, {0x408, U'Й'}, {0x409, U'Л'}, {0x40A, U'Н'}, {0x40B, U'Ч'}, {0x402, U'Д'},
        {0x40F, U'Ц'}, {0x403, U'Г'}, {0x40C, U'К'}, {0x405, U'З'},
    };
    for (const TPair& pair : kPairs)
        if (c == pair.Other)
            return pair.Russian;
    return c;
}

// The small letter of a Cyrillic letter.
char32_t Small(char32_t c) {
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c == 0x490 ? 0x491 : c;
}

// A small Cyrillic letter's bit in a set of letters: а to я, then U+0450 to U+045F, then ґ.
std::uint64_t Bit(char32_t small) {
    if (small >= 0x430 && small <= 0x44F)
        return std::uint64_t{1} << (small - 0x430);
    if (small >= 0x450 && small <= 0x45F)
        return std::uint64_t{1} << (32 + small - 0x450);
    return small == 0x491 ? std::uint64_t{1} << 48 : 0;
}

std::uint64_t Letters(std::u32string_view letters) {
    std::uint64_t set = 0;
    for (const char32_t c : letters)
        set |= Bit(c);
    return set;
}

// The alphabets of the languages mail in these charsets is written in. A text whose letters
// no one of them holds (Macedonian ѕ beside Russian ы) reads in a wrong charset.
bool InOneAlphabet(std::uint64_t used) {
    static const std::uint64_t kRussian = Letters(U"абвгдежзийклмнопрстуфхцчшщъыьэюяё");
    static const std::uint64_t kSerbian = Letters(U"абвгдежзиклмнопрстуфхцчшђјљњћџ");
    static const std::uint64_t kAlphabets[] = {
        kRussian,
        (kRussian & ~Letters(U"ёъыэ")) | Letters(U"іїєґ"), // Ukrainian
        (kRussian & ~Letters(U"ищъ")) | Letters(U"іў"),    // Belarusian
        kRussian & ~Letters(U"ёыэ"),                       // Bulgarian
        kSerbian,                                          // Serbian
        (kSerbian & ~Letters(U"ђћ")) | Letters(U"ѓѕќ"),    // Macedonian
    };
    for (const std::uint64_t alphabet : kAlphabets)
        if ((used & ~alphabet) == 0)
            return true;
    return false;
}

// The signs of prose that may stand right before a word (opening quotes) or right after one
// (closing quotes, the ellipsis); an apostrophe either way.
bool Opens(char32_t c) {
    return c == 0xAB || c == 0x201E || c == 0x201C || c == 0x2018 || c == 0x201A || c == 0x2019 ||
           c == 0x2BC;
}
bool Closes(char32_t c) {
    return c == 0xBB || c == 0x201C || c == 0x201D || c == 0x2019 || c == 0x2026 || c == 0x2BC;
}

} // namespace

bool ReadsRightAsLabelled(std::string_view text, TCharsetId label) {
    if (!IsSingleByte(label))
        return false;
    auto decoded = DecodeText(label, text.substr(0, kJudgedPrefix));
    if (!decoded)
        return false;
    std::u32string& chars = *decoded;
    bool cyrillic = false;
    bool latin = false;
    bool lowerSeen = false; // in the word so far
    std::uint64_t used = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        const bool letter = IsCyrillicLetter(c) || IsLatinLetter(c);
        if (!letter) {
            if (c >= 0x80 && !IsProseSign(c))
                return false;
            if (c > 0xA0) {
                // Beside a Cyrillic letter only quotes and the ellipsis, on the side they
                // stand on; an apostrophe inside a Ukrainian or Belarusian word.
                const bool after = i > 0 && IsCyrillicLetter(chars[i - 1]);
                const bool before = i + 1 < chars.size() && IsCyrillicLetter(chars[i + 1]);
                if ((after && !Closes(c)) || (before && !Opens(c)))
                    return false;
            }
            if (c != '\'' && c != 0x2019 && c != 0x2BC)
                cyrillic = latin = lowerSeen = false;
            continue;
        }
        cyrillic = cyrillic || IsCyrillicLetter(c);
        latin = latin || IsLatinLetter(c);
        if (cyrillic && latin)
            return false;
        // A capital after a small letter of a Cyrillic word: no writer's case.
        if (cyrillic && IsCapital(c) && lowerSeen)
            return false;
        lowerSeen = lowerSeen || !IsCapital(c);
        if (IsCyrillicLetter(c))
            used |= Bit(Small(c));
        chars[i] = AsRussian(c);
    }
    return InOneAlphabet(used) && ScoreText(chars) > 0;
}

std::string WithLinesShortened(std::string_view text) {
    // The text goes over in spans between the runs: a byte at a time into the string made a call
    // of each byte, a third of what analyze did.
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0; // what comes before is in out
    std::size_t i = 0;
    while (i + 3 < text.size()) {
        // Eight places at once: on to the first byte above ASCII followed by a like one.
        if (i + 9 <= text.size()) {
            std::uint64_t here;
            std::uint64_t next;
            std::memcpy(&here, text.data() + i, sizeof here);
            std::memcpy(&next, text.data() + i + 1, sizeof next);
            const std::uint64_t same = here ^ next; // a zero byte where two like bytes meet
            constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
            // The top bit of each byte that is zero in same and above ASCII in here.
            const std::uint64_t found = ~(((same & kLow) + kLow) | same) & here & ~kLow;
            if (found == 0) {
                i += 8;
                continue;
            }
            if constexpr (std::endian::native == std::endian::little) {
                if (const auto skip = static_cast<std::size_t>(std::countr_zero(found) / 8)) {
                    i += skip;
                    continue;
                }
            }
        }
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80 || text[i + 1] != c || text[i + 2] != c ||
            text[i + 3] != c) {
            ++i;
            continue;
        }
        // A run found here starts here: one begun before would have been found there.
        std::size_t end = i + 4;
        while (end < text.size() && text[end] == c)
            ++end;
        out.append(text.substr(copied, i + 1 - copied));
        copied = end;
        i = end;
    }
    out.append(text.substr(copied));
    return out;
}

} // namespace vorn
