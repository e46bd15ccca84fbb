/*
 * Finds the parts of a header field that carry encoded or raw 8-bit text, and writes the field
 * again with the text a caller supplies for them. The constructor chooses by field name how to
 * read the value and records places, which are byte ranges of the field; the TBuilder fills each
 * with literals and with indexes into FPieces. Rewrite asks the caller about pieces by those same
 * indexes, copies the field up to a changed place, writes the place anew and goes on behind it. It
 * goes through the places in stored order and skips one that begins before the point already
 * copied. What no changed place covers comes out as it was.
 */
#include "repair/FieldText.h"

#include <algorithm>

#include "mime/ContentType.h"
#include "mime/ParseUtils.h"
#include "repair/EncodedWords.h"

namespace vorn {

// One stretch of the field that is rewritten as a whole. Its items, read in order, make up its
// decoded text.
struct TFieldText::TPlace {
    enum class TKind : std::uint8_t {
        Words,    // encoded words in place of text, a phrase or a comment's content
        Quoted,   // encoded words inside a quoted parameter value
        Extended, // an RFC 2231 parameter (or one that becomes one)
    };
    // Either a piece or a literal. A piece is held by its index in FPieces, which stays valid
    // while that vector grows and is also the number the caller's functions get.
    struct TItem {
        bool IsPiece = false;
        std::size_t Piece = 0;
        std::string Literal;
    };
    TKind Kind = TKind::Words;
    std::size_t Begin = 0; // the bytes of the field this place stands for
    std::size_t End = 0;
    std::vector<TItem> Items;
    bool Q = false;           // the words came in Q
    bool BlankBefore = false; // a blank (no fold) before Begin, which the words' layout takes
    bool Phrase = false;      // a display name
    std::string Name;         // an Extended place's parameter name
    bool Continued = false;   // which came in RFC 2231 continuations
};

// Defined here because destroying or moving the places needs the full TPlace, which only this file
// has.
TFieldText::~TFieldText() = default;
TFieldText::TFieldText(TFieldText&&) noexcept = default;
TFieldText& TFieldText::operator=(TFieldText&&) noexcept = default;

namespace {

using TPlace = TFieldText::TPlace;

// CR and LF count as blanks, so a fold separates tokens just as a space does.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool HasEightBit(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

enum class TFieldKind : std::uint8_t { Unstructured, Addresses, Parameters, Other };

// Expects the name already in lower case, as it compares exactly. For a name that comes out as
// Other the constructor records no places, so Rewrite gives such a field back unchanged.
TFieldKind FieldKindOf(std::string_view lowerName) {
    static constexpr std::string_view kUnstructured[] = {
        "subject",      "comments",     "keywords", "content-description",
        "organization", "thread-topic", "summary"};
    static constexpr std::string_view kAddresses[] = {"from",
                                                      "to",
                                                      "cc",
                                                      "bcc",
                                                      "reply-to",
                                                      "sender",
                                                      "resent-from",
                                                      "resent-to",
                                                      "resent-cc",
                                                      "resent-bcc",
                                                      "resent-sender",
                                                      "mail-followup-to",
                                                      "mail-reply-to",
                                                      "disposition-notification-to",
                                                      "return-receipt-to"};
    for (const std::string_view name : kUnstructured)
        if (lowerName == name)
            return TFieldKind::Unstructured;
    for (const std::string_view name : kAddresses)
        if (lowerName == name)
            return TFieldKind::Addresses;
    if (lowerName == "content-type" || lowerName == "content-disposition")
        return TFieldKind::Parameters;
    if (lowerName.rfind("x-", 0) == 0)
        return TFieldKind::Unstructured; // free text, as far as we can tell
    return TFieldKind::Other;
}

// The encoded words a token begins with, back to back, and the length they take (readers decode
// "=?...?=.txt" too); nothing when it begins with none.
std::optional<std::vector<TEncodedWord>> WordsOf(std::string_view token,
                                                 std::size_t* length = nullptr) {
    // In "=?a?Q?b?=.txt" one word of 9 characters is found, length becomes 9, and the caller deals
    // with ".txt" itself. length is set only when a word was found.
    std::vector<TEncodedWord> words;
    std::size_t at = 0;
    while (at < token.size()) {
        auto word = ParseEncodedWord(token.substr(at));
        if (!word)
            break;
        at += word->Length;
        words.push_back(std::move(*word));
    }
    if (words.empty())
        return std::nullopt;
    if (length)
        *length = at;
    return words;
}

// Appends to the vector of pieces it is given and fills places that the caller owns. The caller
// keeps only places that got a piece; dropping the others loses nothing, as no piece refers back
// to its place.
class TBuilder {
public:
    TBuilder(std::vector<TFieldPiece>& pieces) : FPieces(pieces) {}

