// The transfer encodings of mail bodies: Base64 and quoted-printable decoded as mail readers take
// them (damage skipped and counted), encoded with the line rules, whole or in pieces cut anywhere.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codec/Base64.h"
#include "codec/QuotedPrintable.h"

namespace vorn {
namespace {

// One body, the text it must decode to and the damage that must be counted. The views point at
// string literals, which last as long as the program; a body with a NUL inside needs its length
// given, or the view would end at the NUL.
struct TDecodeCase {
    std::string_view In;
    std::string_view Out;
    std::size_t Counted; // skipped (Base64) or malformed (quoted-printable)
};

// Line ends, blanks and tabs cost nothing; other bytes that are no digit count one each, so
// "-_TWFu." counts 3. An "=" fits only after two or three digits of a group. In "T=WFu" it comes
// after one, so it is skipped and the group goes on to give "Man". In "TWE==" three digits leave
// room for one "=", so the second is counted.
const TDecodeCase kBase64Bodies[] = {
    {"", "", 0},
    {"TWFu", "Man", 0},
    {"TWFuIGlz\r\nIGdyZWF0\r\n", "Man is great", 0},
    {"TWFu IGlz\tIGdy\nZWF0", "Man is great", 0},
    {"TW\r\nFu", "Man", 0}, // a line end inside a group
    {"TWE=", "Ma", 0},
    {"TWE", "Ma", 0}, // padding is optional at the end
    {"TQ==", "M", 0},
    {"TQ", "M", 0},
    {"TQ=\r\n=", "M", 0},
    {"TQ==TWFu", "MMan", 0}, // two encodings in a row
    {"TWE=TQ==\r\n", "MaM", 0},
    {"T", "", 1}, // a last digit holds no byte
    {"TWFuT", "Man", 1},
    {"TWFu!IGlz", "Man is", 1},
    {"TW\x80"
     "Fu",
     "Man", 1},
    {std::string_view("TW\0Fu", 5), "Man", 1},
    {"=TWFu", "Man", 1}, // an "=" where no group ends
    {"T=WFu", "Man", 1},
    {"TQ===", "M", 1}, // more padding than the group has room for
    {"TWE==", "Ma", 1},
    {"-_TWFu.", "Man", 3},
};

// A malformed escape stays in the text as it came and counts one. In "==41" the first "=" is
// malformed and kept, while the second starts a valid escape, which gives "=A" and 1. In "=\xC1="
// the last "=" is a soft break at the end of the body, so it vanishes uncounted. A "=" before a CR
// with no LF after it is malformed, not a soft break.
const TDecodeCase kQuotedPrintableBodies[] = {
    {"", "", 0},
    {"plain text\r\n", "plain text\r\n", 0},
    {"=41=42", "AB", 0},
    {"=c1=C2=e9", "\xC1\xC2\xE9", 0},
    {"ab=\r\ncd", "abcd", 0},
    {"ab=\ncd", "abcd", 0},      // a soft break before a lone LF
    {"ab= \t\r\ncd", "abcd", 0}, // blanks added after the "=" on the way
    {"ab=  \ncd", "abcd", 0},
    {"ab=", "ab", 0}, // a soft break ends the body
    {"ab= ", "ab", 0},
    {"ab  \r\ncd", "ab\r\ncd", 0}, // blanks at a line's end were added on the way
    {"ab \t\ncd", "ab\ncd", 0},
    {"ab  ", "ab", 0},
    {"a \t b", "a \t b", 0},
    {"a \rb", "a \rb", 0}, // a lone CR is no line end
    {"a\r\nb\nc\r", "a\r\nb\nc\r", 0},
    {"=20\r\n=09", " \r\n\t", 0}, // escaped blanks stay
    {"=3D=\r\n=3D", "==", 0},
    {"a=ZZb", "a=ZZb", 1},
    {"a=4Gb", "a=4Gb", 1},
    {"a=4", "a=4", 1},
    {"a= x", "a= x", 1},
    {"a=\r", "a=\r", 1},
    {"a=\rx", "a=\rx", 1},
    {"==41", "=A", 1},
    {"=\xC1=", "=\xC1", 1},
};

// Every cut of text into three pieces decodes as the whole, with the same count.
template <class TDecoder> void ExpectPiecesDecodeAsTheWhole(const TDecodeCase& row) {
    const std::string_view text = row.In;
    // Both cuts may fall at either end or on the same place, so empty pieces are fed too. A text
    // of 4 bytes is cut in 5+4+3+2+1 = 15 ways.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        for (std::size_t j = i; j <= text.size(); ++j) {
            TDecoder decoder;
            // The prefix must survive: Feed and Finish append to out and do not clear it.
            std::string out = "kept:";
            decoder.Feed(text.substr(0, i), out);
            decoder.Feed(text.substr(i, j - i), out);
            decoder.Feed(text.substr(j), out);
            // The comparison has to wait for Finish, since a decoder cannot settle the end of a
            // body earlier: after "ab=" it cannot know whether an escape, a soft break or nothing
            // follows.
            const std::size_t counted = decoder.Finish(out);
            // A failed ASSERT leaves this helper at the first bad cut, but the calling test goes
            // on with its next row.
            ASSERT_EQ(out, "kept:" + std::string(row.Out)) << text << " cut at " << i << ", " << j;
            ASSERT_EQ(counted, row.Counted) << text << " cut at " << i << ", " << j;
        }
    }
}

