// RFC 2047 encoded words read and written for the repair: a word's charset and bytes, and a text
// written as words of at most 75 characters, folded so that no line passes 76, never splitting a
// multi-byte character.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "codec/Charsets.h"

namespace vorn {

struct TEncodedWord {
    std::string Charset;    // as written, lower-cased, RFC 2231's "*language" dropped
    bool Q = false;         // Q encoding, else B
    std::string Bytes;      // the decoded bytes, in Charset
    std::size_t Length = 0; // of the word as written
};

// The encoded word at the start of text ("=?charset?B|Q?text?="), nothing when there is none.
std::optional<TEncodedWord> ParseEncodedWord(std::string_view text);

// bytes (in charset) as encoded words for a field whose current line already holds column
// characters: each word at most 75 characters and each line at most 76. blankBefore: the words
// are to be preceded by a blank, which becomes a fold (lineEnd and a blank) where the first word
// would not fit; between words a blank or a fold. column is updated to the last line's. No word
// ends inside a UTF-8 character. An empty lineEnd never folds (inside a quoted parameter); Q words
// carry only letters, digits and "!*+-/" as themselves, which every context of RFC 2047 section 5
// allows.
std::string EncodeWords(std::string_view bytes, TCharsetId charset, bool q, bool blankBefore,
                        std::string_view lineEnd, std::size_t& column);

// The same for a display name: as one word wherever it fits in one (readers that keep the blank
// between two words of a name would show it), else in words that end after a blank of the text,
// and only a single word of the text too long for one is cut between characters.
std::string EncodePhrase(std::string_view bytes, TCharsetId charset, bool q, bool blankBefore,
                         std::string_view lineEnd, std::size_t& column);

// The longest line of a header field may hold before it is folded.
inline constexpr std::size_t kFoldColumn = 76;
inline constexpr std::size_t kMostWordLength = 75;

} // namespace vorn
