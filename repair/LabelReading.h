// What a part's own Cyrillic label makes of its bytes: whether they read right as labelled, in
// Russian or a language written like it (Ukrainian, Belarusian, Bulgarian, Serbian, Macedonian),
// and the text a judgement reads in place of the part, with drawn lines shortened.
#pragma once

#include <string>
#include <string_view>

#include "codec/Charsets.h"

namespace vorn {

// Whether text, read in the single-byte Cyrillic charset label, is well-formed Cyrillic prose:
// above ASCII only Cyrillic letters, the signs of prose and of drawn tables; no word mixing
// Cyrillic and Latin letters or in a case no writer uses (a capital after a small letter); no
// sign beside a Cyrillic letter but quotes on their side of it and the ellipsis after it; its
// letters all in the alphabet of one language; and, with the letters of the other Cyrillic
// languages taken as the Russian ones they look and sound like, it reads more like Russian
// than like mojibake. The
// damage model knows Russian only, so a Ukrainian text under its own label may read better to
// it in another charset; a text that reads so as labelled keeps its label.
bool ReadsRightAsLabelled(std::string_view text, TCharsetId label);

// text with every run of more than three like bytes above ASCII made one: the lines of a table
// drawn in pseudo-graphics ("──────────"), which no prose holds and which the model of Russian
// would count as a long run of odd signs in the charset the table is drawn in.
std::string WithLinesShortened(std::string_view text);

} // namespace vorn
