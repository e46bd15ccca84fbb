// decode-headers (RFC 2047 as mail readers decode it), and decode-qp, decode-utf8 and translit,
// the window's text tools, on Unix files with LF line ends as on CR LF ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixtures.h"
#include "VornRun.h"
#include "codec/Encodings.h"
#include "codec/QuotedPrintable.h"
#include "codec/Translit.h"
#include "codec/UTF8.h"

namespace vorn::test {
namespace {

struct TToolCase {
    const char* Name;
    std::vector<std::string> Args;
    std::string Input;
    std::string Output;
};

const std::string kTwoWords = "Subject: =?koi8-r?Q?=F0=D2?= =?KOI8-R?b?8NI=?=";

TEST(TextTools, EachToolGivesWhatTheWindowWouldShow) {
    const TToolCase kCases[] = {
        // a soft break that ends in a lone LF, which the decoder alone would misread
        {"quoted-printable, LF", {"decode-qp"}, "a=\nb=3D=C1\n", "ab=\xC1\n"},
        {"quoted-printable, CR LF", {"decode-qp"}, "a=\r\nb=3D=C1\r\n", "ab=\xC1\r\n"},
        {"quoted-printable, blanks before an LF soft break", {"decode-qp"}, "a= \t\nb\n", "ab\n"},
        {"quoted-printable, bad escapes dropped", {"decode-qp"}, "=Z=41==41", "A41"},
        // each line keeps its own line end; a bare CR is no line end
        {"quoted-printable, mixed line ends",
         {"decode-qp"},
         "a=\nb\r\nc=41\n=0D=0A\rd=\r\ne",
         "ab\r\ncA\n\r\n\rde"},
        // an escape cut off by the line end loses the CR the decoder sees, not the LF
        {"quoted-printable, escape cut by an LF", {"decode-qp"}, "x=4\ny\n", "x\ny\n"},
        // every word, the blank between two words dropped, in utf-8 unless --to says otherwise
        {"headers, LF",
         {"decode-headers"},
         kTwoWords + "\nTo: =?windows-1251?Q?=CF?=\n\n=?koi8-r?Q?=F0?=\n",
         "Subject: " + kPrivetUtf8.substr(0, 4) + kPrivetUtf8.substr(0, 4) +
             "\nTo: " + kPrivetUtf8.substr(0, 2) + "\n\n=?koi8-r?Q?=F0?=\n"},
        {"headers, CR LF, --to koi8-r, --all still taken",
         {"decode-headers", "--to", "KOI8-R", "--all"},
         kTwoWords + "\r\n\r\nbody\r\n",
         "Subject: \xF0\xD2\xF0\xD2\r\n\r\nbody\r\n"},
        {"headers: a utf-8 word into windows-1251, a folded field unfolded",
         {"decode-headers", "--to", "windows-1251"},
         "Subject: =?utf-8?B?0J/RgNC40LLQtdGC?=\n =?koi8-r?Q?_=CD=C9=D2?=\n",
         "Subject: " + kPrivetWin + " \xEC\xE8\xF0\n"},
        {"headers: the other Cyrillic charsets",
         {"decode-headers", "--to", "windows-1251"},
         "Subject: =?iso-8859-5?B?v+DY0tXi?=\nTo: =?cp866?Q?=8F=E0?= =?ibm866?Q?=A8?=\n"
         "Cc: =?x-mac-cyrillic?B?j/Do4uXy?=\nX-A: =?koi8-u?Q?=A6=B6?=\n\nbody\n",
         "Subject: " + kPrivetWin + "\nTo: \xCF\xF0\xE8\nCc: " + kPrivetWin +
             "\nX-A: \xB3\xB2\n\nbody\n"},
        {"headers: nothing to decode leaves every byte",
         {"decode-headers"},
         "a\rb\n\x00z"s,
         "a\rb\n\x00z"s},
        // an overlong pair, a cut-off sequence at the end: one "?" per byte
        {"utf-8",
         {"decode-utf8"},
         kPrivetUtf8 + "\n\x00\xC0\x80\xE2\x82"s,
         kPrivetWin + "\n\x00????"s},
        // ЩУКА, объём
        {"translit",
         {"translit"},
         "\xD9\xD3\xCA\xC0 \xEE\xE1\xFA\xB8\xEC\r\n",
         "ShchUKA ob\"jom\r\n"},
        // щука in koi8-r: transliterated as the window's Vorn-R view would
        {"translit --from koi8-r",
         {"translit", "--from", "koi8-r"},
         "\xDD\xD5\xCB\xC1\n",
         "shchuka\n"},
    };
    for (const TToolCase& c : kCases) {
        const TVornRun run = RunVorn(c.Args, c.Input);
        EXPECT_EQ(run.Status, 0) << c.Name << ": " << run.Err;
        EXPECT_EQ(run.Out, c.Output) << c.Name;
        EXPECT_EQ(run.Err, "") << c.Name;
    }
}

// Texts of several read blocks, so that the command's cuts fall inside UTF-8 sequences, escapes
// and soft breaks: the result must be the plug-in's function on the whole text.
TEST(TextTools, LargeTextsComeOutAsTheWholeTextWould) {
    std::string utf8;
    std::string qp;
    std::string win;
    for (int i = 0; utf8.size() < (std::size_t{3} << 20); ++i) {
        // an odd count of ASCII bytes before each sequence moves it across the block boundaries
        utf8 += std::string(static_cast<std::size_t>(i % 7), 'a') + kPrivetUtf8 +
                "\xE2\x82\xAC\x80\xE2";
        // escapes and soft breaks only, so that any cut but a line end falls inside one
        qp += "=41=C1=3D" + std::string(static_cast<std::size_t>(i % 5), ' ') + "=\r\n=42=\r\n";
        win += "\xD9\xD3\xCA\xC0 " + std::string(static_cast<std::size_t>(i % 3), 'x');
    }
    // no line end at all: the decoder's state goes from block to block
    std::string qpLine;
    while (qpLine.size() < (std::size_t{3} << 20))
        qpLine += "=41=C1 =\t =3D=";
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        const std::string& Input;
        std::string Output;
    } kCases[] = {
        {"decode-utf8", {"decode-utf8"}, utf8, DecodeUTF8(utf8)},
        {"decode-qp", {"decode-qp"}, qp, DecodeQuotedPrintable(qp)},
        {"decode-qp, one line", {"decode-qp"}, qpLine, DecodeQuotedPrintable(qpLine)},
        {"translit", {"translit"}, win, Transliterate(win)},
        {"translit --from koi8-r",
         {"translit", "--from", "koi8-r"},
         win,
         Win2KOI(Transliterate(KOI2Win(win)))},
    };
    for (const auto& c : kCases) {
        const TVornRun run = RunVorn(c.Args, c.Input);
        EXPECT_EQ(run.Status, 0) << c.Name << ": " << run.Err;
        EXPECT_TRUE(run.Out == c.Output)
            << c.Name << ": " << run.Out.size() << " bytes, expected " << c.Output.size();
    }
}

TEST(TextTools, AHeaderFieldTooLongToHoldPassesAsItCameWithAWarning) {
    const std::string field = "Subject: =?utf-8?q?a?=" + std::string(1 << 20, 'x') + "\n";
    const std::string rest = "To: =?utf-8?q?b?=\n\nbody\n";
    const TVornRun run = RunVorn({"decode-headers"}, field + rest);
    EXPECT_EQ(run.Status, 0);
    EXPECT_TRUE(run.Out == field + "To: b\n\nbody\n") << run.Out.size();
    EXPECT_EQ(run.Err, "vorn: -: warning: a header field of more than 1 MiB is left as it came\n");
}

TEST(TextTools, InPlaceKeepsAFileThatNeedsNoDecoding) {
    TScratchDir dir;
    const std::string encoded = dir.Write("encoded.txt", "a=3Db\n");
    const std::string plain = dir.Write("plain.txt", "a b\n");
    const TVornRun run = RunVorn({"decode-qp", "--in-place", encoded, plain});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(ReadFile(encoded), "a=b\n");
    EXPECT_EQ(ReadFile(plain), "a b\n");
}

} // namespace
} // namespace vorn::test
