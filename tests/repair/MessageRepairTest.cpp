// The repair of whole messages on small fixtures: each kind of damage in bodies and headers
// undone and labelled, clean mail left byte for byte, and the answers for what it cannot do.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "codec/Base64.h"
#include "codec/QuotedPrintable.h"
#include "repair/HtmlCharset.h"
#include "repair/MessageRepair.h"

namespace vorn {
namespace {

// Two lines, both with a line end. It holds ё, so it serves only for damage whose target charset
// can write what ё turns into.
const std::u32string kText = U"Вечером к нам зашёл сосед и рассказал, что на реке уже тронулся "
                             U"лёд.\nМы долго спорили, стоит ли ехать на дачу в субботу.\n";
// Without ё, which koi8-r read as windows-1251 cannot write back.
const std::u32string kPlain = U"Мы долго спорили, стоит ли ехать на дачу в субботу, и решили, что "
                              U"дорога после дождей совсем плохая.\n";
// A second text, so that an attachment can differ from the message body in both words and charset.
const std::u32string kOther = U"Бабушка напекла пирогов с капустой, и все разошлись довольные.\n";

constexpr TCharsetId kUtf8 = TCharsetId::UTF8;
constexpr TCharsetId kWin = TCharsetId::Windows1251;
constexpr TCharsetId kKoi = TCharsetId::KOI8R;
// Used as a wrong reading of UTF-8: "В" is D0 92, which Windows-1252 shows as two characters, "Ð"
// and "’", and saving those as UTF-8 gives the five bytes C3 90 E2 80 99.
constexpr TCharsetId kLatin = TCharsetId::Windows1252;

// The charset must have every character of the text, as the result is dereferenced without a
// check.
std::string In(TCharsetId charset, std::u32string_view text) {
    return *EncodeText(charset, text);
}

// Encodes the text in original, then applies one reading: take the bytes as its first charset and
// write them in its second. With windows-1251 and {kKoi, kWin}, "М" is CC, koi8-r reads CC as "л",
// and "л" is written as EB. value() throws when a character cannot be written, so an impossible
// fixture fails at once.
std::string Damaged(TCharsetId original, TReading reading, std::u32string_view text) {
    TDamageChain chain;
    chain.Original = original;
    chain.Readings[chain.Count++] = reading;
    return ApplyDamage(chain, text).value();
}

// Encodes as a body, line ends included. Header fixtures therefore cut the result to its digits
// with substr: n bytes take 4 digits for every 3 bytes begun, so the 11 bytes of "Иван Петров"
// take 16.
std::string B64(std::string_view bytes, TLineEnd end = TLineEnd::LF) {
    return EncodeBase64Body(bytes, end);
}

std::string QP(std::string_view bytes, TLineEnd end = TLineEnd::LF) {
    return EncodeQuotedPrintableBody(bytes, end);
}

// kText five times over on one line: over 500 characters.
std::u32string LongLine() {
    // kText has 121 characters, so this line has 605. That is 605 bytes in koi8-r, but 1075 in
    // UTF-8, where the 94 letters of each copy take two bytes: the line crosses the 998 byte limit
    // only by being converted.
    std::u32string line;
    for (int i = 0; i < 5; ++i)
        for (const char32_t c : kText)
            line += c == U'\n' ? U' ' : c;
    return line;
}

// Error is filled only when the writer throws, and Why carries the plan's reason, which the tests
// print on failure.
struct TResult {
    TRepairAnswer Answer;
    std::string Out; // the message as written (the input when nothing is written)
    std::string Why;
    std::string Error;
};

// Runs the two passes a message needs: the judge sees all of it and makes a plan, then the writer
// gets the same bytes again and carries the plan out. The message is fed in pieces of 7 and then 5
// bytes, so boundaries, escapes and multibyte characters are cut at different places in the two
// passes.
TResult Repair(const std::string& message, std::optional<TCharsetId> to = std::nullopt) {
    TMessageJudge judge;
    // Pieces of odd sizes: the walk and the codecs meet every boundary.
    for (std::size_t at = 0; at < message.size(); at += 7)
        judge.Feed(std::string_view(message).substr(at, 7));
    // The plan is asked for only after Finish, when the judge knows that no more bytes will come.
    judge.Finish();
    const TRepairPlan plan = judge.Plan(to);
    // Out starts as the input, which is what the early return below hands back when there is
    // nothing to write.
    TResult result{plan.Answer, message, plan.Why, {}};
    if (plan.Answer != TRepairAnswer::Repair)
        return result;
    // The writer's sink appends, so the copy of the input has to go first.
    result.Out.clear();
    try {
        TMessageWriter writer(plan, [&](std::string_view bytes) { result.Out += bytes; });
        for (std::size_t at = 0; at < message.size(); at += 5)
            writer.Feed(std::string_view(message).substr(at, 5));
        writer.Finish();
    } catch (const ERepairFailure& failure) {
        // Out may hold whatever reached the sink before the failure, so a test of a failure should
        // look at Error.
        result.Error = failure.what();
    }
    return result;
}

// Ends after a header line and has no blank line, so a test can add its own Content-Type, or a
// lone "\n" to close a head that has none.
const std::string kHead = "From: a@example.org\nSubject: dacha\nMIME-Version: 1.0\n";

// Both arguments are whole parts: headers, blank line, body. The line end before a delimiter
// belongs to the delimiter, not to the part. The preamble and epilogue stand outside the parts and
// must come through unchanged.
std::string Alternative(const std::string& plain, const std::string& html) {
    return kHead + "Content-Type: multipart/alternative; boundary=\"b\"\n\npreamble\n--b\n" +
           plain + "\n--b\n" + html + "\n--b--\nepilogue\n";
}

// The meta tag's name is given apart from the charset of the bytes, so that the two can disagree,
// as in koi8-r bytes under a tag that says windows-1251.
std::string Html(TCharsetId charset, std::u32string_view text, std::string_view meta) {
    return "<html><head><meta charset=\"" + std::string(meta) + "\"></head><body>" +
           In(charset, text) + "</body></html>\n";
}

// Short on purpose, with few letters to judge by, and without ё, so it can be read as windows-1251
// and written back in koi8-r.
const std::u32string kSaying = U"Кто не падал, тот не поднимался.\n        -- Русская пословица\n";

// The text as a mail program writes it into HTML, one paragraph a line, behind a full head.
std::string LongHeadHtml(const std::string& text) {
    // The text must end in a line end: with none found, end + 1 would wrap round to 0 and the loop
    // would start over for ever. The meta tag is fixed, so the bytes passed in should be meant as
    // koi8-r.
    std::string body;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        body += "<p>" + text.substr(at, end - at) + "</p>\n";
        at = end + 1;
    }
    return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
           "charset=koi8-r\"></head>\n<body>\n" +
           body + "</body></html>\n";
}

// The expected messages are written out whole, so these cases pin the headers, the transfer
// encoding and the untouched parts as well as the repaired text. Where the old label already names
// the repaired charset it stays; otherwise it is replaced, and a missing Content-Transfer-Encoding
// is added as 8bit.
TEST(MessageRepair, UndoesEachKindOfBodyDamageAndLabelsWhatTheBytesAre) {
    struct TCase {
        const char* Name;
        std::string Message;
        std::string Expected;
        // Left empty, the text goes back to the charset the plan chooses; set, it is the charset
        // every text part is converted to.
        std::optional<TCharsetId> To = std::nullopt;
    };
    const std::string win = In(kWin, kText);
    const std::string koi = In(kKoi, kText);
    const std::string utf8 = In(kUtf8, kText);
    const TCase kCases[] = {
        {"a wrong label: only the label changes",
         kHead +
             "Content-Type: text/plain; charset=\"koi8-r\"\nContent-Transfer-Encoding: 8bit\n\n" +
             win,
         kHead +
             "Content-Type: text/plain; charset=windows-1251\nContent-Transfer-Encoding: 8bit\n\n" +
             win},
        {"a generic label, the bytes in base64",
         kHead +
             "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: base64\n\n" +
             B64(koi),
         kHead + "Content-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: base64\n\n" +
             B64(koi)},
        {"no Content-Type at all: a label and 8bit", kHead + "\n" + win,
         kHead +
             "Content-Type: text/plain; charset=windows-1251\nContent-Transfer-Encoding: 8bit\n\n" +
             win},
        {"7bit over 8-bit bytes is 8bit",
         kHead + "Content-Type: text/plain\nContent-Transfer-Encoding: 7bit\n\n" + koi,
         kHead + "Content-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: 8bit\n\n" +
             koi},
        {"converted once too often, base64 with CR LF",
         "Subject: s\r\nContent-Type: text/plain; charset=windows-1251\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" +
             B64(Damaged(kWin, {kKoi, kWin}, kPlain), TLineEnd::CRLF),
         "Subject: s\r\nContent-Type: text/plain; charset=windows-1251\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" +
             B64(In(kWin, kPlain), TLineEnd::CRLF)},
        {"UTF-8 read as windows-1252 and saved, quoted-printable",
         kHead +
             "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: "
             "quoted-printable\n\n" +
             QP(Damaged(kUtf8, {kLatin, kUtf8}, kText)),
         kHead +
             "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: "
             "quoted-printable\n\n" +
             QP(utf8)},
        {"the plain alternative damaged, the HTML one clean; the meta tag follows the label",
         Alternative("Content-Type: text/plain; charset=utf-8\n\n" +
                         Damaged(kUtf8, {kWin, kUtf8}, kText),
                     "Content-Type: text/html; charset=koi8-r\n\n" + Html(kKoi, kText, "koi8-r")),
         Alternative(
             "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n" + utf8,
             "Content-Type: text/html; charset=koi8-r\n\n" + Html(kKoi, kText, "koi8-r"))},
        // A long head of markup beside a few words outweighed their letters: the HTML twin
        // was taken for clean Windows-1251.
        {"both alternatives of a short text converted twice, the HTML behind a long head",
         Alternative("Content-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: "
                     "8bit\n\n" +
                         Damaged(kKoi, {kWin, kKoi}, kSaying),
                     "Content-Type: text/html; charset=koi8-r\nContent-Transfer-Encoding: "
                     "base64\n\n" +
                         B64(LongHeadHtml(Damaged(kKoi, {kWin, kKoi}, kSaying)))),
         Alternative("Content-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: "
                     "8bit\n\n" +
                         In(kKoi, kSaying),
                     "Content-Type: text/html; charset=koi8-r\nContent-Transfer-Encoding: "
                     "base64\n\n" +
                         B64(LongHeadHtml(In(kKoi, kSaying))))},
        {"an HTML part relabelled rewrites its meta tag",
         Alternative("Content-Type: text/plain; charset=windows-1251\nContent-Transfer-Encoding: "
                     "8bit\n\n" +
                         win,
                     "Content-Type: text/html; charset=windows-1251\nContent-Transfer-Encoding: "
                     "8bit\n\n" +
                         Html(kKoi, kText, "windows-1251")),
         Alternative("Content-Type: text/plain; charset=windows-1251\nContent-Transfer-Encoding: "
                     "8bit\n\n" +
                         win,
                     "Content-Type: text/html; charset=koi8-r\nContent-Transfer-Encoding: "
                     "8bit\n\n" +
                         Html(kKoi, kText, "koi8-r"))},
        {"--to converts every text part and relabels it",
         Alternative(
             "Content-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: 8bit\n\n" + koi,
             "Content-Type: text/html; charset=koi8-r\nContent-Transfer-Encoding: base64\n\n" +
                 B64(Html(kKoi, kText, "koi8-r"))),
         Alternative(
             "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n" + utf8,
             "Content-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: base64\n\n" +
                 B64(Html(kUtf8, kText, "utf-8"))),
         kUtf8},
        {"an 8bit line that UTF-8 could take past 998 bytes goes quoted-printable",
         kHead + "Content-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: 8bit\n\n" +
             In(kKoi, LongLine()) + "\n",
         kHead +
             "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: "
             "quoted-printable\n\n" +
             QP(In(kUtf8, LongLine()) + "\n"),
         kUtf8},
        {"a bare text: the text alone, no label", Damaged(kKoi, {kWin, kUtf8}, kText), koi + "",
         kKoi},
    };
    for (const TCase& c : kCases) {
        const TResult result = Repair(c.Message, c.To);
        EXPECT_EQ(result.Answer, TRepairAnswer::Repair) << c.Name << ": " << result.Why;
        // Compared byte for byte, so a changed line end or a refolded header fails here too.
        EXPECT_EQ(result.Out, c.Expected) << c.Name;
    }
}

// Each piece of markup becomes one blank, but none is added at the start, at the end or beside a
// blank. Comments, style and script go with their contents, whatever the case of the tag name, and
// a "<" inside a script does not end it. Entities stay as written, and markup that never closes
// takes the rest of the text with it.
TEST(HtmlText, IsTheTextAReaderSeesWithoutTheMarkup) {
    struct TCase {
        const char* Html;
        const char* Text;
    };
    const TCase kCases[] = {
        {"<html><head><meta charset=\"koi8-r\"><title>T</title></head><body>a b</body></html>",
         "T a b"},
        {"one<br>two", "one two"},         // a tag between two words leaves a blank
        {"one <b>two</b>\n", "one two\n"}, // and adds none beside one
        {"a<!-- <p>x</p> -->b", "a b"},
        {"<style>p { color: red }</style><SCRIPT>if (a < b) x();</Script>text", "text"},
        {"&laquo;x&raquo;", "&laquo;x&raquo;"},
        {"text <unfinished", "text "},
        {"text <style>never closed", "text "},
    };
    for (const TCase& c : kCases)
        EXPECT_EQ(HtmlText(c.Html), c.Text) << c.Html;
}

TEST(MessageRepair, LeavesCleanMailByteForByte) {
    // The length is given because the data holds a zero byte; without it the string would stop
    // after 8 of the 12 bytes.
    const std::string attachment = B64(std::string("\x89PNG\r\n\x1A\n\x00\x01\xFE\xFF", 12));
    // Among these are charsets that differ from part to part: the nested message has a
    // windows-1251 body, a koi8-r attachment, and header words in both. Each is right under its
    // own label, so none may be pulled towards its neighbours.
    const std::string kClean[] = {
        kHead + "Content-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: 8bit\n\n" +
            In(kKoi, kText),
        Alternative(
            "Content-Type: text/plain; charset=\"UTF-8\"\nContent-Transfer-Encoding: "
            "quoted-printable\n\n" +
                QP(In(kUtf8, kText)),
            "Content-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: base64\n\n" +
                B64(Html(kUtf8, kText, "utf-8"))),
        // nested, an attachment, a text attachment in another charset, folded encoded words
        "From: =?koi8-r?B?" + B64(In(kKoi, U"Иван Петров")).substr(0, 16) +
            "?= <ivan@example.org>\nSubject: =?windows-1251?Q?=C4=E0=F7=E0?=\n =?windows-1251?Q?_"
            "=E2_=F1=F3=E1=E1=EE=F2=F3?=\nContent-Type: multipart/mixed; boundary=o\n\n--o\n"
            "Content-Type: multipart/alternative; boundary=i\n\n--i\nContent-Type: text/plain; "
            "charset=windows-1251\n\n" +
            In(kWin, kText) +
            "\n--i--\n--o\nContent-Type: image/png\nContent-Transfer-Encoding: "
            "base64\n\n" +
            attachment +
            "--o\nContent-Type: text/plain; charset=koi8-r\nContent-Disposition: "
            "attachment; filename*=koi8-r''%F0%C9%D2%CF%C7%C9.txt\n\n" +
            In(kKoi, kOther) + "\n--o--\n",
        // ASCII only, and a text that is no message
        kHead + "Content-Type: text/plain\n\nPlain English.\n",
        In(kUtf8, kText),
        // a part in an unknown transfer encoding is not judged
        kHead +
            "Content-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: x-uuencode\n\n" +
            In(kWin, kText),
    };
    for (const std::string& message : kClean) {
        const TResult result = Repair(message);
        // This is the check that matters: for the answer Nothing, Repair returns the input as Out.
        // The comparison below shows what was altered if a repair was planned after all.
        EXPECT_EQ(result.Answer, TRepairAnswer::Nothing) << message.substr(0, 80) << result.Why;
        EXPECT_EQ(result.Out, message);
    }
}

// A log or an English thread above the letters is longer than what is judged of a text.
TEST(MessageRepair, JudgesATextByTheLettersAfterALongAsciiStart) {
    // 90 lines, 5570 bytes of pure ASCII before the first Russian letter. A judge that looked at
    // the start alone would find nothing 8-bit.
    std::string log;
    for (int i = 0; i < 90; ++i)
        log += "2026-12-01 10:00:" + std::to_string(10 + i % 50) + " INFO worker-" +
               std::to_string(i % 4) + " processed batch " + std::to_string(i) + " in 12 ms\n";
    std::string english;
    for (int i = 0; i < 40; ++i)
        english += "The quarterly report is attached. Please review the figures before the "
                   "meeting on Monday and send your comments to the whole team. ";
    english += "\nRegards,\nJohn\n\xA9 2026 ACME Corp.\n";
    // Stops right after "charset=", so each message below puts its own label there, with or
    // without a transfer encoding.
    const std::string head = kHead + "Content-Type: text/plain; charset=";
    // koi8-r under windows-1251 behind the log: relabelled, in each transfer encoding
    const std::string koi = log + "\n" + In(kKoi, kText);
    // The same bytes in three transfer encodings: the letters have to be found after decoding, not
    // in the raw body.
    const std::string kDamaged[] = {
        head + "windows-1251\n\n" + koi,
        head + "windows-1251\nContent-Transfer-Encoding: quoted-printable\n\n" + QP(koi),
        head + "windows-1251\nContent-Transfer-Encoding: base64\n\n" + B64(koi),
    };
    for (const std::string& message : kDamaged) {
        const TResult result = Repair(message);
        EXPECT_EQ(result.Answer, TRepairAnswer::Repair) << result.Why;
        // The line end is part of the search, so the label must be exactly koi8-r with nothing
        // after it.
        EXPECT_NE(result.Out.find("charset=koi8-r\n"), std::string::npos)
            << result.Out.substr(0, 200);
    }
    // English with one sign of its charset at the end stays as it came
    const std::string latin = head + "iso-8859-1\n\n" + english;
    const TResult result = Repair(latin);
    EXPECT_EQ(result.Answer, TRepairAnswer::Nothing) << result.Why;
    EXPECT_EQ(result.Out, latin);
}

// The label stands both in an encoded word and in Content-Type, over bytes that really are in that
// charset. The message must stay as it is, so an alias is neither taken for a wrong label nor
// respelled to the usual name.
TEST(MessageRepair, TakesEveryNameMailGivesTheCharsetAsItsLabel) {
    struct TCase {
        const char* Label;
        TCharsetId Charset;
    };
    const TCase cases[] = {
        {"x-cp1251", kWin},
        {"CP1251", kWin},
        {"csKOI8R", kKoi},
        {"iso-ir-144", TCharsetId::ISO88595},
        {"cyrillic", TCharsetId::ISO88595},
        {"csIBM866", TCharsetId::CP866},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        const std::string label(c.Label);
        // The subject has 14 characters, one byte each in these charsets, hence 20 base64 digits.
        const std::string message =
            "From: a@example.org\nSubject: =?" + label + "?B?" +
            B64(In(c.Charset, U"Дача в субботу")).substr(0, 20) +
            "?=\nMIME-Version: 1.0\nContent-Type: text/plain; charset=" + label + "\n\n" +
            In(c.Charset, kText);
        const TResult result = Repair(message);
        EXPECT_EQ(result.Answer, TRepairAnswer::Nothing) << result.Why;
        EXPECT_EQ(result.Out, message);
    }
}

// Each field stands above a clean, correctly labelled body, so any repair comes from the field
// alone. The body also gives the judge a sure charset to lean on for short names.
TEST(MessageRepair, HeadersBecomeEncodedWordsOnlyWhereTheyMayStand) {
    struct TCase {
        const char* Name;
        std::string Field;
        // Empty means that the whole message must come back unchanged.
        std::string Expected;
    };
    const std::string subject = In(kKoi, U"Поездка на дачу");
    // The chance UTF-8 case in numbers: "ЕЁ" in windows-1251 is C5 A8, which is also a valid UTF-8
    // pair for U+0168, a Latin letter. In the RFC 2231 case the percent-coded bytes stay and only
    // the charset name before '' changes.
    const TCase kCases[] = {
        {"a raw Subject", "Subject: Re: " + subject + "\n",
         "Subject: Re: =?koi8-r?B?" + B64(subject).substr(0, 20) + "?=\n"},
        // "её" in koi8-r is valid UTF-8 by chance (C5 A3): still one text with the rest.
        {"a raw Subject with a word that reads as UTF-8",
         "Subject: " + In(kKoi, U"после её отъезда") + "\n",
         "Subject: =?koi8-r?B?" + B64(In(kKoi, U"после её отъезда")).substr(0, 24) + "?=\n"},
        {"a word's wrong label",
         "Subject: =?koi8-r?B?" + B64(In(kWin, U"Поездка на дачу")).substr(0, 20) + "?=\n",
         "Subject: =?windows-1251?B?" + B64(In(kWin, U"Поездка на дачу")).substr(0, 20) + "?=\n"},
        // Russian letters in UTF-8 and no other 8-bit byte are UTF-8 however short; "ЕЁ" in
        // windows-1251 is well-formed UTF-8 too, but of a Latin letter.
        {"a short word in UTF-8 under windows-1251",
         "Subject: =?windows-1251?B?" + B64(In(kUtf8, U"ЖКХ")).substr(0, 8) + "?=\n",
         "Subject: =?utf-8?B?" + B64(In(kUtf8, U"ЖКХ")).substr(0, 8) + "?=\n"},
        {"two letters in UTF-8 under koi8-r",
         "Subject: =?koi8-r?B?" + B64(In(kUtf8, U"Да")).substr(0, 8) + "?=\n",
         "Subject: =?utf-8?B?" + B64(In(kUtf8, U"Да")).substr(0, 8) + "?=\n"},
        {"a word of windows-1251 that is UTF-8 by chance",
         "Subject: =?windows-1251?B?" + B64(In(kWin, U"ЕЁ")).substr(0, 4) + "?=\n", ""},
        {"a raw display name; the address stays",
         "From: " + In(kKoi, U"Иван Петров") + " <ivan@example.org>\n",
         "From: =?koi8-r?B?" + B64(In(kKoi, U"Иван Петров")).substr(0, 16) +
             "?= <ivan@example.org>\n"},
        {"a raw quoted display name loses its quotes",
         "To: \"" + In(kKoi, U"Пётр") + "\" <p@example.org>, b@example.org\n",
         "To: =?koi8-r?B?" + B64(In(kKoi, U"Пётр")).substr(0, 8) +
             "?= <p@example.org>, b@example.org\n"},
        {"Message-ID and Received are never touched",
         "Message-ID: <" + In(kKoi, U"ид") + "@example.org>\n", ""},
        {"a file name in RFC 2231 form keeps it",
         "Content-Disposition: attachment; filename*=koi8-r''%CF%E8%F0%EE%E3%E8.txt\n",
         "Content-Disposition: attachment; filename*=windows-1251''%CF%E8%F0%EE%E3%E8.txt\n"},
    };
    // The body: sure text, windows-1251 for the file name's company.
    for (const TCase& c : kCases) {
        // Only the expected RFC 2231 file name contains 1251'', so that case gets a windows-1251
        // body and the others a koi8-r one. An encoded word names its charset as windows-1251?B?
        // and does not match.
        const std::string message =
            c.Field + "Content-Type: text/plain; charset=" +
            (c.Expected.find("1251''") != std::string::npos ? "windows-1251" : "koi8-r") +
            "\nContent-Transfer-Encoding: 8bit\n\n";
        // Must test the same condition as the label above, or the body itself would be mislabelled
        // and get repaired.
        const std::string body =
            c.Expected.find("1251''") != std::string::npos ? In(kWin, kText) : In(kKoi, kText);
        const TResult result = Repair(message + body);
        if (c.Expected.empty()) {
            EXPECT_EQ(result.Out, message + body) << c.Name;
            continue;
        }
        EXPECT_EQ(result.Answer, TRepairAnswer::Repair) << c.Name << ": " << result.Why;
        // Cuts the output just before the body's own Content-Type, which leaves the field under
        // test.
        EXPECT_EQ(result.Out.substr(0, result.Out.find("Content-Type: text/plain")), c.Expected)
            << c.Name;
    }
}

// Names of a few letters damaged as the body was (koi8-r converted twice as if it were
// windows-1251) are undone with it; a clean one beside the same body stays as it came.
TEST(MessageRepair, AShortNameTakesTheDamageOfItsBody) {
    // Traced for "Л": EC in koi8-r reads as "м" in windows-1251, which koi8-r writes as CD; CD
    // reads as "Н", which is written as EE. Both charsets keep Russian letters other than ё in C0
    // to FF, so the result still looks like letters, and a short name alone gives little to judge
    // by.
    TDamageChain twice;
    twice.Original = kKoi;
    twice.Readings[twice.Count++] = {kWin, kKoi};
    twice.Readings[twice.Count++] = {kWin, kKoi};
    // kPlain rather than kText, since ё would not survive the first reading and value() would
    // throw.
    const std::string body = ApplyDamage(twice, kPlain).value();
    // Names differ in length, so the line end of the base64 body is trimmed off here instead of
    // cutting at a fixed count.
    const auto from = [](const std::string& bytes) {
        std::string word = B64(bytes);
        word.erase(word.find_last_not_of('\n') + 1);
        return "From: =?koi8-r?B?" + word + "?= <a@example.org>\n";
    };
    const struct {
        std::u32string Name;
        bool Damaged;
    } cases[] = {{U"Лена", true}, {U"Миша", true}, {U"Иван", false}, {U"Ян", false}};
    for (const auto& c : cases) {
        // The damaged and the clean names share one expected result: the name in plain koi8-r.
        const std::string name = c.Damaged ? ApplyDamage(twice, c.Name).value() : In(kKoi, c.Name);
        const std::string head = from(name) + "Content-Type: text/plain; charset=koi8-r\n\n";
        const TResult result = Repair(head + body);
        // The body is damaged in every case, so the answer is Repair even where the name itself is
        // clean.
        ASSERT_EQ(result.Answer, TRepairAnswer::Repair) << result.Why;
        EXPECT_EQ(result.Out.substr(0, result.Out.find('\n') + 1), from(In(kKoi, c.Name)))
            << result.Why;
    }
}

// A display name in words cut inside a word is written whole when the message is written anyway
// (Python's reader shows a blank at every cut), and left as it came when nothing else changes.
TEST(MessageRepair, ANameCutInsideAWordIsWrittenWholeWithTheRepair) {
    // The 11 bytes are cut after 6, between "Иван П" and "етров". Both halves take 8 base64
    // digits, and the whole name takes 16.
    const std::string name = In(kKoi, U"Иван Петров");
    const std::string cut = "From: =?koi8-r?B?" + B64(name.substr(0, 6)).substr(0, 8) +
                            "?=\n =?koi8-r?B?" + B64(name.substr(6)).substr(0, 8) +
                            "?= <ivan@example.org>\n";
    const std::string whole =
        "From: =?koi8-r?B?" + B64(name).substr(0, 16) + "?= <ivan@example.org>\n";
    const std::string clean =
        cut + "Content-Type: text/plain; charset=koi8-r\n\n" + In(kKoi, kText);
    // All labels are right here, and the cut alone is no reason to write the message.
    EXPECT_EQ(Repair(clean).Answer, TRepairAnswer::Nothing);
    // The same name above koi8-r bytes labelled windows-1251: the body forces a repair, and the
    // name is joined along with it.
    const TResult repaired =
        Repair(cut + "Content-Type: text/plain; charset=windows-1251\n\n" + In(kKoi, kText));
    ASSERT_EQ(repaired.Answer, TRepairAnswer::Repair) << repaired.Why;
    EXPECT_EQ(repaired.Out,
              whole +
                  "Content-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: 8bit\n\n" +
                  In(kKoi, kText));
}

// Ten copies of 20 characters make exactly 200, far more than one encoded word can hold, so the
// subject must be split into several.
TEST(MessageRepair, ALongHeaderIsFoldedAt76WithoutSplittingACharacter) {
    std::u32string long_;
    while (long_.size() < 200)
        long_ += U"Длинная тема письма ";
    const std::string message = "Subject: " + In(kKoi, long_) +
                                "\nContent-Type: text/plain; charset=koi8-r\n\n" + In(kKoi, kText);
    const TResult result = Repair(message, kUtf8);
    ASSERT_EQ(result.Answer, TRepairAnswer::Repair) << result.Why;
    const std::string head = result.Out.substr(0, result.Out.find("\nContent-Type:"));
    std::size_t at = 0;
    std::string bytes;
    // Runs once per line. The last line has no line end, so its end is set to the size of the head
    // and the next start lies beyond it, which stops the loop.
    while (at <= head.size()) {
        std::size_t end = head.find('\n', at);
        if (end == std::string::npos)
            end = head.size();
        const std::string line = head.substr(at, end - at);
        // 76 is the most that RFC 2047 allows a line holding an encoded word.
        EXPECT_LE(line.size(), 76u) << line;
        // Each word holds whole UTF-8 characters.
        const std::size_t word = line.find("=?utf-8?B?");
        ASSERT_NE(word, std::string::npos) << line;
        std::string decoded;
        // "=?utf-8?B?" is 10 characters long; the digits run from there to the last "?=" of the
        // line.
        DecodeBase64Body(line.substr(word + 10, line.rfind("?=") - word - 10), decoded);
        // Each word is decoded by itself, so a character split between two words would fail here
        // even if the joined bytes were right.
        EXPECT_TRUE(DecodeText(kUtf8, decoded).has_value()) << line;
        bytes += decoded;
        at = end + 1;
    }
    // The text ends in a blank, which the written subject does not keep.
    EXPECT_EQ(bytes, In(kUtf8, long_.substr(0, long_.size() - 1)));
}

TEST(MessageRepair, AnswersWhatItCannotDo) {
    // A part with no sure reading and no company: nothing written, the part named.
    const TResult unsure = Repair(kHead + "Content-Type: text/html\n\n\xC0\xC1\xC2\xC3 \xE0\xE1\n");
    EXPECT_EQ(unsure.Answer, TRepairAnswer::Unsure);
    // rfind from position 0 asks whether Why begins with this text; what follows it is left open.
    EXPECT_EQ(unsure.Why.rfind("1 text/html: no reading wins clearly", 0), 0u) << unsure.Why;
    // A character the target lacks: the part, line and character named.
    const TResult lacks = Repair(kHead + "Content-Type: text/plain; charset=utf-8\n\n" +
                                     In(kUtf8, U"Первая строка.\nВторая — с тире.\n"),
                                 kKoi);
    // The place is counted in characters, not bytes: the dash is the 8th character of "Вторая — с
    // тире.", though it starts at byte 14 in UTF-8.
    EXPECT_EQ(lacks.Error, "1 text/plain, line 2, character 8: \"—\" (U+2014) cannot be written "
                           "in koi8-r; nothing written");
    // Signed mail and inline PGP pass untouched.
    const std::string damaged = Damaged(kKoi, {kWin, kUtf8}, kText);
    // The damage is one that the judge can undo in a bare text, so it is the signature that holds
    // the repair back: changing even one signed byte would make it invalid.
    const std::string kUntouched[] = {
        "Content-Type: multipart/signed; boundary=s; protocol=\"application/pgp-signature\"\n\n"
        "--s\nContent-Type: text/plain; charset=utf-8\n\n" +
            damaged + "\n--s\nContent-Type: application/pgp-signature\n\nsig\n--s--\n",
        kHead +
            "Content-Type: text/plain; charset=utf-8\n\n-----BEGIN PGP SIGNED MESSAGE-----\n"
            "Hash: SHA256\n\n" +
            damaged + "-----BEGIN PGP SIGNATURE-----\n",
    };
    for (const std::string& message : kUntouched) {
        const TResult result = Repair(message);
        EXPECT_EQ(result.Answer, TRepairAnswer::Nothing) << result.Why;
        EXPECT_EQ(result.Out, message);
    }
}

} // namespace
} // namespace vorn
