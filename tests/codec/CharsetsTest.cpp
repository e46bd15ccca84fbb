// Encoded words' text recoded from the charset the word names into the one the reader sees.
#include <gtest/gtest.h>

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

TEST(HasMultiByteUTF8, OneWellFormedSequenceOfTwoBytesOrMore) {
    struct TCase {
        std::string Text;
        bool Expected;
    };
    const TCase cases[] = {
        {"", false},
        {"plain ASCII", false},
        {kHelloWin, false}, // Windows-1251 letters: leads without continuations
        {kHelloKoi, false},
        {"\x80\xBF", false},  // continuations alone
        {"\xC0\xAF", false},  // an overlong "/"
        {"text \xD0", false}, // cut off at the end
        {"\xE2\x82", false},  // cut off at the end
        {kHelloWin + "\xD0\x94", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true}, // beyond 16 bits
    };
    for (const TCase& c : cases)
        EXPECT_EQ(HasMultiByteUTF8(c.Text), c.Expected) << testing::PrintToString(c.Text);
}

} // namespace
} // namespace vorn
