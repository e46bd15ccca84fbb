/*
 * Reads one RFC 2047 encoded word into its charset and bytes, and writes a text as a row of such
 * words. Both writers put their blanks and folds through PutBlank and move the caller's column on
 * with what they append, so the column must be right when they are called. EncodeWords fills the
 * room left on a line and cuts between characters; EncodePhrase cuts at blanks and hands over to
 * EncodeWords when no blank gives a chunk that fits. Sizes are worked out before a word is
 * written, so the length sums and the helpers that write must change together.
 */
#include "repair/EncodedWords.h"

#include <exception>
#include <optional>
#include <vector>

#include "codec/Base64.h"
#include "mime/ParseUtils.h"
#include "mime/rfc1522Headers.h"

namespace vorn {

namespace {

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Takes three bytes at a time as one 24-bit number and writes it as four 6-bit digits; the top
// digit needs no mask because nothing lies above bit 23.
std::string Base64(std::string_view bytes) {
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = unsigned{static_cast<unsigned char>(bytes[i])} << 16 |
                           unsigned{static_cast<unsigned char>(bytes[i + 1])} << 8 |
                           unsigned{static_cast<unsigned char>(bytes[i + 2])};
        out += kBase64Digits[v >> 18];
        out += kBase64Digits[v >> 12 & 63];
        out += kBase64Digits[v >> 6 & 63];
        out += kBase64Digits[v & 63];
    }
    // One or two bytes are left and are padded to four digits: the single byte "M" (0x4D) gives
    // the digits 19 and 16, so "TQ==".
    if (i < bytes.size()) {
        unsigned v = unsigned{static_cast<unsigned char>(bytes[i])} << 16;
        if (i + 1 < bytes.size())
            v |= unsigned{static_cast<unsigned char>(bytes[i + 1])} << 8;
        out += kBase64Digits[v >> 18];
        out += kBase64Digits[v >> 12 & 63];
        out += i + 1 < bytes.size() ? kBase64Digits[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

// A byte that a Q word may carry as itself in every context: letters, digits and "!*+-/".
bool IsPlainQ(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '!' ||
           c == '*' || c == '+' || c == '-' || c == '/';
}

// Must agree with what AppendQ writes for the same byte, since words are measured with this before
// they are written.
std::size_t QLength(unsigned char c) {
    return IsPlainQ(c) || c == ' ' ? 1 : 3;
}

void AppendQ(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (c == ' ') {
        out += '_';
    } else if (IsPlainQ(c)) {
        out += static_cast<char>(c);
    } else {
        out += '=';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
}

// The length of the character at bytes[at] in charset (one byte in a single-byte charset).
std::size_t CharLength(std::string_view bytes, std::size_t at, TCharsetId charset) {
    if (IsSingleByte(charset))
        return 1;
    TDecodedChar decoded{};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    // Only the bytes that remain are offered, so a character cut off by the end of the text, like
    // a malformed one, counts as one byte and the caller still moves on.
    if (DecodeUtf8Char(p, bytes.size() - at, decoded) == TUtf8Status::Ok)
        return decoded.Length;
    return 1;
}

// The blank before a word of width bytes; a fold in its place where the word would run past the
// fold column of a folded field (lineEnd empty: one that is not folded).
void PutBlank(std::string& out, std::string_view lineEnd, std::size_t& column, std::size_t width) {
    // At column 70 a word of 5 still fits, as 70 + 1 + 5 is 76; a word of 6 folds, and the new
    // line starts at column 1 because of its leading blank.
    if (!lineEnd.empty() && column + 1 + width > kFoldColumn) {
        out += lineEnd;
        out += ' ';
        column = 1;
    } else {
        out += ' ';
        ++column;
    }
}

} // namespace

std::optional<TEncodedWord> ParseEncodedWord(std::string_view text) {
    if (text.size() < 8 || text[0] != '=' || text[1] != '?')
        return std::nullopt;
    const std::size_t q1 = text.find('?', 2);
    if (q1 == std::string_view::npos || q1 == 2 || q1 + 2 >= text.size() || text[q1 + 2] != '?')
        return std::nullopt;
    const char encoding = LowerAsciiChar(text[q1 + 1]);
    if (encoding != 'b' && encoding != 'q')
        return std::nullopt;
    // The search starts behind the third "?", or a Q text that begins with "=", as in "?Q?=41?=",
    // would end the word at once.
    const std::size_t end = text.find("?=", q1 + 3);
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view encoded = text.substr(q1 + 3, end - q1 - 3);
    for (const char c : encoded)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F)
            return std::nullopt;
    TEncodedWord word;
    std::string_view charset = text.substr(2, q1 - 2);
    charset = charset.substr(0, charset.find('*'));
    word.Charset = LowerCaseAscii(charset);
    word.Q = encoding == 'q';
    if (word.Q) {
        try {
            word.Bytes = DecodeQText(encoded);
        } catch (const std::exception&) {
            return std::nullopt; // "=" without two hex digits: no word a reader decodes
        }
    } else
        DecodeBase64Body(encoded, word.Bytes);
    word.Length = end + 2;
    return word;
}

std::string EncodeWords(std::string_view bytes, TCharsetId charset, bool q, bool blankBefore,
                        std::string_view lineEnd, std::size_t& column) {
    const std::string prefix = "=?" + std::string(CharsetName(charset)) + (q ? "?Q?" : "?B?");
    // The 2 is for the closing "?=". A charset name of 5 characters gives a prefix of 10, an
    // overhead of 12 and a least word of 20.
    const std::size_t overhead = prefix.size() + 2;
    // Room for at least one character in either encoding (a UTF-8 letter is six in Q).
    const std::size_t leastWord = overhead + 8;
    std::string out;
    std::size_t at = 0;
    bool first = true;
    while (at < bytes.size()) {
        if (!first || blankBefore)
            PutBlank(out, lineEnd, column, leastWord);
        // At column 20 the room is 56. Where not even the least word fits, the full length is
        // allowed; this also keeps the unsigned subtraction from wrapping when column is already
        // past the fold column.
        const std::size_t room = lineEnd.empty() || column + leastWord > kFoldColumn
                                     ? kMostWordLength
                                     : std::min(kMostWordLength, kFoldColumn - column);
        // As many whole characters as the room takes.
        std::size_t take = 0;
        std::size_t length = 0;
        while (at + take < bytes.size()) {
            const std::size_t n = CharLength(bytes, at + take, charset);
            std::size_t grown = 0;
            if (q) {
                for (std::size_t k = 0; k < n && at + take + k < bytes.size(); ++k)
                    grown += QLength(static_cast<unsigned char>(bytes[at + take + k]));
                grown += length;
            } else {
                // Base64 is measured over all the bytes taken so far, not summed per character,
                // because padding comes once, at the end: 4 bytes make 8 digits.
                grown = (take + n + 2) / 3 * 4;
            }
            // The first character is taken whatever its size, so that the outer loop always
            // advances.
            if (overhead + grown > room && take > 0)
                break;
            take = std::min(take + n, bytes.size() - at);
            length = grown;
        }
        std::string word = prefix;
        if (q) {
            for (std::size_t k = 0; k < take; ++k)
                AppendQ(word, static_cast<unsigned char>(bytes[at + k]));
        } else {
            word += Base64(bytes.substr(at, take));
        }
        word += "?=";
        out += word;
        column += word.size();
        at += take;
        first = false;
    }
    return out;
}

std::string EncodePhrase(std::string_view bytes, TCharsetId charset, bool q, bool blankBefore,
                         std::string_view lineEnd, std::size_t& column) {
    const std::string name(CharsetName(charset));
    // Gives the chunk as one word, or nothing when it is too long; the 7 counts "=?", "?Q?" and
    // "?=". Where Q was asked for but is too long, B is tried: 15 two-byte letters take 90
    // characters in Q but 40 in B.
    const auto wordOf = [&](std::string_view chunk) -> std::optional<std::string> {
        std::size_t qLength = 0;
        for (const char c : chunk)
            qLength += QLength(static_cast<unsigned char>(c));
        if (q && name.size() + 7 + qLength <= kMostWordLength) {
            std::string word = "=?" + name + "?Q?";
            for (const char c : chunk)
                AppendQ(word, static_cast<unsigned char>(c));
            return word + "?=";
        }
        if (name.size() + 7 + (chunk.size() + 2) / 3 * 4 <= kMostWordLength)
            return "=?" + name + "?B?" + Base64(chunk) + "?=";
        return std::nullopt;
    };
    std::string out;
    const auto put = [&](const std::string& word) {
        // The word is complete here, so its real size decides about the fold, where EncodeWords
        // can only ask for room for its least word.
        if (!out.empty() || blankBefore)
            PutBlank(out, lineEnd, column, word.size());
        out += word;
        column += word.size();
    };
    // As few words as fit, each ending after a blank of the text.
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.size();
        std::optional<std::string> word;
        while (!(word = wordOf(bytes.substr(at, end - at)))) {
            // The search starts at end - 2 to pass over the blank that already ends the chunk;
            // from end - 1 it would find that blank again and the chunk would never shrink.
            const std::size_t blank = end - at >= 2 ? bytes.rfind(' ', end - 2) : std::string::npos;
            if (blank == std::string_view::npos || blank < at)
                break;
            // The blank stays inside the word before the cut, because readers drop the blanks
            // between two encoded words.
            end = blank + 1;
        }
        if (!word) {
            // A word of the text too long for one encoded word: cut between characters.
            out += EncodeWords(bytes.substr(at), charset, q, !out.empty() || blankBefore, lineEnd,
                               column);
            return out;
        }
        put(*word);
        at = end;
    }
    return out;
}

} // namespace vorn
