// The charset parameter of a Content-Type field rewritten, everything else in the field kept.
#include <gtest/gtest.h>

#include <string>

#include "mime/ContentType.h"

namespace vorn {
namespace {

TEST(ContentType, WithCharsetRewritesOnlyTheParameter) {
    struct TCase {
        const char* Field;
        const char* Name;
        const char* Expected;
    };
    const TCase kCases[] = {
        {"Content-Type: text/plain; charset=koi8-r\r\n", "windows-1251",
         "Content-Type: text/plain; charset=windows-1251\r\n"},
        {"Content-Type: text/plain; charset=\"koi8-r\"; format=flowed\n", "utf-8",
         "Content-Type: text/plain; charset=utf-8; format=flowed\n"},
        {"CONTENT-TYPE: TEXT/PLAIN; CHARSET=KOI8-R\n", "utf-8",
         "CONTENT-TYPE: TEXT/PLAIN; CHARSET=utf-8\n"},
        // folded, with a comment after the value
        {"Content-Type: text/html;\r\n\tcharset=us-ascii (old)\r\n", "koi8-r",
         "Content-Type: text/html;\r\n\tcharset=koi8-r (old)\r\n"},
        // a text type without a charset gets one before its line end
        {"Content-Type: text/html\r\n", "koi8-r", "Content-Type: text/html; charset=koi8-r\r\n"},
        {"Content-type:  Text/Plain; format=flowed\n", "utf-8",
         "Content-type:  Text/Plain; format=flowed; charset=utf-8\n"},
        // "xcharset" is another parameter
        {"Content-Type: text/plain; xcharset=a\n", "utf-8",
         "Content-Type: text/plain; xcharset=a; charset=utf-8\n"},
        // the same charset in another case: byte for byte
        {"Content-Type: text/plain; charset=\"KOI8-R\"\n", "koi8-r",
         "Content-Type: text/plain; charset=\"KOI8-R\"\n"},
        // not text, no charset: unchanged
        {"Content-Type: multipart/mixed; boundary=b\n", "utf-8",
         "Content-Type: multipart/mixed; boundary=b\n"},
        {"Subject: charset=koi8-r\n", "utf-8", "Subject: charset=koi8-r\n"},
        {"X-Content-Type: text/plain\n", "utf-8", "X-Content-Type: text/plain\n"},
    };
    for (const TCase& c : kCases)
        EXPECT_EQ(WithCharset(c.Field, c.Name), c.Expected) << c.Field;
}

} // namespace
} // namespace vorn