TEST(Base64Body, DecodesAsMailReadersDo) {
    for (const auto& row : kBase64Bodies) {
        // Unlike the piecewise decoders, the function for a whole body replaces what out held, so
        // these bytes must be gone.
        std::string out = "old bytes";
        EXPECT_EQ(DecodeBase64Body(row.In, out), row.Counted) << row.In;
        EXPECT_EQ(out, row.Out) << row.In;
        ExpectPiecesDecodeAsTheWhole<TBase64BodyDecoder>(row);
    }
}

TEST(Base64Body, DecoderCountsAsItGoesAndStartsAnewAfterFinish) {
    TBase64BodyDecoder decoder;
    std::string out;
    // The two stars are counted as soon as they are fed, before Finish, and the first one does not
    // break the group around it.
    decoder.Feed("TW*Fu*", out);
    EXPECT_EQ(decoder.Skipped(), 2u);
    EXPECT_EQ(decoder.Finish(out), 2u);
    // Nothing may carry over from the first body: "TQ" starts a new group, gives "M" and counts 0.
    // Only out goes on growing, to "ManM".
    decoder.Feed("TQ", out);
    EXPECT_EQ(decoder.Finish(out), 0u);
    EXPECT_EQ(out, "ManM");
}

TEST(QuotedPrintableBody, DecodesAsMailReadersDo) {
    for (const auto& row : kQuotedPrintableBodies) {
        std::string out = "old bytes";
        EXPECT_EQ(DecodeQuotedPrintableBody(row.In, out), row.Counted) << row.In;
        EXPECT_EQ(out, row.Out) << row.In;
        ExpectPiecesDecodeAsTheWhole<TQuotedPrintableBodyDecoder>(row);
    }
}

TEST(QuotedPrintableBody, DecoderCountsAsItGoesAndStartsAnewAfterFinish) {
    TQuotedPrintableBodyDecoder decoder;
    std::string out;
    // The blank at the end may turn out to be one added on the way, so it cannot be settled until
    // more text or Finish comes. Finish drops it, which is why no blank stands between A and B in
    // the result.
    decoder.Feed("=ZZ=41 ", out);
    EXPECT_EQ(decoder.Malformed(), 1u);
    EXPECT_EQ(decoder.Finish(out), 1u);
    decoder.Feed("=42", out);
    EXPECT_EQ(decoder.Finish(out), 0u);
    EXPECT_EQ(out, "=ZZAB");
}

// LineEnd is the line end wanted in the encoded text, whatever line ends In has.
struct TEncodeCase {
    std::string_view In;
    TLineEnd LineEnd;
    std::string_view Out;
};

// Even a short body ends with a line end, but an empty one gives nothing at all. The last row has
// the bits 000000 001111 111111 111110, the digits 0, 15, 63 and 62, and so covers "/" and "+".
const TEncodeCase kBase64Encodings[] = {
    {"", TLineEnd::CRLF, ""},
    {"M", TLineEnd::CRLF, "TQ==\r\n"},
    {"Ma", TLineEnd::LF, "TWE=\n"},
    {"Man", TLineEnd::CRLF, "TWFu\r\n"},
    {std::string_view("\0\xFF\xFE", 3), TLineEnd::LF, "AP/+\n"},
};

TEST(Base64Body, EncodesGroupsAndPadding) {
    for (const auto& row : kBase64Encodings) {
        std::string out = "old bytes";
        EncodeBase64Body(row.In, out, row.LineEnd);
        EXPECT_EQ(out, row.Out) << row.In;
    }
}

