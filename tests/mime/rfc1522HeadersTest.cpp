#include "mime/rfc1522Headers.h"

#include "mime/ParseUtils.h"

#include "codec/Base64.h"
#include "codec/QuotedPrintable.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace vorn {
namespace {

static_assert(!std::is_base_of_v<EParseError, EConvertError>);

struct TRaised {
    std::string message; // empty when nothing was raised
    bool parseError = false;
    bool convertError = false;
};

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
    EXPECT_EQ(raised.message, error);
    EXPECT_FALSE(raised.parseError);
    EXPECT_EQ(raised.convertError, error == "Not a hex char");
}

// One row of a decoder's table: its result, or with error set the exact message it raises.
template <typename Op> void ExpectResultOrError(Op op, const char* expected, const char* error) {
    if (error)
        ExpectError(op, error);
    else
        EXPECT_EQ(op(), expected);
}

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
        T1522EncodedWord word;
        word.Position = -7; // must stay untouched when nothing is found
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

TEST(DecodeEncodedWord, OneWordPerCallAsTheCallerReplacesThem) {
    std::string line = "Subject: =?koi8-r?q?=F0?= =?windows-1251?b?z/A=?=  end";
    const char* const expected[] = {
        "Subject: \xF0 =?windows-1251?b?z/A=?=  end",
        "Subject: \xF0 \xCF\xF0  end", // the blank between the words stays
    };
    for (const char* step : expected) {
        T1522DecodedHeader header;
        ASSERT_TRUE(DecodeEncodedWord(line, header));
        line.replace(static_cast<std::size_t>(header.Position - 1),
                     static_cast<std::size_t>(header.Length), header.Text);
        EXPECT_EQ(line, step);
    }
    T1522DecodedHeader header;
    EXPECT_FALSE(DecodeEncodedWord(line, header));
}

TEST(HexDigitValue, DigitsAndLettersInBothCases) {
    const std::string digits = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        const char upper = digits[static_cast<std::size_t>(i)];
        EXPECT_EQ(HexDigitValue(upper), i) << upper;
        if (i >= 10) {
            EXPECT_EQ(HexDigitValue(static_cast<char>(upper - 'A' + 'a')), i);
        }
    }
    for (const char c : std::string("gG/:@`_ =\xC0\x00", 11)) {
        const TRaised raised = RaisedBy([&] { HexDigitValue(c); });
        EXPECT_EQ(raised.message, "Not a hex char") << static_cast<int>(c);
        EXPECT_TRUE(raised.convertError);
    }
}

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
        const auto decode = [&] { return static_cast<unsigned char>(DecodeQPTriplet(c.triplet)); };
        if (c.error)
            ExpectError(decode, c.error);
        else
            EXPECT_EQ(decode(), c.expected);
    }
}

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

TEST(DecodeQuotedPrintable, DecodesEscapesAndDropsWhatItCannot) {
    struct Case {
        const char* text;
        const char* expected;
    };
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
    for (const Case& c : cases)
        EXPECT_EQ(DecodeQuotedPrintable(c.text), c.expected) << "[" << c.text << "]";
}

} // namespace
} // namespace vorn
