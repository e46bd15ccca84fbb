// RFC 1522 encoded words (Q and Base64): finding and decoding them. They work on bytes only: a
// decoded word is returned in its own charset. The byte decoders under them are in codec/.
#pragma once

#include "codec/Charsets.h"
#include "mime/MimeParse.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

enum class T1522Encoding : std::uint8_t { Q = 0, B = 1, Other = 2 };

struct T1522EncodedWord {
    TMimeCharset Charset = TMimeCharset::UsAscii;
    std::string CharsetName; // as written between the first and the second "?"
    T1522Encoding Encoding = T1522Encoding::Other;
    std::string EncodedText;   // between the third "?" and the closing "?="
    std::int32_t Position = 0; // 1-based, of the opening "=?"
    std::int32_t Length = 0;   // from the opening "=?" through the closing "?="
};

struct T1522DecodedHeader {
    std::int32_t Position = 0;
    std::int32_t Length = 0;
    TMimeCharset Charset = TMimeCharset::UsAscii;
    std::string Text; // the decoded bytes, in Charset
};

// Only the line's first "=?" is tried. The record is filled only when the result is true.
bool ParseEncodedWord(std::string_view line, T1522EncodedWord& word);

// Decodes the line's first encoded word when it is Q or B in one of the four known charsets.
// Never raises: a word that fails to decode gives false and stays encoded in the caller's text.
// The caller replaces Length bytes at Position with Text.
bool DecodeEncodedWord(std::string_view line, T1522DecodedHeader& header) noexcept;

// The same word decoded from the charset it names into the given one, when TextCharsetOf knows
// it; Charset is then the target's code where it has one, else Other.
bool DecodeEncodedWordInto(std::string_view line, TTextCharset into,
                           T1522DecodedHeader& header) noexcept;

// One run of the window's header decoding: in each line of the header block (the lines before the
// first empty one, every line when there is none) the first encoded word, decoded into the given
// charset. A word that does not decode stays. True when a line changed; the text is then its lines
// joined, each followed by CR LF, and otherwise exactly as it was.
bool DecodeHeaderBlock(std::string& text, TTextCharset into);

// Where the body of a message text begins: after the first empty line, when every line before it
// is a header field ("Name: value", a name of printable ASCII without ":") or the folded
// continuation of one. 0 when the text has no such header block.
std::size_t BodyStart(std::string_view text);

// The Q decoding of an encoded word's text.
std::string DecodeQText(std::string_view encodedText);

// One header field decoded as mail readers show it (RFC 2047): unfolded, every encoded word in
// Q or B and in a charset TextCharsetOf knows (or any charset, for a word of printable ASCII)
// written in `to`, and the blanks between two adjacent decoded words
// dropped. A word is found wherever "=?" begins one, also after an "=?" that begins none and
// with no blank before or after it. field is the field as it came (name, colon, value, folds
// and line end); result receives it decoded on one line, ended as the field was. False, with
// result untouched, when no word decodes or the text is no header field. A word that is not
// understood stays as it is, and so does one whose text holds a line break, which would end
// the field and begin another. A character the output charset lacks becomes "?".
bool DecodeHeaderField(std::string_view field, TTextCharset to, std::string& result);

// A message's header block decoded field by field as its bytes come, and everything from the
// empty line after it passed on as it is. A field is held until it ends, up to kFieldLimit
// bytes: a longer one passes as it came (LongFields counts them).
class THeaderBlockDecoder {
public:
    static constexpr std::size_t kFieldLimit = std::size_t{1} << 20;

    explicit THeaderBlockDecoder(TTextCharset to) : FTo(to) {}
    // The next bytes of the message; appends to out what is decided.
    void Write(std::string_view bytes, std::string& out);
    // The end of the message: appends the rest.
    void Finish(std::string& out);
    // Whether a word was decoded.
    bool Changed() const { return FChanged; }
    std::size_t LongFields() const { return FLongFields; }

private:
    enum class TState { Fields, LongLine, LongField, Body };
    void TakeLine(std::string& out);
    void PassLong(std::string& out, bool lineDone);
    void EndField(std::string& out);

    TTextCharset FTo;
    TState FState = TState::Fields;
    std::string FField; // the field so far, in whole lines
    std::string FLine;  // the line being read
    bool FChanged = false;
    std::size_t FLongFields = 0;
};

} // namespace vorn
