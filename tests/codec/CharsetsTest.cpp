// Encoded words' text recoded from the charset the word names into the one the reader sees.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "codec/Charsets.h"
#include "codec/Encodings.h"
#include "codec/UTF8.h"

namespace vorn {
namespace {

using C = TTextCharset;

// "Привет" in each charset that has it.
const std::string kHelloWin = "\xCF\xF0\xE8\xE2\xE5\xF2";
const std::string kHelloKoi = "\xF0\xD2\xC9\xD7\xC5\xD4";
const std::string kHelloUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";

TEST(TextCharsetOf, NamesInAnyCaseWithoutALanguage) {
    EXPECT_EQ(TextCharsetOf("KOI8-R"), C::Koi8R);
    EXPECT_EQ(TextCharsetOf("Windows-1251"), C::Windows1251);
    EXPECT_EQ(TextCharsetOf("utf-8*ru"), C::Utf8); // RFC 2231's language
    EXPECT_EQ(TextCharsetOf("US-ASCII"), C::UsAscii);
    EXPECT_EQ(TextCharsetOf("iso-8859-1"), C::Iso8859_1);
    EXPECT_EQ(TextCharsetOf("iso-2022-jp"), std::nullopt);
    EXPECT_EQ(TextCharsetOf(""), std::nullopt);
    EXPECT_EQ(TextCharsetOf("utf-8x"), std::nullopt);
}

TEST(RecodeCharset, EveryPairOfCharsets) {
    struct TCase {
        const char* Name;
        std::string Text;
        C From, To;
        std::string Expected;
    };
    const TCase cases[] = {
        {"koi8-r to windows-1251", kHelloKoi, C::Koi8R, C::Windows1251, kHelloWin},
        {"windows-1251 to koi8-r", kHelloWin, C::Windows1251, C::Koi8R, kHelloKoi},
        {"utf-8 to windows-1251", kHelloUtf8, C::Utf8, C::Windows1251, kHelloWin},
        {"utf-8 to koi8-r", kHelloUtf8, C::Utf8, C::Koi8R, kHelloKoi},
        {"koi8-r to utf-8", kHelloKoi, C::Koi8R, C::Utf8, kHelloUtf8},
        {"windows-1251 to utf-8: euro and no-break space", "\x88\xA0", C::Windows1251, C::Utf8,
         "\xE2\x82\xAC\xC2\xA0"},
        // Latin-1's "é" has no place in Windows-1251, its "©" has.
        {"iso-8859-1 to windows-1251", "caf\xE9 \xA9", C::Iso8859_1, C::Windows1251, "caf? \xA9"},
        {"iso-8859-1 to utf-8", "\xE9", C::Iso8859_1, C::Utf8, "\xC3\xA9"},
        {"us-ascii with an 8-bit byte", "a\xE9z", C::UsAscii, C::Windows1251, "a?z"},
        // One "?" per byte that begins no sequence, one per character the target lacks.
        {"malformed utf-8", "\xD0\x9F\xC0\xAF\xD1", C::Utf8, C::Windows1251, "\xCF???"},
        {"Japanese into windows-1251", "\xE6\x97\xA5", C::Utf8, C::Windows1251, "?"},
        {"utf-8 to utf-8 keeps characters beyond 16 bits", "\xF0\x9F\x98\x80\xFF", C::Utf8, C::Utf8,
         "\xF0\x9F\x98\x80?"},
        {"windows-1251's unassigned 98", "\x98", C::Windows1251, C::Utf8, "?"},
        {"nothing", "", C::Utf8, C::Koi8R, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RecodeCharset(c.Text, c.From, c.To), c.Expected) << c.Name;
}

TEST(RecodeCharset, VornRAndWindows1251LoseNothing) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(RecodeCharset(all, C::Windows1251, C::Koi8R), Win2KOI(all));
    EXPECT_EQ(RecodeCharset(RecodeCharset(all, C::Koi8R, C::Windows1251), C::Windows1251, C::Koi8R),
              all);
}

TEST(RecodeCharset, TheCyrillicCharsetsOfMail) {
    // "Привет" in each; "Привіт, ґанок Є" in koi8-u and Windows-1251.
    const std::string ukrKoi8U = "\xF0\xD2\xC9\xD7\xA6\xD4, \xAD\xC1\xCE\xCF\xCB \xB4";
    const std::string ukrWin = "\xCF\xF0\xE8\xE2\xB3\xF2, \xB4\xE0\xED\xEE\xEA \xAA";
    struct TCase {
        const char* Name;
        std::string Bytes;
        C Charset;
        std::string Win; // the same text in Windows-1251
    };
    const TCase cases[] = {
        {"iso-8859-5", "\xBF\xE0\xD8\xD2\xD5\xE2", C::Iso8859_5, kHelloWin},
        {"cp866", "\x8F\xE0\xA8\xA2\xA5\xE2", C::Cp866, kHelloWin},
        {"x-mac-cyrillic", "\x8F\xF0\xE8\xE2\xE5\xF2", C::MacCyrillic, kHelloWin},
        {"koi8-u, Russian", kHelloKoi, C::Koi8U, kHelloWin},
        {"koi8-u, Ukrainian", ukrKoi8U, C::Koi8U, ukrWin},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RecodeCharset(c.Bytes, c.Charset, C::Windows1251), c.Win);
        EXPECT_EQ(RecodeCharset(c.Win, C::Windows1251, c.Charset), c.Bytes) << "and back";
        EXPECT_EQ(
            RecodeCharset(RecodeCharset(c.Bytes, c.Charset, C::Utf8), C::Utf8, C::Windows1251),
            c.Win)
            << "through UTF-8";
    }
    // koi8-r has box-drawing pieces where koi8-u has the Ukrainian letters.
    EXPECT_NE(RecodeCharset(ukrKoi8U, C::Koi8R, C::Windows1251), ukrWin);
    // A C1 control of iso-8859-5 is no character for mail; cp866 has no "€".
    EXPECT_EQ(RecodeCharset("\x85\xBF", C::Iso8859_5, C::Windows1251), "?\xCF");
    EXPECT_EQ(RecodeCharset("\x88", C::Windows1251, C::Cp866), "?");
}

TEST(TextCharsetOf, NamesAndAliasesMailUses) {
    struct TCase {
        const char* Name;
        std::optional<C> Expected;
    };
    const TCase cases[] = {
        {"koi8-r", C::Koi8R},
        {"KOI8-R*ru", C::Koi8R},
        {"CP1251", C::Windows1251},
        {"UTF8", C::Utf8},
        {"ISO-8859-5", C::Iso8859_5},
        {"iso_8859-5:1988", C::Iso8859_5},
        {"cyrillic", C::Iso8859_5},
        {"IBM866", C::Cp866},
        {"cp866", C::Cp866},
        {"csIBM866", C::Cp866},
        {"x-mac-cyrillic", C::MacCyrillic},
        {"koi8-u", C::Koi8U},
        {"iso-8859-2", std::nullopt},
        {"koi8", std::nullopt},
        {"", std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TextCharsetOf(c.Name), c.Expected) << c.Name;
}

// "всё лёд отчёт" in each encoding: in Vorn-R every small letter before "ё" (A3) makes a
// well-formed two-byte sequence.
const std::string kYoKoi = "\xD7\xD3\xA3 \xCC\xA3\xC4 \xCF\xD4\xDE\xA3\xD4";
const std::string kYoWin = "\xE2\xF1\xB8 \xEB\xB8\xE4 \xEE\xF2\xF7\xB8\xF2";
const std::string kYoUtf8 = "\xD0\xB2\xD1\x81\xD1\x91 \xD0\xBB\xD1\x91\xD0\xB4 "
                            "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82";

TEST(ReadsAsUTF8, MultiByteSequencesMustOutnumberStrayBytes) {
    struct TCase {
        const char* Name;
        std::string Text;
        TUTF8Count Count;
        bool Reads;
    };
    const TCase cases[] = {
        {"empty", "", {0, 0, 0}, false},
        {"ASCII", "plain ASCII", {0, 0, 0}, false},
        // D3 A3, CC A3 and DE A3 are sequences; the five letters between them are not.
        {"Vorn-R with yo", kYoKoi, {3, 0, 5}, false},
        {"Vorn-R: one word", "\xD7\xD3\xA3", {1, 0, 1}, false}, // a tie is no majority
        {"Windows-1251 with yo", kYoWin, {0, 0, 11}, false},
        {"UTF-8", kYoUtf8, {11, 11, 0}, true},
        {"UTF-8, two bytes damaged",
         kYoUtf8.substr(0, 9) + "\xFF" + kYoUtf8.substr(10) + "\x80",
         {10, 10, 3},
         true}, // FF in place of a lead leaves its continuation stray too
        {"one sequence among Windows-1251", kHelloWin + "\xD0\x94", {1, 1, 6}, false},
        {"continuations alone", "\x80\xBF", {0, 0, 2}, false},
        {"an overlong slash", "\xC0\xAF", {0, 0, 2}, false},
        {"cut off at the end", "text \xE2\x82", {0, 0, 2}, false},
        {"euro sign", "\xE2\x82\xAC", {1, 0, 0}, true},
        {"beyond 16 bits", "\xF0\x9F\x98\x80", {1, 0, 0}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(CountUTF8(c.Text), c.Count)
            << CountUTF8(c.Text).Sequences << " " << CountUTF8(c.Text).Russian << " "
            << CountUTF8(c.Text).Stray;
        EXPECT_EQ(ReadsAsUTF8(c.Text), c.Reads);
    }
}

} // namespace
} // namespace vorn