// With no alphabet each byte can take any value. A character repeated in the alphabet comes up
// more often. The generator is passed by reference, so each call goes on in its sequence, and a
// fixed seed gives the same data in every run.
std::string RandomBytes(std::mt19937& random, std::size_t size, std::string_view alphabet = {}) {
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = alphabet.empty() ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
    return bytes;
}

// Splits text at every line end; fails on text after the last one.
std::vector<std::string> Lines(const std::string& text, std::string_view lineEnd) {
    // "ab\r\ncd\r\n" gives "ab" and "cd", with no empty line after the last line end; an empty
    // text gives no lines.
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find(lineEnd, at);
        EXPECT_NE(end, std::string::npos) << "no line end after the last line";
        // EXPECT_NE only records the failure. Without this break, npos plus the length of the line
        // end would wrap round to a small position and the loop would start over.
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(at, end - at));
        at = end + lineEnd.size();
    }
    return lines;
}

TEST(Base64Body, EncodesLinesOf76AndDecodesBack) {
    std::mt19937 random(7);
    for (const TLineEnd lineEnd : {TLineEnd::CRLF, TLineEnd::LF}) {
        const std::string_view ending = LineEndBytes(lineEnd);
        // A line of 76 digits holds 57 bytes, so the sizes pass through several full lines and
        // every remainder of a group. The largest, 299 bytes, makes 100 groups or 400 digits: five
        // full lines and one of 20.
        for (std::size_t size = 0; size < 300; ++size) {
            const std::string data = RandomBytes(random, size);
            const std::string encoded = EncodeBase64Body(data, lineEnd);
            const std::vector<std::string> lines = Lines(encoded, ending);
            std::string joined;
            for (std::size_t k = 0; k < lines.size(); ++k) {
                // Only the last line may be short, so every line before it must have exactly the
                // full length.
                if (k + 1 < lines.size()) {
                    EXPECT_EQ(lines[k].size(), kBase64BodyLineLength) << size;
                }
                EXPECT_LE(lines[k].size(), kBase64BodyLineLength) << size;
                // With LF asked for, a CR written by mistake would be left at the end of a line
                // and show up here.
                EXPECT_EQ(lines[k].find('\r'), std::string::npos) << size;
                joined += lines[k];
            }
            // the strict decoder of encoded words takes the lines joined
            EXPECT_EQ(DecodeBase64(joined), data) << size;
            std::string decoded;
            EXPECT_EQ(DecodeBase64Body(encoded, decoded), 0u);
            EXPECT_EQ(decoded, data) << size;
        }
    }
}

// Unlike Base64, no line end is added after the text. Only the last blank before a line end is
// escaped, so "a  \n" becomes "a =20\n". In "a \r" the blank stays plain, because the escaped CR
// after it ends the line instead.
const TEncodeCase kQuotedPrintableEncodings[] = {
    {"", TLineEnd::CRLF, ""},
    {"plain, text!", TLineEnd::CRLF, "plain, text!"},
    {"a=b", TLineEnd::CRLF, "a=3Db"},
    {"\xE1\xC2\x01\x7F", TLineEnd::CRLF, "=E1=C2=01=7F"},
    {"a b\tc", TLineEnd::CRLF, "a b\tc"},
    {"a \r\nb", TLineEnd::CRLF, "a=20\r\nb"}, // a blank that ends a line is escaped
    {"a\t\nb", TLineEnd::CRLF, "a=09\r\nb"},
    {"a  \n", TLineEnd::LF, "a =20\n"},
    {"a ", TLineEnd::CRLF, "a=20"},
    {"a\rb", TLineEnd::CRLF, "a=0Db"}, // a lone CR is a byte
    {"a \r", TLineEnd::CRLF, "a =0D"},
    {"a\r\nb\nc", TLineEnd::LF, "a\nb\nc"},
    {"a\nb", TLineEnd::CRLF, "a\r\nb"},
    {"\n\n", TLineEnd::CRLF, "\r\n\r\n"},
};

TEST(QuotedPrintableBody, EncodesWhatMustBeEscaped) {
    for (const auto& row : kQuotedPrintableEncodings) {
        std::string out = "old bytes";
        EncodeQuotedPrintableBody(row.In, out, row.LineEnd);
        EXPECT_EQ(out, row.Out) << row.In;
    }
}