    // Text split at blanks: words and raw tokens become pieces, the rest literal; the blanks
    // between two words vanish, as decoders drop them; folds unfold.
    // base: where text stands in the field (npos: it is not the field's bytes as they are).
    void AddText(TPlace& place, std::string_view text, std::size_t base) {
        std::size_t at = 0;
        bool lastWasWord = false;
        // Held back until the next token is known, because a blank vanishes only when there is an
        // encoded word on both sides of it.
        std::string pendingBlank;
        while (at < text.size()) {
            if (IsBlank(text[at])) {
                const std::size_t from = at;
                while (at < text.size() && IsBlank(text[at]))
                    ++at;
                // Unfolds: of CR LF and a space only the space stays.
                for (std::size_t k = from; k < at; ++k)
                    if (text[k] != '\r' && text[k] != '\n')
                        pendingBlank += text[k];
                continue;
            }
            const std::size_t from = at;
            while (at < text.size() && !IsBlank(text[at]))
                ++at;
            const std::string_view token = text.substr(from, at - from);
            std::size_t wordsLength = 0;
            const auto words = WordsOf(token, &wordsLength);
            const std::string_view rest = words ? token.substr(wordsLength) : std::string_view();
            // The literal has to go in before the token's own items, or the blank would end up
            // behind them.
            if (!(words && lastWasWord))
                Literal(place, pendingBlank);
            pendingBlank.clear();
            if (words) {
                // The first word decides the encoding for the whole place, since Rewrite writes
                // all of it in one; a raw piece that comes earlier leaves Q off.
                if (!HasPieces(place))
                    place.Q = words->front().Q;
                for (const TEncodedWord& word : *words) {
                    // Adjacent words of one charset are one text (a character may be split
                    // between them).
                    const bool joins =
                        lastWasWord && !place.Items.empty() && place.Items.back().IsPiece &&
                        !FPieces[place.Items.back().Piece].Raw &&
                        FPieces[place.Items.back().Piece].Label == LowerCaseAscii(word.Charset);
                    if (joins) {
                        // Joined bytes are decoded together: a UTF-8 letter with 0xD0 at the end
                        // of one word and 0x9F at the start of the next is whole only this way.
                        FPieces[place.Items.back().Piece].Bytes += word.Bytes;
                    } else {
                        Piece(place, word.Bytes, word.Charset, false);
                    }
                    // Joining keeps the number of words a piece was made from, although their
                    // borders are gone.
                    ++FPieces[place.Items.back().Piece].Words;
                    FPieces[place.Items.back().Piece].Name = place.Phrase;
                    lastWasWord = true;
                }
                Literal(place, std::string(rest));
            } else if (HasEightBit(token)) {
                // The whole token becomes the piece, the ASCII in it included, so that its bytes
                // are judged and replaced together.
                Piece(place, std::string(token), "", true);
                if (base != std::string::npos) {
                    // Offsets into the field are set only for text that stands there byte for
                    // byte; Rewrite takes an End above 0 as leave to replace the piece in place.
                    FPieces.back().Begin = base + from;
                    FPieces.back().End = base + at;
                }
            } else {
                Literal(place, std::string(token));
            }
            // A token with something behind its last word does not count as a word: in
            // "=?a?Q?b?=.txt =?a?Q?c?=" the blank is real text and is kept.
            lastWasWord = words.has_value() && rest.empty();
        }
        Literal(place, pendingBlank);
    }

