// One header field's texts found where RFC 2047 lets them be, and written again in the form they
// came in: words in place of words, encoded words in a quoted file name, RFC 2231 values and
// their continuations; everything around them byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "repair/FieldText.h"

namespace vorn {
namespace {

// Every piece undone as "read as koi8-r, written in UTF-8": the bytes of each piece are taken as
// koi8-r and written in UTF-8.
std::string Rewritten(const std::string& field, std::vector<std::string>* pieces = nullptr) {
    const TFieldText text(field);
    if (pieces)
        for (const TFieldPiece& piece : text.Pieces())
            pieces->push_back(piece.Bytes);
    const auto result = text.Rewrite([](std::size_t) { return true; },
                                     [&](std::size_t p) -> std::optional<std::string> {
                                         const auto decoded =
                                             DecodeText(TCharsetId::KOI8R, text.Pieces()[p].Bytes);
                                         return EncodeText(TCharsetId::UTF8, *decoded);
                                     },
                                     TCharsetId::UTF8);
    return result.value_or("(cannot)");
}

TEST(FieldText, FindsThePiecesAndKeepsTheirForm) {
    struct TCase {
        const char* Name;
        std::string Field;
        std::vector<std::string> Pieces; // the bytes judged
        std::string Expected;
    };
    const TCase kCases[] = {
        {"adjacent words of one charset are one text",
         "Subject: =?koi8-r?B?8NLJ?= =?koi8-r?B?18XU?=\n",
         {"\xF0\xD2\xC9\xD7\xC5\xD4"},
         "Subject: =?utf-8?B?0J/RgNC40LLQtdGC?=\n"},
        {"Q words stay Q",
         "Subject: Re: =?koi8-r?Q?=F0=D2=C9=D7=C5=D4_?=\n",
         {"\xF0\xD2\xC9\xD7\xC5\xD4 "},
         "Subject: Re: =?utf-8?Q?=D0=9F=D1=80=D0=B8=D0=B2=D0=B5=D1=82_?=\n"},
        {"an address and a comment",
         "From: (\xF0) \"\xF0\xD2\xC9\" <a@b.c>\r\n",
         {"\xF0", "\xF0\xD2\xC9"},
         "From: (=?utf-8?B?0J8=?=) =?utf-8?B?0J/RgNC4?= <a@b.c>\r\n"},
        {"words in a quoted file name stay in quotes (what follows a word is its text)",
         "Content-Type: text/plain; name=\"=?koi8-r?B?8NLJ?=.txt\"\n",
         {"\xF0\xD2\xC9"},
         "Content-Type: text/plain; name=\"=?utf-8?B?0J/RgNC4LnR4dA==?=\"\n"},
        {"RFC 2231 continuations stay continuations",
         "Content-Disposition: attachment;\n filename*0*=koi8-r''%F0%D2;\n filename*1*=%C9.txt\n",
         {"\xF0\xD2\xC9.txt"},
         "Content-Disposition: attachment;\n filename*0*=utf-8''%D0%9F%D1%80%D0%B8.txt\n"},
        {"a raw file name becomes RFC 2231",
         "Content-Disposition: attachment; filename=\"\xF0\xD2\xC9.txt\"\n",
         {"\xF0\xD2\xC9.txt"},
         "Content-Disposition: attachment; filename*=utf-8''%D0%9F%D1%80%D0%B8.txt\n"},
        {"no text where words may not stand",
         "Received: from \xF0 by x\n",
         {},
         "Received: from \xF0 by x\n"},
        {"nor in an address", "To: \xF0@example.org\n", {}, "To: \xF0@example.org\n"},
    };
    for (const TCase& c : kCases) {
        std::vector<std::string> pieces;
        EXPECT_EQ(Rewritten(c.Field, &pieces), c.Expected) << c.Name;
        EXPECT_EQ(pieces, c.Pieces) << c.Name;
    }
}

} // namespace
} // namespace vorn
