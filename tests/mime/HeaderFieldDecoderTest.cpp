// The header field decoder of vorn decode-headers (RFC 2047 as mail readers apply it) and its
// walk over a message's header block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mime/rfc1522Headers.h"

namespace vorn {
namespace {

struct TFieldCase {
    const char* Value;    // after "Subject: "
    const char* Expected; // as shown, in UTF-8
};

// What Python's email package (email.policy.default) shows for each Subject: the rows are the
// output of tests/mime/rfc2047-python-table.py. Two of its values are not here, where that
// parser's own quirks decide and we do otherwise: "=? utf-8?q?a?=" (a blank in the charset
// name) is no word to us, and in "=?utf-8?q?=4?=" it finds no word where we read a Q text whose
// lone "=" stays.
const TFieldCase kPythonTable[] = {
    {"(=?ISO-8859-1?Q?a?=)", "(a)"},
    {"(=?ISO-8859-1?Q?a?= b)", "(a b)"},
    {"(=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=)", "(ab)"},
    {"(=?ISO-8859-1?Q?a?=  =?ISO-8859-1?Q?b?=)", "(ab)"},
    {"(=?ISO-8859-1?Q?a?=\r\n    =?ISO-8859-1?Q?b?=)", "(ab)"},
    {"(=?ISO-8859-1?Q?a_b?=)", "(a b)"},
    {"(=?ISO-8859-1?Q?a?= =?ISO-8859-2?Q?_b?=)", "(a b)"},
    {"=?ISO-8859-1?Q?Keld_J=F8rn_Simonsen?=", "Keld J\xC3\xB8rn Simonsen"},
    {"=?US-ASCII?Q?Keith_Moore?=", "Keith Moore"},
    {"=?koi8-r?B?8NLJ18XU?= =?koi8-r?Q?_=CD=C9=D2?=",
     "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80"},
    {"=?windows-1251?B?z/Do4uXy?=", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
    {"=?utf-8?B?0J/RgNC40LLQtdGC?=", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
    {"Re: =?koi8-r?B?8NLJ18XU?=\r\n =?windows-1251?Q?_=EC=E8=F0?= !",
     "Re: \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80 !"},
    {"=?utf-8?q?caf=C3=A9?= =?iso-8859-1?q?caf=E9?=", "caf\xC3\xA9"
                                                      "caf\xC3\xA9"},
    {"=?utf-8?B?0J/R?= =?utf-8?B?gNC4?=", "\xD0\x9F\xD1\x80\xD0\xB8"},
    {"=?utf-8?q?=D0?=\r\n =?UTF-8?q?=9F?=", "\xD0\x9F"},
    {"foo =?bar =?utf-8?q?x?=", "foo =?bar x"},
    {"a=?utf-8?q?b?=c", "abc"},
    {"=?utf-8?q?a?==?utf-8?q?b?=", "ab"},
    {"=?utf-8?q?a?= x =?utf-8?q?b?=", "a x b"},
    {"=?utf-8?q?a?=\t =?utf-8?q?b?=", "ab"},
    {"=?UTF-8?Q?=41=42?=", "AB"},
    {"=?utf-8?q?a_b=3F?=", "a b?"},
    {"=?utf-8*ru?q?x?=", "x"},
    {"=?utf-8?b?0J/RgA?=", "\xD0\x9F\xD1\x80"},
    {"=?utf-8?q?=F0=9F=98=80?=", "\xF0\x9F\x98\x80"},
    {"=?utf-8?x?a?=", "=?utf-8?x?a?="},
    {"plain text only", "plain text only"},
};

std::string Decoded(const std::string& field, TTextCharset to = TTextCharset::Utf8) {
    std::string result = "(unchanged)";
    DecodeHeaderField(field, to, result);
    return result;
}

TEST(DecodeHeaderField, ShowsWhatPythonsEmailPackageShows) {
    for (const TFieldCase& c : kPythonTable) {
        const std::string field = "Subject: " + std::string(c.Value) + "\r\n";
        const std::string expected = c.Expected == std::string(c.Value)
                                         ? "(unchanged)"
                                         : "Subject: " + std::string(c.Expected) + "\r\n";
        EXPECT_EQ(Decoded(field), expected) << c.Value;
    }
}

TEST(DecodeHeaderField, WritesTheChosenCharsetAndKeepsWhatItShouldNotDecode) {
    const std::string privetKoi = "\xF0\xD2\xC9\xD7\xC5\xD4";
    const std::string privetWin = "\xCF\xF0\xE8\xE2\xE5\xF2";
    const struct {
        const char* Name;
        std::string Field;
        TTextCharset To;
        std::string Expected;
    } kCases[] = {
        {"utf-8 into koi8-r", "Subject: =?utf-8?B?0J/RgNC40LLQtdGC?=\n", TTextCharset::Koi8R,
         "Subject: " + privetKoi + "\n"},
        {"koi8-r into windows-1251", "Subject: =?koi8-r?B?8NLJ18XU?=\n", TTextCharset::Windows1251,
         "Subject: " + privetWin + "\n"},
        {"a letter koi8-r lacks", "Subject: =?iso-8859-1?q?caf=E9_=A9?=\n", TTextCharset::Koi8R,
         "Subject: caf? \xBF\n"},
        {"beyond 16 bits into windows-1251", "Subject: =?utf-8?q?=F0=9F=98=80!?=\n",
         TTextCharset::Windows1251, "Subject: ?!\n"},
        {"blanks after the colon and no line end", "Subject:\t =?utf-8?q?x?=", TTextCharset::Utf8,
         "Subject:\t x"},
        // a line break in a decoded word would end the field and begin another
        {"a word holding CR LF", "Subject: =?utf-8?q?a=0D=0ABcc:_x?=\n", TTextCharset::Utf8,
         "(unchanged)"},
        {"a word holding LF beside one that decodes", "Subject: =?utf-8?q?a=0A?= =?utf-8?q?b?=\n",
         TTextCharset::Utf8, "Subject: =?utf-8?q?a=0A?= b\n"},
        // another charset is taken for a word of printable ASCII, as mail readers do, but not
        // for one whose ASCII bytes mean other characters
        {"another charset, ASCII", "Subject: =?x-unknown?q?a_b?=\n", TTextCharset::Utf8,
         "Subject: a b\n"},
        {"another charset, 8-bit", "Subject: =?iso-8859-2?q?=BF?=\n", TTextCharset::Utf8,
         "(unchanged)"},
        // the Cyrillic charsets beside koi8-r and windows-1251, by their names and aliases
        {"iso-8859-5", "Subject: =?iso-8859-5?B?v+DY0tXi?=\n", TTextCharset::Windows1251,
         "Subject: " + privetWin + "\n"},
        {"ibm866 into koi8-r", "Subject: =?IBM866?Q?=8F=E0=A8=A2=A5=E2?=\n", TTextCharset::Koi8R,
         "Subject: " + privetKoi + "\n"},
        {"x-mac-cyrillic", "Subject: =?x-mac-cyrillic?B?j/Do4uXy?=\n", TTextCharset::Windows1251,
         "Subject: " + privetWin + "\n"},
        {"koi8-u", "Subject: =?koi8-u?B?8NLJ16bU?=\n", TTextCharset::Utf8,
         "Subject: \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD1\x96\xD1\x82\n"},
        {"another charset, an escape", "Subject: =?iso-2022-jp?B?GyRC?=\n", TTextCharset::Utf8,
         "(unchanged)"},
        {"utf-7", "Subject: =?utf-7?q?+BB8-?=\n", TTextCharset::Utf8, "(unchanged)"},
        {"a Q text whose lone = stays", "Subject: =?utf-8?q?a=?= =?utf-8?q?=4?=\n",
         TTextCharset::Utf8, "Subject: a==4\n"},
        {"base64 that is none", "Subject: =?utf-8?b?#a==?=\n", TTextCharset::Utf8, "(unchanged)"},
        {"base64 one byte too long", "Subject: =?utf-8?b?QUFBQ?=\n", TTextCharset::Utf8,
         "(unchanged)"},
        {"a blank in the charset name", "Subject: =? utf-8?q?a?=\n", TTextCharset::Utf8,
         "(unchanged)"},
        {"no header field: an mbox From line", "From =?utf-8?q?a?= Mon\n", TTextCharset::Utf8,
         "(unchanged)"},
        {"no header field: a colon in a continuation", " =?utf-8?q?a?=: b\n", TTextCharset::Utf8,
         "(unchanged)"},
        {"the field name is not decoded", "=?utf-8?q?a?=: =?utf-8?q?b?=\n", TTextCharset::Utf8,
         "=?utf-8?q?a?=: b\n"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Decoded(c.Field, c.To), c.Expected) << c.Name;
}

// The decoder fed in pieces of the given size.
std::string DecodeBlock(const std::string& message, std::size_t piece,
                        std::size_t* longFields = nullptr) {
    THeaderBlockDecoder decoder(TTextCharset::Utf8);
    std::string out;
    for (std::size_t at = 0; at < message.size(); at += piece)
        decoder.Write(std::string_view(message).substr(at, piece), out);
    decoder.Finish(out);
    if (longFields)
        *longFields = decoder.LongFields();
    return out;
}

TEST(THeaderBlockDecoder, DecodesFieldByFieldAboveTheBodyInAnyPieces) {
    const std::string message = "From someone Mon\n"
                                "Subject: =?utf-8?q?a?=\r\n"
                                "\t=?utf-8?q?b?= c\r\n"
                                "X-Plain: folded\r\n"
                                " as it came\r\n"
                                "To: =?koi8-r?q?=F0?=\n"
                                "\r\n"
                                "Subject: =?utf-8?q?body?=\n";
    const std::string expected = "From someone Mon\n"
                                 "Subject: ab c\r\n"
                                 "X-Plain: folded\r\n"
                                 " as it came\r\n"
                                 "To: \xD0\x9F\n"
                                 "\r\n"
                                 "Subject: =?utf-8?q?body?=\n";
    for (const std::size_t piece : {1u, 2u, 3u, 7u, 64u, 1000u})
        EXPECT_EQ(DecodeBlock(message, piece), expected) << piece;
    // no empty line: the last field ends with the text, with or without a line end
    EXPECT_EQ(DecodeBlock("A: =?utf-8?q?x?=\n =?utf-8?q?y?=", 2), "A: xy");
    EXPECT_EQ(DecodeBlock("", 1), "");
}

TEST(THeaderBlockDecoder, AFieldLongerThanTheLimitPassesAsItCame) {
    const std::size_t limit = THeaderBlockDecoder::kFieldLimit;
    const std::string longLine = "A: =?utf-8?q?x?=" + std::string(limit, 'a') + "\n";
    std::string manyLines = "B: =?utf-8?q?x?=\n";
    while (manyLines.size() <= limit)
        manyLines += " =?utf-8?q?y?=\n";
    const std::string after = "C: =?utf-8?q?z?=\n\nbody =?utf-8?q?w?=\n";
    for (const std::string* field : std::vector<const std::string*>{&longLine, &manyLines}) {
        for (const std::size_t piece : {std::size_t{4096}, std::size_t{1} << 20}) {
            std::size_t longFields = 0;
            EXPECT_EQ(DecodeBlock(*field + after, piece, &longFields),
                      *field + "C: z\n\nbody =?utf-8?q?w?=\n");
            EXPECT_EQ(longFields, 1u);
        }
    }
}

} // namespace
} // namespace vorn