    void Literal(TPlace& place, std::string text) {
        if (text.empty())
            return;
        // Neighbouring literals are merged, so two literal items never stand side by side in a
        // place.
        if (!place.Items.empty() && !place.Items.back().IsPiece)
            place.Items.back().Literal += text;
        else
            place.Items.push_back({false, 0, std::move(text)});
    }

    void Piece(TPlace& place, std::string bytes, std::string label, bool raw) {
        TFieldPiece piece;
        piece.Label = LowerCaseAscii(label);
        piece.Raw = raw;
        // Raw bytes carry no label, so whether they decode as UTF-8 is tested here. This must come
        // before bytes is moved into the piece below.
        piece.Utf8 = raw && DecodeText(TCharsetId::UTF8, bytes).has_value();
        piece.Declared = piece.Utf8 ? std::optional(TCharsetId::UTF8) : CharsetByName(piece.Label);
        piece.Bytes = std::move(bytes);
        // The index is taken before the piece is appended, when the size of FPieces is still the
        // new piece's position.
        place.Items.push_back({true, FPieces.size(), {}});
        FPieces.push_back(std::move(piece));
    }

    static bool HasPieces(const TPlace& place) {
        return std::any_of(place.Items.begin(), place.Items.end(),
                           [](const TPlace::TItem& item) { return item.IsPiece; });
    }

private:
    std::vector<TFieldPiece>& FPieces;
};

enum class TTokenKind : std::uint8_t { Blank, Atom, Quoted, Comment, Angle, Special };
struct TToken {
    TTokenKind Kind;
    std::size_t Begin;
    std::size_t End;
};

// Splits an address list into tokens that cover the value from end to end without gaps. Each pass
// takes at least one character, and a quoted string, comment or angle part that is not closed runs
// to the end of the value.
std::vector<TToken> AddressTokens(std::string_view value) {
    std::vector<TToken> tokens;
    std::size_t at = 0;
    while (at < value.size()) {
        const std::size_t from = at;
        const char c = value[at];
        TTokenKind kind = TTokenKind::Atom;
        if (IsBlank(c)) {
            while (at < value.size() && IsBlank(value[at]))
                ++at;
            kind = TTokenKind::Blank;
        } else if (c == '"') {
            ++at;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string.
            while (at < value.size() && value[at] != '"')
                at += value[at] == '\\' && at + 1 < value.size() ? 2 : 1;
            at = std::min(at + 1, value.size());
            kind = TTokenKind::Quoted;
        } else if (c == '(') {
            // Comments nest: "(a (b) c)" is one token, because depth falls to 0 only at the last
            // parenthesis.
            int depth = 0;
            while (at < value.size()) {
                const char d = value[at++];
                if (d == '\\' && at < value.size())
                    ++at;
                else if (d == '(')
                    ++depth;
                else if (d == ')' && --depth == 0)
                    break;
            }
            kind = TTokenKind::Comment;
        } else if (c == '<') {
            const std::size_t close = value.find('>', at);
            at = close == std::string_view::npos ? value.size() : close + 1;
            kind = TTokenKind::Angle;
        } else if (c == ',' || c == ':' || c == ';' || c == '@') {
            // Each of these is a token of its own, which lets the constructor see where a display
            // name can start anew.
            ++at;
            kind = TTokenKind::Special;
        } else {
            while (at < value.size() && !IsBlank(value[at]) &&
                   std::string_view("\"(<,:;@").find(value[at]) == std::string_view::npos)
                ++at;
        }
        tokens.push_back({kind, from, at});
    }
    return tokens;
}

// "%", "'" and "*" are left out on purpose, as they have a meaning of their own in RFC 2231
// values. Rewrite relies on it when it cuts continuations: a "%" in the encoded text is always the
// start of an escape.
bool IsAttributeChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string PercentEncoded(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsAttributeChar(c)) {
            out += ch;
        } else {
            // A blank becomes "%20" and the byte 0xD0 becomes "%D0", three characters for one
            // byte.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The longest piece of an RFC 2231 continuation we write.
constexpr std::size_t kContinuationPiece = 60;

} // namespace

TFieldText::TFieldText(std::string_view field) : FField(field) {
    // Without a colon there is no value to read; no place is recorded and Rewrite returns the
    // field as it is.
    const std::size_t colon = FField.find(':');
    if (colon == std::string::npos)
        return;
    const std::size_t valueBegin = colon + 1;
    std::size_t valueEnd = FField.size();
    // The closing line end stays outside the value, so no place covers it and Rewrite copies it
    // with the rest.
    while (valueEnd > valueBegin && (FField[valueEnd - 1] == '\n' || FField[valueEnd - 1] == '\r'))
        --valueEnd;
    const std::string_view value =
        std::string_view(FField).substr(valueBegin, valueEnd - valueBegin);
    if (!HasEightBit(value) && value.find("=?") == std::string_view::npos &&
        value.find("*=") == std::string_view::npos)
        return; // no text but ASCII, and no RFC 2231 value
    TBuilder builder(FPieces);
    // A blank that directly follows a line feed is the indentation of a fold and does not count.
    // If the layout took it and put a fold there, an empty line would come out, and that ends a
    // mail's header block.
    const auto blankBefore = [&](std::size_t begin) {
        return begin >= 2 && (FField[begin - 1] == ' ' || FField[begin - 1] == '\t') &&
               FField[begin - 2] != '\n';
    };
    // Offsets are those of the field, not of the value. A place without any piece is dropped, as
    // there would be nothing in it to change.
    const auto addWordsPlace = [&](std::size_t begin, std::size_t end, bool allowBlank) {
        TPlace place;
        place.Begin = begin;
        place.End = end;
        place.BlankBefore = allowBlank && blankBefore(begin);
        builder.AddText(place, std::string_view(FField).substr(begin, end - begin), begin);
        if (TBuilder::HasPieces(place))
            FPlaces.push_back(std::move(place));
    };
    switch (FieldKindOf(LowerCaseAscii(std::string_view(FField).substr(0, colon)))) {
    case TFieldKind::Unstructured: {
        // From the first token that holds a word or 8-bit bytes to the last.
        std::size_t first = std::string::npos;
        // In "Hi W1 and W2 bye", with W1 and W2 encoded words, the place runs from W1 to the end
        // of W2. The "and" becomes a literal in it and is encoded along with them on a rewrite,
        // while "Hi" and "bye" stay as they are.
        std::size_t last = 0;
        std::size_t at = 0;
        while (at < value.size()) {
            if (IsBlank(value[at])) {
                ++at;
                continue;
            }
            const std::size_t from = at;
            while (at < value.size() && !IsBlank(value[at]))
                ++at;
            const std::string_view token = value.substr(from, at - from);
            if (HasEightBit(token) || WordsOf(token)) {
                first = std::min(first, from);
                last = at;
            }
        }
        if (first != std::string::npos)
            addWordsPlace(valueBegin + first, valueBegin + last, true);
        break;
    }
    case TFieldKind::Addresses: {
        const std::vector<TToken> tokens = AddressTokens(value);
        std::size_t phraseStart = 0; // first token of the current phrase candidate
        for (std::size_t t = 0; t < tokens.size(); ++t) {
            const TToken& token = tokens[t];
            // The place is the content between the parentheses, which are themselves kept. The
            // length test leaves out a lone "(", whose range would end before it begins.
            if (token.Kind == TTokenKind::Comment && token.End - token.Begin >= 2) {
                addWordsPlace(valueBegin + token.Begin + 1, valueBegin + token.End - 1, false);
                continue;
            }
            // A display name stands before "<", or before the ":" that opens a group.
            const bool endsPhrase =
                token.Kind == TTokenKind::Angle ||
                (token.Kind == TTokenKind::Special && value[token.Begin] == ':');
            if (endsPhrase) {
                // The display name: the atoms and quoted strings before it.
                std::size_t a = phraseStart;
                std::size_t b = t;
                // Blanks and comments at either end are no part of the name. A comment in the
                // middle stays in the range, and the test below then refuses the whole candidate.
                while (a < b && (tokens[a].Kind == TTokenKind::Blank ||
                                 tokens[a].Kind == TTokenKind::Comment))
                    ++a;
                while (b > a && (tokens[b - 1].Kind == TTokenKind::Blank ||
                                 tokens[b - 1].Kind == TTokenKind::Comment))
                    --b;
                // False for an address without a name, such as a bare "<a@b>", where nothing is
                // left between a and b.
                bool phrase = a < b;
                for (std::size_t k = a; k < b; ++k)
                    phrase = phrase && (tokens[k].Kind == TTokenKind::Atom ||
                                        tokens[k].Kind == TTokenKind::Quoted ||
                                        tokens[k].Kind == TTokenKind::Blank);
                if (phrase) {
                    TPlace place;
                    place.Phrase = true;
                    place.Begin = valueBegin + tokens[a].Begin;
                    place.End = valueBegin + tokens[b - 1].End;
                    place.BlankBefore = blankBefore(place.Begin);
                    // The name as one text, quoted strings unquoted and blanks made one, so
                    // that the words of a name cut inside a word join up again.
                    std::string name;
                    bool quoted = false;
                    for (std::size_t k = a; k < b; ++k) {
                        const std::string_view text =
                            value.substr(tokens[k].Begin, tokens[k].End - tokens[k].Begin);
                        if (tokens[k].Kind == TTokenKind::Quoted) {
                            quoted = true;
                            // Starts behind the opening quote and stops before the closing one; a
                            // string without a closing quote is read to its end. An escaped
                            // character loses its backslash.
                            for (std::size_t i = 1;
                                 i + 1 < text.size() || (i < text.size() && text.back() != '"');
                                 ++i) {
                                if (text[i] == '\\' && i + 1 < text.size())
                                    ++i;
                                name += text[i];
                            }
                        } else if (tokens[k].Kind == TTokenKind::Blank) {
                            // A fold or a run of blanks becomes one space, which can shift the
                            // offsets; hence the comparison with the original below.
                            name += ' ';
                        } else {
                            name += text;
                        }
                    }
                    // Raw bytes stand where they came only in a name of atoms alone.
                    const bool asWritten =
                        !quoted &&
                        name == value.substr(tokens[a].Begin, tokens[b - 1].End - tokens[a].Begin);
                    // The quotes are gone from name, but a comma that stood inside them does no
                    // harm in the rewritten field, since the whole name is then encoded and Q and
                    // B words carry no bare comma.
                    builder.AddText(place, name,
                                    asWritten ? valueBegin + tokens[a].Begin : std::string::npos);
                    if (TBuilder::HasPieces(place))
                        FPlaces.push_back(std::move(place));
                }
                phraseStart = t + 1;
            } else if (token.Kind == TTokenKind::Special) {
                // A comma, a semicolon or an "@" ends the candidate too, so that the address
                // before it is not taken for part of the next name.
                phraseStart = t + 1;
            }
        }
        break;
    }
    case TFieldKind::Parameters: {
        // The parser's offsets count from the start of the value, so valueBegin is added wherever
        // one becomes a place.
        const TFieldValue parsed = ParseFieldValue(value);
        const std::vector<TMimeParameter>& parameters = parsed.Parameters;
        for (const std::string_view name :
             {std::string_view("name"), std::string_view("filename")}) {
            const std::string star = std::string(name) + "*";
            // An index one past the last parameter means that no extended form of this name was
            // found.
            std::size_t first = parameters.size();
            std::size_t last = 0;
            bool continued = false;
            for (std::size_t p = 0; p < parameters.size(); ++p) {
                const TMimeParameter& parameter = parameters[p];
                if (parameter.Name == name) {
                    if (parameter.Quoted && parameter.Value.find("=?") != std::string::npos &&
                        !HasEightBit(parameter.Value)) {
                        TPlace place;
                        place.Kind = TPlace::TKind::Quoted;
                        // The range lies inside the quotes, which Rewrite therefore copies as they
                        // are.
                        place.Begin = valueBegin + parameter.ValueBegin + 1;
                        place.End = valueBegin + parameter.ValueEnd - 1;
                        builder.AddText(place, parameter.Value, std::string::npos);
                        if (TBuilder::HasPieces(place))
                            FPlaces.push_back(std::move(place));
                    } else if (HasEightBit(parameter.Value)) {
                        TPlace place;
                        // Raw bytes in a plain parameter are rewritten in the extended form, so
                        // the place has to take in the name as well: name="..." becomes
                        // name*=charset''...
                        place.Kind = TPlace::TKind::Extended;
                        place.Begin = valueBegin + parameter.NameBegin;
                        place.End = valueBegin + parameter.ValueEnd;
                        place.Name = std::string(name);
                        builder.Piece(place, parameter.Value, "", true);
                        FPlaces.push_back(std::move(place));
                    }
                } else if (parameter.Name.rfind(star, 0) == 0) {
                    // What follows "name*": nothing for a single extended value, "0" or "0*" for a
                    // numbered section. A rest that starts with something else belongs to another
                    // parameter and is passed over.
                    const std::string_view rest =
                        std::string_view(parameter.Name).substr(star.size());
                    if (!rest.empty() && rest != "*" && (rest[0] < '0' || rest[0] > '9'))
                        continue;
                    continued = continued || !rest.empty();
                    first = std::min(first, p);
                    last = p;
                }
            }
            if (first == parameters.size())
                continue;
            std::string charset;
            const auto joined = ParameterValue(parameters, name, &charset);
            // Without a charset there is no label to check the bytes against, and pure ASCII
            // labelled us-ascii has nothing that could be misread.
            if (!joined || charset.empty() || (!HasEightBit(*joined) && charset == "us-ascii"))
                continue;
            TPlace place;
            place.Kind = TPlace::TKind::Extended;
            // The sections become one piece, as a character may be split between them, and one
            // place from the first section's name to the end of the last section's value.
            place.Begin = valueBegin + parameters[first].NameBegin;
            place.End = valueBegin + parameters[last].ValueEnd;
            place.Name = std::string(name);
            place.Continued = continued;
            builder.Piece(place, *joined, charset, false);
            FPlaces.push_back(std::move(place));
        }
        // The loop looks for "name" before "filename", whatever their order in the field.
        // Unsorted, a place that stands earlier would be skipped by Rewrite once a later one was
        // written.
        std::sort(FPlaces.begin(), FPlaces.end(),
                  [](const TPlace& a, const TPlace& b) { return a.Begin < b.Begin; });
        break;
    }
    case TFieldKind::Other:
        break;
    }
}

// Asks changes which pieces are to be replaced and undo for their new bytes, which must be in
// target. When undo has no result for a piece it is asked for, the whole rewrite yields nothing,
// so no half-changed field gets out.
std::optional<std::string> TFieldText::Rewrite(const std::function<bool(std::size_t)>& changes,
                                               const TUndo& undo, TCharsetId target) const {
    // Folds take the line end the field itself closes with; a field that does not close with CR LF
    // gets a bare LF.
    const std::string_view lineEnd =
        FField.size() >= 2 && FField.compare(FField.size() - 2, 2, "\r\n") == 0 ? "\r\n" : "\n";
    std::string out;
    // How far the field has been copied or replaced. Each branch below leaves it at the end of its
    // place.
    std::size_t at = 0;
    for (const TPlace& place : FPlaces) {
        const bool changed =
            std::any_of(place.Items.begin(), place.Items.end(), [&](const TPlace::TItem& item) {
                return item.IsPiece && changes(item.Piece);
            });
        if (!changed || place.Begin < at)
            continue;
        // Raw UTF-8 that stays UTF-8 is written again in its place, the rest as it was.
        const bool inPlace =
            target == TCharsetId::UTF8 &&
            std::all_of(place.Items.begin(), place.Items.end(), [&](const TPlace::TItem& item) {
                // One changed piece that is not raw UTF-8, or has no offsets, sends the whole
                // place through the encoder.
                return !item.IsPiece || !changes(item.Piece) ||
                       (FPieces[item.Piece].Utf8 && FPieces[item.Piece].End > 0);
            });
        if (inPlace) {
            for (const TPlace::TItem& item : place.Items) {
                if (!item.IsPiece || !changes(item.Piece))
                    continue;
                const TFieldPiece& piece = FPieces[item.Piece];
                const auto undone = undo(item.Piece);
                if (!undone)
                    return std::nullopt;
                // Copies what stands between the last replaced piece and this one, then steps over
                // the old bytes.
                out.append(FField, at, piece.Begin - at);
                out += *undone;
                at = piece.End;
            }
            out.append(FField, at, place.End - at);
            at = place.End;
            continue;
        }
        std::size_t keep = place.Begin;
        if (place.Kind == TPlace::TKind::Words && place.BlankBefore)
            --keep; // the words' layout writes the blank or a fold in its place
        out.append(FField, at, keep - at);
        std::string bytes;
        for (const TPlace::TItem& item : place.Items) {
            if (!item.IsPiece) {
                bytes += item.Literal;
                continue;
            }
            // Here undo is also asked for pieces that changes turned down, because the whole place
            // is written in one charset and their bytes must be in it too.
            const auto undone = undo(item.Piece);
            if (!undone)
                return std::nullopt;
            bytes += *undone;
        }
        // The column is counted in what has been written, not in the old field. After "Subject:"
        // it is 8; the blank makes it 9, which leaves a first encoded word 67 characters.
        const std::size_t lastLine = out.rfind('\n');
        std::size_t column = lastLine == std::string::npos ? out.size() : out.size() - lastLine - 1;
        switch (place.Kind) {
        case TPlace::TKind::Words:
            out += place.Phrase
                       ? EncodePhrase(bytes, target, place.Q, place.BlankBefore, lineEnd, column)
                       : EncodeWords(bytes, target, place.Q, place.BlankBefore, lineEnd, column);
            break;
        case TPlace::TKind::Quoted:
            // No line end is passed, so the words are parted by plain blanks and the quoted string
            // is never folded.
            out += EncodeWords(bytes, target, place.Q, false, "", column);
            break;
        case TPlace::TKind::Extended: {
            // The language between the two apostrophes is left empty: in UTF-8 the bytes D0 9F
            // come out as utf-8''%D0%9F.
            const std::string encoded =
                std::string(CharsetName(target)) + "''" + PercentEncoded(bytes);
            // A value that came as one parameter stays one, however long it is; only one that came
            // in numbered sections is split again.
            if (!place.Continued) {
                out += place.Name + "*=" + encoded;
                break;
            }
            // Continuations of at most kContinuationPiece characters, no %XX cut.
            std::size_t from = 0;
            for (int n = 0; from < encoded.size(); ++n) {
                std::size_t to = std::min(encoded.size(), from + kContinuationPiece);
                // With a cut planned at 60, a "%" at position 59 moves it back to 59 and one at 58
                // moves it to 58, so the escape goes whole into the next section. At least 58
                // characters are taken, so the loop ends.
                if (to < encoded.size()) {
                    if (to >= 1 && encoded[to - 1] == '%')
                        to -= 1;
                    else if (to >= 2 && encoded[to - 2] == '%')
                        to -= 2;
                }
                if (n)
                    out += ";" + std::string(lineEnd) + " ";
                // Sections count from 0, and each keeps the closing "*" because its text is
                // percent-encoded; the charset stands only in the first.
                out +=
                    place.Name + "*" + std::to_string(n) + "*=" + encoded.substr(from, to - from);
                from = to;
            }
            break;
        }
        }
        at = place.End;
    }
    // The tail behind the last rewritten place, line end included; with nothing changed this is
    // the whole field.
    out.append(FField, at, std::string::npos);
    return out;
}

} // namespace vorn
