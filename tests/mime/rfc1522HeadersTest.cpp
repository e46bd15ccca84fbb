/*
 * Checks the decoding of encoded words in mail headers, from finding a word in a line to turning
 * its payload into bytes. The upper tests cover whole words, header blocks and the start of the
 * body, where bad input gives a false result, a zero offset or unchanged text. The lower ones
 * cover the hex, Q and base64 decoders, which raise an error with an exact message instead. The
 * quoted-printable body decoder does neither and drops what it cannot read. Nearly every test
 * walks a local table, and the helpers at the top turn a raised error into values that can be
 * compared.
 */
#include "mime/rfc1522Headers.h"

#include "mime/ParseUtils.h"

#include "codec/Base64.h"
#include "codec/QuotedPrintable.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <type_traits>

namespace vorn {
namespace {

// If EConvertError derived from EParseError, the first handler in RaisedBy would take conversion
// errors and report them as parse errors.
static_assert(!std::is_base_of_v<EParseError, EConvertError>);

// At most one flag is set. A message with both flags false stands for some other
// std::runtime_error.
struct TRaised {
    std::string message; // empty when nothing was raised
    bool parseError = false;
    bool convertError = false;
};

// The handler for std::runtime_error has to come last, since the first match wins and it would
// also take whatever derives from it. The result of op is discarded, and an exception of another
// family passes through and fails the test.
template <typename Op> TRaised RaisedBy(Op op) {
    try {
        op();
    } catch (const EParseError& e) {
        return {e.what(), true, false};
    } catch (const EConvertError& e) {
        return {e.what(), false, true};
    } catch (const std::runtime_error& e) {
        return {e.what(), false, false};
    }
    return {};
}

// The decoders raise plain runtime errors ("Not a hex char" a conversion error), never parse
// errors.
template <typename Op> void ExpectError(Op op, const std::string& error) {
    const TRaised raised = RaisedBy(op);
    // An op that raises nothing yields an empty message, so it fails here instead of passing
    // unnoticed.
    EXPECT_EQ(raised.message, error);
    EXPECT_FALSE(raised.parseError);
    EXPECT_EQ(raised.convertError, error == "Not a hex char");
}

// One row of a decoder's table: its result, or with error set the exact message it raises.
template <typename Op> void ExpectResultOrError(Op op, const char* expected, const char* error) {
    // Rows that expect an error may leave expected null, so it must not reach the comparison.
    if (error)
        ExpectError(op, error);
    else
        EXPECT_EQ(op(), expected);
}

// The search commits to the first "=?" and does not try a later one, as the last row shows. An
// unknown charset or encoding still counts as found and is reported as Other, which leaves the
// refusal to the caller.
TEST(ParseEncodedWord, FindsOnlyTheFirstWellFormedWord) {
    struct Case {
        const char* line;
        bool found;
        TMimeCharset charset;
        T1522Encoding encoding;
        const char* text;
        std::int32_t position;
        std::int32_t length;
    };
    using C = TMimeCharset;
    using E = T1522Encoding;
    const Case cases[] = {
        {"=?koi8-r?Q?=F0=D2?=", true, C::Koi8R, E::Q, "=F0=D2", 1, 19},
        {"Subject: =?Windows-1251?b?z/Do4uXy?= x", true, C::Windows1251, E::B, "z/Do4uXy", 10, 27},
        {"=?\"US-ASCII\"?q?a?=", true, C::UsAscii, E::Q, "a", 1, 18},
        {"=?utf-8?q?x?=", true, C::Other, E::Q, "x", 1, 13},
        {"=?koi8-r*ru?q?x?=", true, C::Other, E::Q, "x", 1, 17}, // no language suffix
        {"=?koi8-r?x?abc?=", true, C::Koi8R, E::Other, "abc", 1, 16},
        {"=?koi8-r?q?a b?= =?koi8-r?q?c?=", true, C::Koi8R, E::Q, "a b", 1, 16},
        {"=?koi8-r?q?=?=", true, C::Koi8R, E::Q, "=", 1, 14},
        {"=??q?abc?=", false, {}, {}, "", 0, 0},        // empty charset
        {"=?koi8-r?qq?abc?=", false, {}, {}, "", 0, 0}, // two-byte encoding
        {"=?koi8-r??abc?=", false, {}, {}, "", 0, 0},   // no encoding
        {"=?koi8-r?q?\?=", false, {}, {}, "", 0, 0},    // empty text
        {"=?koi8-r?q?abc", false, {}, {}, "", 0, 0},
        {"=?koi8-r?q?abc?", false, {}, {}, "", 0, 0},
        {"plain text", false, {}, {}, "", 0, 0},
        {"", false, {}, {}, "", 0, 0},
        {"a =? b =?koi8-r?q?abc?=", false, {}, {}, "", 0, 0}, // stray "=?" first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh word for each row keeps fields filled by an earlier row from satisfying the
        // checks of a later one.
        T1522EncodedWord word;
        word.Position = -7; // must stay untouched when nothing is found
        // A wrong result ends the whole test here, because the field checks below would have
        // nothing meaningful to compare.
        ASSERT_EQ(ParseEncodedWord(c.line, word), c.found);
        if (!c.found) {
            EXPECT_EQ(word.Position, -7);
            continue;
        }
        EXPECT_EQ(word.Charset, c.charset);
        EXPECT_EQ(word.Encoding, c.encoding);
        EXPECT_EQ(word.EncodedText, c.text);
        EXPECT_EQ(word.Position, c.position);
        EXPECT_EQ(word.Length, c.length);
    }
}

// Decoding undoes only the Q or B encoding. The bytes stay in the word's own charset, which is
// handed back beside them, and a charset reported as Other is refused, as utf-8 is here.
TEST(DecodeEncodedWord, DecodesQAndBWordsOfKnownCharsets) {
    struct Case {
        const char* line;
        bool decoded;
        const char* text;
        std::int32_t position;
        std::int32_t length;
        TMimeCharset charset;
    };
    using C = TMimeCharset;
    // Length measures the encoded form that a caller has to cut out, not the decoded text:
    // "=?us-ascii?q?a_b?=" gives 18 although "a b" has 3 bytes. One bad escape or base64 group
    // refuses the entire word, so no partial text counts as decoded.
    const Case cases[] = {
        {"=?koi8-r?Q?=F0=D2=C9=D7=C5=D4?= rest", true, "\xF0\xD2\xC9\xD7\xC5\xD4", 1, 31, C::Koi8R},
        {"Subject: =?KOI8-R?q?=F0=D2=C9=D7=C5=D4_=D4=C5=D3=D4?=", true,
         "\xF0\xD2\xC9\xD7\xC5\xD4 \xD4\xC5\xD3\xD4", 10, 44, C::Koi8R},
        {"From: =?windows-1251?B?z/Do4uXy?= <a@b>", true, "\xCF\xF0\xE8\xE2\xE5\xF2", 7, 27,
         C::Windows1251},
        {"=?us-ascii?q?a_b?=", true, "a b", 1, 18, C::UsAscii},
        {"=?iso-8859-1?Q?=41=42?=", true, "AB", 1, 23, C::Iso8859_1},
        {"=?koi8-r?q?=e9=f0?=", true, "\xE9\xF0", 1, 19, C::Koi8R}, // lower-case hex digits
        {"=?koi8-r?q?=4?=", false, "", 0, 0, {}},                   // "=" and one digit at the end
        {"=?koi8-r?q?a=?=", false, "", 0, 0, {}},
        {"=?koi8-r?q?=4G?=", false, "", 0, 0, {}},
        {"=?koi8-r?q?=G4?=", false, "", 0, 0, {}},
        {"=?koi8-r?b?QQ==?=", true, "A", 1, 17, C::Koi8R},
        {"=?koi8-r?b?QUI=?=", true, "AB", 1, 17, C::Koi8R},
        {"=?koi8-r?b?QUJD?=", true, "ABC", 1, 17, C::Koi8R},
        {"=?koi8-r?b?QQ==QUI=?=", true, "AAB", 1, 21, C::Koi8R}, // "=" may end any group
        {"=?koi8-r?b?QUJDR?=", false, "", 0, 0, {}},             // length 5
        {"=?koi8-r?b?QU I?=", false, "", 0, 0, {}},
        {"=?koi8-r?b?QU*D?=", false, "", 0, 0, {}},
        {"=?koi8-r?b?=UJD?=", false, "", 0, 0, {}},
        {"=?koi8-r?b?Q=JD?=", false, "", 0, 0, {}},
        {"=?koi8-r?b?QQ=B?=", false, "", 0, 0, {}}, // a value after the padding
        {"=?utf-8?q?abc?=", false, "", 0, 0, {}},
        {"=?koi8-r?x?abc?=", false, "", 0, 0, {}},
        {"=?koi8-r?q?\?=", false, "", 0, 0, {}},
        {"=?koi8-r?b?\?=", false, "", 0, 0, {}},
        {"x=?y =?koi8-r?q?abc?=", false, "", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        T1522DecodedHeader header;
        ASSERT_EQ(DecodeEncodedWord(c.line, header), c.decoded);
        if (!c.decoded)
            continue;
        EXPECT_EQ(header.Text, c.text);
        EXPECT_EQ(header.Position, c.position);
        EXPECT_EQ(header.Length, c.length);
        EXPECT_EQ(header.Charset, c.charset);
    }
}

// Line carries over from step to step, so each call sees the text the previous replacement left
// and finds the next word as the first one.
TEST(DecodeEncodedWord, OneWordPerCallAsTheCallerReplacesThem) {
    std::string line = "Subject: =?koi8-r?q?=F0?= =?windows-1251?b?z/A=?=  end";
    const char* const expected[] = {
        "Subject: \xF0 =?windows-1251?b?z/A=?=  end",
        "Subject: \xF0 \xCF\xF0  end", // the blank between the words stays
    };
    for (const char* step : expected) {
        T1522DecodedHeader header;
        ASSERT_TRUE(DecodeEncodedWord(line, header));
        // Position counts from 1 and replace from 0. In the first step Position 10 and Length 16
        // replace the bytes from offset 9 with the single byte F0.
        line.replace(static_cast<std::size_t>(header.Position - 1),
                     static_cast<std::size_t>(header.Length), header.Text);
        EXPECT_EQ(line, step);
    }
    T1522DecodedHeader header;
    // With the last word replaced no "=?" is left, so the false result can end a caller's loop.
    EXPECT_FALSE(DecodeEncodedWord(line, header));
}

// Here the text is also converted to the charset the caller asks for, and utf-8 words are
// accepted, unlike in DecodeEncodedWord. The koi8-r bytes F0 D2 become CF F0 in windows-1251 and
// D0 9F D1 80 in UTF-8.
TEST(DecodeEncodedWordInto, EachWordFromItsOwnCharset) {
    struct Case {
        const char* line;
        TTextCharset into;
        const char* text; // null: not decoded
    };
    using C = TTextCharset;
    const Case cases[] = {
        {"=?koi8-r?Q?=F0=D2?=", C::Windows1251, "\xCF\xF0"},
        {"=?koi8-r?Q?=F0=D2?=", C::Koi8R, "\xF0\xD2"},
        {"=?windows-1251?B?z/A=?=", C::Koi8R, "\xF0\xD2"},
        {"=?UTF-8?Q?=D0=9F=D1=80?=", C::Windows1251, "\xCF\xF0"},
        {"=?utf-8?B?0J/RgA==?=", C::Koi8R, "\xF0\xD2"},
        {"=?windows-1251?Q?=CF=F0?=", C::Utf8, "\xD0\x9F\xD1\x80"},
        {"=?iso-2022-jp?B?GyRC?=", C::Windows1251, nullptr},
        {"=?utf-8?x?abc?=", C::Windows1251, nullptr},
        {"=?utf-8?q?=4?=", C::Windows1251, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        T1522DecodedHeader header;
        // A null text doubles as the expected false result, so the rows need no separate flag.
        ASSERT_EQ(DecodeEncodedWordInto(c.line, c.into, header), c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(header.Text, c.text);
            // Every row that decodes is one word filling its line, so the position is 1 and the
            // length is that of the line. A new row with text around the word would break both
            // checks.
            EXPECT_EQ(header.Position, 1);
            EXPECT_EQ(header.Length, static_cast<std::int32_t>(std::strlen(c.line)));
        }
    }
}

// The text is edited in place, and the result tells whether any word was decoded. If one was,
// every line end becomes CR LF, in the body too, and an unfinished last line gets one. If none
// was, the text keeps its bytes, lone CR and LF included.
TEST(DecodeHeaderBlock, OneWordALineIntoTheGivenCharsetAboveTheBody) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected; // empty: unchanged
    };
    const Case cases[] = {
        {"two words: the first",
         "Subject: =?koi8-r?q?=F0?= =?utf-8?b?0J8=?=\nTo: x\n\n=?koi8-r?q?=F0?=\n",
         "Subject: \xCF =?utf-8?b?0J8=?=\r\nTo: x\r\n\r\n=?koi8-r?q?=F0?=\r\n"},
        {"no empty line: every line is a header line",
         "A: =?utf-8?b?0J8=?=\rB: =?koi8-r?q?=F0?=", "A: \xCF\r\nB: \xCF\r\n"},
        {"nothing to decode leaves lone line ends", "A: b\rc\n\n=?koi8-r?q?=F0?=", ""},
        {"an unknown charset stays, the next line is decoded",
         "A: =?x-unknown?q?a?=\nB: =?koi8-r?q?=F0?=\n", "A: =?x-unknown?q?a?=\r\nB: \xCF\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The call changes its argument, so it works on a copy and the row's text remains for the
        // unchanged comparison.
        std::string text = c.text;
        EXPECT_EQ(DecodeHeaderBlock(text, TTextCharset::Windows1251), !c.expected.empty());
        EXPECT_EQ(text, c.expected.empty() ? c.text : c.expected);
    }
}

// The result is an offset from 0 to the first byte after the empty line. A real body can never
// start at 0, as a header line must come before it, so 0 can mean "no header block".
TEST(BodyStart, AfterTheEmptyLineOfAHeaderBlock) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t expected;
    };
    // In the first row the lines take 6, 8 and 2 bytes, which gives 16. The offset may equal the
    // text's length, as in "X-Empty:", where 8+2 is 10 and the body is empty. One line that is
    // neither a field nor a continuation of one rejects the whole block.
    const Case cases[] = {
        {"header block", "A: 1\r\nB-c: 2\r\n\r\nbody", 16},
        {"folded header line", "A: 1\n 2\n\tand 3\n\nbody", 16},
        {"lone CR line ends", "A: 1\r\rbody", 6},
        {"a header with nothing after the colon", "X-Empty:\n\n", 10},
        {"no empty line", "A: 1\r\nB: 2", 0},
        {"a line that is no header field", "A: 1\r\nplain text\r\n\r\nbody", 0},
        {"a name with a blank", "Not a: header\n\nbody", 0},
        {"a colon first", ": x\n\nbody", 0},
        {"a continuation first", " A: 1\n\nbody", 0},
        {"an empty line first", "\r\nA: 1\r\n\r\n", 0},
        {"nothing", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BodyStart(c.text), c.expected) << c.name;
}

TEST(HexDigitValue, DigitsAndLettersInBothCases) {
    const std::string digits = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        const char upper = digits[static_cast<std::size_t>(i)];
        EXPECT_EQ(HexDigitValue(upper), i) << upper;
        // Only letters have a second case; shifting a digit by the distance from 'A' to 'a' would
        // give an unrelated byte.
        if (i >= 10) {
            EXPECT_EQ(HexDigitValue(static_cast<char>(upper - 'A' + 'a')), i);
        }
    }
    // These are mostly the neighbours of the valid ranges: / and : around the digits, @ and G
    // around the capitals, ` and g around the small letters. The length 11 keeps the closing NUL
    // in the string.
    for (const char c : std::string("gG/:@`_ =\xC0\x00", 11)) {
        const TRaised raised = RaisedBy([&] { HexDigitValue(c); });
        EXPECT_EQ(raised.message, "Not a hex char") << static_cast<int>(c);
        EXPECT_TRUE(raised.convertError);
    }
}

// The length is judged before the digits, so "=4" and "=414" give the length message, and only
// three bytes with a bad digit give the hex one.
TEST(DecodeQPTriplet, ExactlyThreeBytes) {
    struct Case {
        const char* triplet;
        int expected;
        const char* error;
    };
    const Case cases[] = {
        {"=41", 0x41, nullptr},         {"=e9", 0xE9, nullptr},
        {"=00", 0x00, nullptr},         {"x4F", 0x4F, nullptr}, // the first byte is not looked at
        {"=4", 0, "Invalid QP string"}, {"=414", 0, "Invalid QP string"},
        {"", 0, "Invalid QP string"},   {"=G1", 0, "Not a hex char"},
        {"=1g", 0, "Not a hex char"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.triplet);
        // Plain char may be signed, and then E9 would compare as -23 instead of 233.
        const auto decode = [&] { return static_cast<unsigned char>(DecodeQPTriplet(c.triplet)); };
        if (c.error)
            ExpectError(decode, c.error);
        else
            EXPECT_EQ(decode(), c.expected);
    }
}

// An escape takes the two bytes after "=" before underscores are turned into blanks, so "=_A" is a
// bad hex digit and not a blank. With fewer than two bytes left, as in "abc=4", the length message
// comes up, and the text already decoded is not returned.
TEST(DecodeQText, EscapesAndUnderscores) {
    struct Case {
        const char* text;
        const char* expected;
        const char* error;
    };
    const Case cases[] = {
        {"a_b", "a b", nullptr},
        {"=41=42", "AB", nullptr},
        {"=d4=c5", "\xD4\xC5", nullptr},
        {"a=20b__", "a b  ", nullptr},
        {"plain text", "plain text", nullptr},
        {"", "", nullptr},
        {"abc=4", nullptr, "Invalid QP string"},
        {"abc=", nullptr, "Invalid QP string"},
        {"=4G", nullptr, "Not a hex char"},
        {"=_A", nullptr, "Not a hex char"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectResultOrError([&] { return DecodeQText(c.text); }, c.expected, c.error);
    }
}

// Four characters carry 6 bits each. "QUI=" holds 16, 20 and 8, whose first 16 bits are 41 42, or
// "AB". Padding may stand only in the last two places, and once the third is "=" the fourth must
// be too.
TEST(DecodeBase64Group, OneToThreeBytes) {
    struct Case {
        const char* group;
        const char* expected;
        const char* error;
    };
    const Case cases[] = {
        {"QQ==", "A", nullptr},
        {"QUI=", "AB", nullptr},
        {"QUJD", "ABC", nullptr},
        {"////", "\xFF\xFF\xFF", nullptr},
        {"+/+/", "\xFB\xFF\xBF", nullptr},
        {"QUJ", nullptr, "Invalid base64 four substring"},
        {"QUJDR", nullptr, "Invalid base64 four substring"},
        {"=UJD", nullptr, "Invalid base64 char"},
        {"Q=JD", nullptr, "Invalid base64 char"},
        {"QU D", nullptr, "Invalid base64 char"},
        {"QU*D", nullptr, "Invalid base64 char"},
        {"QUJ\xC0", nullptr, "Invalid base64 char"},
        {"QQ=B", nullptr, "Invalid base64 char"}, // would make a byte out of the padding
        {"QQ=/", nullptr, "Invalid base64 char"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        ExpectResultOrError([&] { return DecodeBase64Group(c.group); }, c.expected, c.error);
    }
}

// A length that is no multiple of four is refused as a whole, with its own message. Blanks are not
// skipped: "QUJDQU I" has 8 bytes, passes the length check and fails on the character in its
// second group. Padding ends its group, not the text, so "QQ==QUI=QUJD" joins A, AB and ABC.
TEST(DecodeBase64, GroupsOfFour) {
    struct Case {
        const char* text;
        const char* expected;
        const char* error;
    };
    const Case cases[] = {
        {"", "", nullptr},
        {"QUJD", "ABC", nullptr},
        {"z/Do4uXy", "\xCF\xF0\xE8\xE2\xE5\xF2", nullptr},
        {"QQ==QUI=QUJD", "AABABC", nullptr},
        {"QUJDR", nullptr, "Invalid base64 string length"},
        {"QU", nullptr, "Invalid base64 string length"},
        {"QUJDQU I", nullptr, "Invalid base64 char"},
        {"QUJDQQ=B", nullptr, "Invalid base64 char"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectResultOrError([&] { return DecodeBase64(c.text); }, c.expected, c.error);
    }
}

// This decoder has no error column because malformed input costs only some bytes, never the whole
// text. Underscores have no special role in these rows, and CR LF outside a soft break is kept.
TEST(DecodeQuotedPrintable, DecodesEscapesAndDropsWhatItCannot) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A bad escape is dropped up to and including the byte that spoils it: "=4=41" loses "=4=" and
    // keeps "41" as plain text. After "=" and a blank, blanks are skipped until CR LF ends the
    // soft break or another byte comes, which is dropped as well. In "bare=\nLF" the LF counts as
    // a blank and the L is lost, leaving "bareF".
    const Case cases[] = {
        {"a=3Db", "a=b"},
        {"=F0=d2", "\xF0\xD2"},
        {"soft=\r\nbreak", "softbreak"},
        {"soft= \t=\r\nbreak", "soft\r\nbreak"}, // the byte after the blanks is dropped
        {"soft= \t\r\nbreak", "softbreak"},
        {"soft=\r \r\nbreak", "softbreak"},  // CR is a blank until CR LF
        {"soft=\v\f\r\nbreak", "softbreak"}, // so are VT and FF
        {"=Z=41", "A"},
        {"==41", "41"},
        {"=4=41", "41"}, // the "=" that ends a bad escape starts none
        {"ab=4", "ab"},
        {"ab=", "ab"},
        {"ab= \t", "ab"},
        {"bare=\nLF", "bareF"}, // a bare LF does not end a soft break
        {"bare= \n\nLF", "bareF"},
        {"a=\r xb", "ab"}, // CR then another blank: still in the soft break
        {"a = b", "a "},
        {"line one\r\nline two\r\n", "line one\r\nline two\r\n"},
        {"", ""},
    };
    // The brackets make blanks at the ends and an empty text visible in a failure message.
    for (const Case& c : cases)
        EXPECT_EQ(DecodeQuotedPrintable(c.text), c.expected) << "[" << c.text << "]";
}

} // namespace
} // namespace vorn