// A broken line holds at most 75 characters and the "=" of the soft break. After 73 letters an
// escape would end in column 76 and leave no room for that "=", so it moves whole to the next
// line. After 74 letters the blank before the line end needs "=20" and moves in the same way.
TEST(QuotedPrintableBody, LongLinesGetSoftBreaksThatCutNoEscape) {
    const std::string a75(75, 'a');
    const std::string a74(74, 'a');
    const std::string a73(73, 'a');
    EXPECT_EQ(EncodeQuotedPrintableBody(a75), a75);
    EXPECT_EQ(EncodeQuotedPrintableBody(a75 + "b"), a75 + "=\r\nb");
    EXPECT_EQ(EncodeQuotedPrintableBody(a73 + "\xFF"), a73 + "=\r\n=FF");
    EXPECT_EQ(EncodeQuotedPrintableBody(a74 + " \r\n", TLineEnd::LF), a74 + "=\n=20\n");
    EXPECT_EQ(EncodeQuotedPrintableBody(a73 + "\xFF" + "b\r\nc", TLineEnd::LF), a73 + "=\n=FFb\nc");
}

TEST(QuotedPrintableBody, EncodesLinesOfAtMost76AndDecodesBack) {
    std::mt19937 random(11);
    // Long runs of plain bytes and blanks beside line ends, CRs and bytes to escape.
    const std::string alphabet = std::string("aaaaaaaaaaaaaa  \t\r\n\n=\xC1\xFF") + '\0';
    for (const TLineEnd lineEnd : {TLineEnd::CRLF, TLineEnd::LF}) {
        const std::string ending(LineEndBytes(lineEnd));
        for (int round = 0; round < 400; ++round) {
            const std::string data = RandomBytes(random, random() % 400, alphabet);
            const std::string encoded = EncodeQuotedPrintableBody(data, lineEnd);
            // The encoder leaves the last line open, while Lines expects every line to be ended,
            // so an ending is added for the check.
            for (const std::string& line : Lines(encoded + ending, ending))
                EXPECT_LE(line.size(), kQuotedPrintableLineLength) << data;
            // The text's line ends become lineEnd; any other CR is a byte.
            std::string expected;
            // The LF writes the line end and a CR right before it is passed over, so a pair gives
            // one ending. With LF asked for, "a\r\nb\rc" must come back as "a\nb\rc".
            for (std::size_t i = 0; i < data.size(); ++i) {
                if (data[i] == '\n')
                    expected += ending;
                else if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
                    continue;
                else
                    expected += data[i];
            }
            std::string decoded;
            // A count of 0 shows that the encoder wrote no escape that its own decoder calls
            // malformed.
            EXPECT_EQ(DecodeQuotedPrintableBody(encoded, decoded), 0u) << data;
            EXPECT_EQ(decoded, expected) << data;
        }
    }
}

TEST(BodyEncoders, PiecesEncodeAsTheWhole) {
    std::mt19937 random(3);
    const std::string alphabet = "abc \t\r\n=\xC1";
    for (int round = 0; round < 60; ++round) {
        // With 150 to 249 bytes the encoded text runs over several lines, so cuts also fall near
        // the breaks the encoders put in.
        const std::string data = RandomBytes(random, 150 + random() % 100, alphabet);
        const std::string base64 = EncodeBase64Body(data, TLineEnd::LF);
        const std::string quoted = EncodeQuotedPrintableBody(data, TLineEnd::LF);
        for (std::size_t i = 0; i <= data.size(); i += 7) {
            // The second cut lies anywhere from i to the end. The added 1 makes the end itself
            // possible and keeps the divisor above zero: for 150 bytes and i = 147 it is 4, which
            // gives 147 to 150.
            const std::size_t j = i + random() % (data.size() - i + 1);
            const std::string_view view = data;
            // Each cut gets new encoders, since both carry their place in the line from one piece
            // to the next.
            TBase64BodyEncoder base64Encoder(TLineEnd::LF);
            TQuotedPrintableBodyEncoder quotedEncoder(TLineEnd::LF);
            std::string base64Out;
            std::string quotedOut;
            for (const std::string_view piece :
                 {view.substr(0, i), view.substr(i, j - i), view.substr(j)}) {
                base64Encoder.Feed(piece, base64Out);
                quotedEncoder.Feed(piece, quotedOut);
            }
            // Only Finish can settle what depends on the text being over: the padding of a short
            // Base64 group and its last line end, or a blank or CR at the very end of
            // quoted-printable text.
            base64Encoder.Finish(base64Out);
            quotedEncoder.Finish(quotedOut);
            ASSERT_EQ(base64Out, base64) << "cut at " << i << ", " << j;
            ASSERT_EQ(quotedOut, quoted) << "cut at " << i << ", " << j;
        }
    }
}

} // namespace
} // namespace vorn
