// Text that is not Russian: another language in its own charset, or UTF-8 in another script.
// The damage model weighs this reading against its chains of wrong readings, so that mail in
// other languages is not taken for damaged Russian (ForeignModel holds the letter-pair model).
#pragma once

#include <cstdint>
#include <string_view>

namespace vorn {

struct TForeignReading {
    bool Found = false;       // the text has 8-bit bytes and some reading of them applies
    std::string_view Charset; // "utf-8" or the single-byte charset it reads best in
    std::string_view Script;  // of its letters: "Latin", "Greek", "Hebrew", "Han", ...
    std::int64_t Score = 0;   // in 1/kModelScale nat, comparable with the Russian model's
};

// The best reading of text as another language: as UTF-8 when it is well-formed UTF-8 (a
// sequence cut off at the end is no fault when cut), else in each single-byte charset of
// another script.
TForeignReading ReadForeign(std::string_view text, bool cut);

struct TForeignReadingDef;

// What a charset label (its name or an alias, in any letter case) says of the text under it.
struct TLabelReading {
    bool Utf8 = false;
    // The single-byte reading of another language the label names; for a charset the model has
    // no table of (iso-8859-4, windows-1257 ...), the nearest one of its script. Null for UTF-8,
    // the Cyrillic charsets and labels of no such script.
    const TForeignReadingDef* Reading = nullptr;
    // The reading's table is the label's charset (windows-1252 standing for iso-8859-1), so it
    // converts the text; the nearest reading only judges its letters.
    bool Exact = false;
    // The label names a single-byte charset of another script than Cyrillic (iso-8859-x, the
    // windows-125x, their aliases), and not one of the generic Latin-1 labels (iso-8859-1,
    // iso-8859-15) that clients write when they know no better and Russian mail carries daily.
    bool OtherScript = false;
};
TLabelReading ReadingOfLabel(std::string_view label);

// Whether a mail part labelled with charset reads as that charset's language: the label names
// a charset of another script (iso-8859-x other than -5, windows-125x other than 1251, utf-8 and
// their usual aliases), and the text, read in it, is more like another language than any chain
// of wrong readings of Russian is like Russian. False for Cyrillic and unknown labels, and for
// text without 8-bit bytes (every charset reads it alike).
bool ReadsAsLabelled(std::string_view text, std::string_view charset);

} // namespace vorn
