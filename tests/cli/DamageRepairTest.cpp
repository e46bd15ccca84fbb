// vorn analyze and repair on damaged text: the chain named, undone on messages as on plain text,
// texts that pass unchanged, and a target charset that lacks a character.
#include <gtest/gtest.h>

#include <string>

#include "VornRun.h"
#include "analysis/Damage.h"
#include "tests/support/DamageChains.h"

namespace vorn::test {
namespace {

using namespace std::string_literals;

// Both sentences hold only letters, commas, full stops and line feeds that every Cyrillic charset
// used below can hold, ё included. Keep it so when changing the text: a dash or a № would make
// some of the encodings fail.
const std::u32string kText = U"Вечером к нам зашёл сосед и рассказал, что на реке уже тронулся "
                             U"лёд.\nМы долго спорили, стоит ли ехать на дачу в субботу.\n";

// The result of EncodeText is dereferenced unchecked, so the caller must pass a text that the
// charset can hold in full.
std::string In(TCharsetId charset, std::u32string_view text) {
    return *EncodeText(charset, text);
}

// In the chains below each pair is a misreading and the rewriting after it: Chain(kKoi, {{kWin,
// kUtf8}}) is text in koi8-r, read as windows-1251 and written as utf-8. More pairs are applied
// from left to right, and no pairs at all mean undamaged text.
constexpr TCharsetId kUtf8 = TCharsetId::UTF8;
constexpr TCharsetId kWin = TCharsetId::Windows1251;
constexpr TCharsetId kKoi = TCharsetId::KOI8R;
// This is Windows-1252, not iso-8859-1: the two differ in 0x80 to 0x9F, so the damage they cause
// differs too.
constexpr TCharsetId kLatin = TCharsetId::Windows1252;

TEST(DamageRepair, AnalyzeNamesTheChainAndKeepsTheFourStates) {
    // For the first letter, В is 0xF7 in koi8-r, windows-1251 reads that byte as ч, and utf-8
    // writes ч as 0xD1 0x87.
    const std::string damaged =
        ApplyDamage(Chain(kKoi, {{kWin, kUtf8}}), kText).value(); // koi8-r shown as Windows-1251
    const TVornRun run = RunVorn({"analyze", "--json"}, damaged);
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Text without headers is reported as one part, place 1, with a null label, and its judgement
    // repeats that of the whole. The pattern runs to the closing brackets, so a second part would
    // fail it.
    EXPECT_NE(run.Out.find("\"verdict\":4,\"label\":null,\"charset\":\"koi8-r\",\"damage\":"
                           "[\"koi8-r\",\"windows-1251\",\"utf-8\"],\"confidence\":1.00,\"parts\":"
                           "[{\"place\":\"1\",\"type\":\"text/plain\",\"label\":null,\"charset\":"
                           "\"koi8-r\",\"damage\":[\"koi8-r\",\"windows-1251\",\"utf-8\"],"
                           "\"confidence\":1.00}]}"),
              std::string::npos)
        << run.Out;
    const TVornRun text = RunVorn({"analyze"}, damaged);
    EXPECT_NE(text.Out.find("  charset: koi8-r, read as windows-1251 and written as utf-8 "
                            "(confidence 1.00)\n"),
              std::string::npos)
        << text.Out;
}

TEST(DamageRepair, UndoesTheChainIntoTheLastWritingOrTheCharsetAsked) {
    struct TCase {
        TDamageChain Chain;
        std::vector<std::string> Args;
        TCharsetId Written;
        // No case sets this member, so each one refers to kText itself instead of holding a copy.
        const std::u32string& Text = kText;
    };
    // Without --to the text is expected in the charset the chain last wrote: utf-8 for the first
    // two cases, koi8-r for the fourth. With --to the target decides. KOI8-R in capitals checks
    // that the case of a charset name does not matter, and the last case has no damage, so repair
    // only converts.
    const TCase kCases[] = {
        {Chain(kUtf8, {{kWin, kUtf8}}), {}, kUtf8},
        {Chain(kWin, {{kLatin, kUtf8}}), {}, kUtf8},
        {Chain(kWin, {{kLatin, kUtf8}}), {"--to", "windows-1251"}, kWin},
        {Chain(kKoi, {{kWin, kKoi}}), {}, kKoi},
        {Chain(TCharsetId::CP866, {{kWin, kUtf8}}), {"--to", "cp866"}, TCharsetId::CP866},
        {Chain(kUtf8, {{kWin, kUtf8}, {kLatin, kUtf8}}), {"--to", "KOI8-R"}, kKoi},
        {Chain(kKoi, {}), {"--to", "x-mac-cyrillic"}, TCharsetId::MacCyrillic},
    };
    for (const TCase& c : kCases) {
        std::vector<std::string> args = {"repair"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const std::string damaged = ApplyDamage(c.Chain, c.Text).value();
        const TVornRun run = RunVorn(args, damaged);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, In(c.Written, c.Text)) << run.Err;
        // The charset is told on standard error, apart from the text on standard output. The name
        // looked for comes from CharsetName, not from the argument as typed.
        EXPECT_NE(run.Err.find("written in " + std::string(CharsetName(c.Written))),
                  std::string::npos)
            << run.Err;
    }
}

// Mail put through the wrong one of the translators by vorn convert, once or twice: the letters
// come back, and so does every sign the two charsets do not share, byte for byte.
TEST(DamageRepair, UndoesTheTranslatorsOnAMessage) {
    struct TCase {
        TCharsetId Charset; // of the text, and the label
        std::u32string Text;
        int Times;
        std::string Damage;
    };
    // The closing "; " pins the end of the chain: if repair reported a second pass, ", then read
    // as" would stand there instead and the search would fail.
    const std::string kOnce1251 = "windows-1251, read as koi8-r and written as windows-1251; ";
    const std::string kOnceKoi = "koi8-r, read as windows-1251 and written as koi8-r; ";
    // The quotation marks and long dashes of the windows-1251 cases are the hard part. The byte
    // 0xAB is « there but ╚ in koi8-r, a sign for which windows-1251 has no byte.
    const TCase kCases[] = {
        {kWin,
         U"Он сказал: «Приеду в пятницу» — и уехал. Жду тебя на даче, не опаздывай, "
         U"пожалуйста.\n",
         1, kOnce1251},
        {kKoi, U"Высылаю счёт за октябрь, всё как договаривались. Ещё раз спасибо, жду ответа!\n",
         2,
         "koi8-r, read as windows-1251 and written as koi8-r, then read as windows-1251 and "
         "written as koi8-r; "},
        {kKoi, U"Высылаю счёт за октябрь, всё как договаривались. Ещё раз спасибо, жду ответа!\n",
         1, kOnceKoi},
        {kWin,
         U"Здравствуйте, Ольга Петровна!\nВысылаю счёт за поставку бумаги за октябрь — 12 450 "
         U"руб. Оплатить нужно до пятницы.\nЕсли что-то неясно, звоните.\nС уважением, Сергей\n",
         1, kOnce1251},
        {kKoi,
         U"Привет, Дима! Как дела? Мы вчера ездили на рыбалку, поймали щуку, вот такую! "
         U"Приезжай в субботу, будет уха.\nСерёга\n",
         1, kOnceKoi},
    };
    for (const TCase& c : kCases) {
        const std::string name(CharsetName(c.Charset));
        // The body is in the charset called name, and convert is told that it is in the other one.
        // In the first case О is 0xCE in windows-1251, koi8-r reads that as н, and н is written
        // back as 0xED.
        const std::string other = c.Charset == kWin ? "koi8-r" : "windows-1251";
        std::string body = In(c.Charset, c.Text);
        // Each pass takes the output of the one before, so two passes give the chain with "then"
        // in it.
        for (int i = 0; i < c.Times; ++i) {
            const TVornRun convert = RunVorn({"convert", "--from", other, "--to", name}, body);
            ASSERT_EQ(convert.Status, 0) << convert.Err;
            body = convert.Out;
        }
        // The label names the charset of the last writing, which is also where repair puts the
        // text, so the Content-Type line must come back unchanged and only the transfer encoding
        // is added.
        const std::string head = "Subject: hello\nContent-Type: text/plain; charset=" + name + "\n";
        const TVornRun run = RunVorn({"repair"}, head + "\n" + body);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_TRUE(run.Out == head + "Content-Transfer-Encoding: 8bit\n\n" + In(c.Charset, c.Text))
            << run.Err;
        // In a message the report puts the part's place and type before the chain; for plain text
        // the chain follows directly.
        EXPECT_NE(run.Err.find("undid the damage: 1 text/plain: " + c.Damage), std::string::npos)
            << run.Err;
    }
}

TEST(DamageRepair, LeavesTextsAloneThatNeedNothing) {
    // The texts are undamaged Cyrillic in each charset, plain ASCII, Russian mixed with English,
    // and binary data. The s suffix on the last one keeps its NUL bytes; as a plain literal it
    // would end at the first of them.
    const std::string kLeft[] = {
        In(kUtf8, kText),
        In(kWin, kText),
        In(kKoi, kText),
        In(TCharsetId::CP866, kText),
        In(TCharsetId::ISO88595, kText),
        In(TCharsetId::MacCyrillic, kText),
        "Plain English text, nothing to see.\n",
        In(kUtf8, U"Счёт №12 за март: total 1 200 EUR, see the attached invoice.\n"),
        "int main() { return printf(\"%d\\n\", 42); }\n",
        "0123456789 3.1415926 2.7182818\n",
        "\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR\x00\x00\x01\x00\x01\x03\x00\x00\x00\xF0\x8C"s,
    };
    for (const std::string& text : kLeft) {
        const TVornRun run = RunVorn({"repair"}, text);
        // Either status is accepted for any of the texts; what matters is that the bytes are the
        // same and that no repair is reported.
        EXPECT_TRUE(run.Status == 0 || run.Status == 3) << run.Err;
        EXPECT_TRUE(run.Out == text) << run.Err;
        EXPECT_EQ(run.Err.find("undid"), std::string::npos) << run.Err;
    }
}

// Raw damaged UTF-8 in a header stays raw UTF-8 when written in UTF-8; in another charset it
// becomes encoded words. A body with 8-bit bytes and no transfer encoding is said to be 8bit.
TEST(DamageRepair, OnAMessageChangesOnlyTheBodyAndTheEightBitHeaderValues) {
    const TDamageChain chain = Chain(kKoi, {{kWin, kUtf8}});
    const std::u32string subject = U"Тема: поездка на дачу";
    // A mailbox "From " line, a folded Received and a header name in capitals must all come back
    // byte for byte.
    const std::string head = "From sender@example.org Mon Dec 22 10:00:00 2025\n"
                             "Received: from mx.example.org (mx [192.0.2.1])\n"
                             "\tby example.net; Mon, 22 Dec 2025 10:00:00 +0000\n"
                             "SUBJECT: ";
    const std::string rest = "\nX-Mailer: Some Mailer 1.0\n"
                             "Content-Type: text/plain;\n charset=\"utf-8\"; format=flowed\n"
                             "\n";
    // In utf-8 the label already fits, so the fold and the quotes around the charset stay, and the
    // new header goes after the last one.
    const std::string written = "\nX-Mailer: Some Mailer 1.0\n"
                                "Content-Type: text/plain;\n charset=\"utf-8\"; format=flowed\n"
                                "Content-Transfer-Encoding: 8bit\n"
                                "\n";
    const std::string message =
        head + ApplyDamage(chain, subject).value() + rest + ApplyDamage(chain, kText).value();
    const TVornRun run = RunVorn({"repair"}, message);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(run.Out == head + In(kUtf8, subject) + written + In(kUtf8, kText)) << run.Out;
    // For koi8-r only the charset value is replaced, losing its quotes; the fold before it and
    // format=flowed after it stay.
    const std::string koiRest = "\nX-Mailer: Some Mailer 1.0\n"
                                "Content-Type: text/plain;\n charset=koi8-r; format=flowed\n"
                                "Content-Transfer-Encoding: 8bit\n"
                                "\n";
    const TVornRun koi = RunVorn({"repair", "--to", "koi8-r"}, message);
    ASSERT_EQ(koi.Status, 0) << koi.Err;
    EXPECT_TRUE(koi.Out ==
                head + "=?koi8-r?B?9MXNwTog0M/F2sTLwSDOwSDEwd7V?=" + koiRest + In(kKoi, kText))
        << koi.Out;
    // A message with CR LF and no charset parameter gets one.
    const std::string crlf = "Subject: hello\r\nContent-Type: text/plain\r\n\r\n" +
                             ApplyDamage(Chain(kWin, {{kKoi, kUtf8}}), kText).value();
    const TVornRun added = RunVorn({"repair"}, crlf);
    // The added header line takes the CR LF of the header block, while the body keeps its own bare
    // line feeds.
    EXPECT_TRUE(added.Out == "Subject: hello\r\nContent-Type: text/plain; charset=utf-8\r\n"
                             "Content-Transfer-Encoding: 8bit\r\n\r\n" +
                                 In(kUtf8, kText))
        << added.Out;
}

// Each text part of a message named by its place, with its label and what was found; a signed
// part named as left alone.
TEST(DamageRepair, AnalyzeGivesEveryTextPartOfAMessage) {
    // Places count the parts at each level: the alternative part is 1, holding 1.1 and 1.2, and
    // the signed part is 2, holding 2.1. Part 1.1 is labelled koi8-r but written in windows-1251:
    // a wrong label, not damage.
    const std::string message =
        "Subject: s\nContent-Type: multipart/mixed; boundary=o\n\n--o\nContent-Type: "
        "multipart/alternative; boundary=i\n\n--i\nContent-Type: text/plain; charset=koi8-r\n\n" +
        In(kWin, kText) + "\n--i\nContent-Type: text/html\nContent-Transfer-Encoding: base64\n\n" +
        "PHA+cDwvcD4=\n--i--\n--o\nContent-Type: multipart/signed; "
        "boundary=s\n\n--s\nContent-Type: text/plain; charset=utf-8\n\nsigned\n--s--\n--o--\n";
    const TVornRun json = RunVorn({"analyze", "--json"}, message);
    ASSERT_EQ(json.Status, 0) << json.Err;
    EXPECT_NE(
        json.Out.find(",\"parts\":[{\"place\":\"1.1\",\"type\":\"text/plain\",\"label\":\"koi8-r\","
                      "\"charset\":\"windows-1251\",\"damage\":[],\"confidence\":"),
        std::string::npos)
        << json.Out;
    EXPECT_NE(json.Out.find("{\"place\":\"1.2\",\"type\":\"text/html\",\"label\":null,"
                            "\"charset\":\"us-ascii\",\"damage\":[],\"confidence\":1.00}"),
              std::string::npos)
        << json.Out;
    // Changing a signed part would break its signature, so no charset is judged for it: null,
    // confidence 0.00 and the reason under "left". The closing brackets make it the last part
    // listed.
    EXPECT_NE(json.Out.find("{\"place\":\"2.1\",\"type\":\"text/plain\",\"label\":\"utf-8\","
                            "\"charset\":null,\"damage\":[],\"confidence\":0.00,\"left\":"
                            "\"signed: left as it is\"}]}\n"),
              std::string::npos)
        << json.Out;
    const TVornRun text = RunVorn({"analyze"}, message);
    EXPECT_NE(text.Out.find("  1.1 text/plain (charset koi8-r): windows-1251, undamaged"),
              std::string::npos)
        << text.Out;
    EXPECT_NE(text.Out.find("  2.1 text/plain (charset utf-8): signed: left as it is\n"),
              std::string::npos)
        << text.Out;
}

TEST(DamageRepair, ACharacterTheTargetLacksIsAnErrorAndWritesNothing) {
    TScratchDir dir;
    const std::string text = In(kUtf8, U"Первая строка.\nВторая — с тире.\n");
    const std::string path = dir.Write("dash.txt", text);
    const TVornRun run = RunVorn({"repair", "--to", "koi8-r", path});
    EXPECT_EQ(run.Status, 1);
    // The first line could be written in koi8-r, yet not even that may reach the output.
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "vorn: " + path +
                           ": line 2, character 8: \"—\" (U+2014) cannot be written in koi8-r; "
                           "nothing written\n");
    // In place the failure must leave the file as it was, with no temporary file beside it.
    const TVornRun inPlace = RunVorn({"repair", "-i", "--to", "koi8-r", path});
    EXPECT_EQ(inPlace.Status, 1);
    EXPECT_EQ(ReadFile(path), text);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"dash.txt"});
}

TEST(DamageRepair, ALongTextIsJudgedByItsStartAndRepairedWhole) {
    // Blocks of the repair split sequences of the damage; the judgement reads the prefix only.
    const TDamageChain chain = Chain(kUtf8, {{kWin, kUtf8}, {kLatin, kUtf8}});
    std::u32string whole;
    // This gives at least 786432 characters. Each Cyrillic letter, two bytes in utf-8, takes at
    // least four after the first pass and eight after the second. The damaged text has to be
    // longer than kJudgedPrefix, or the index below leaves the string.
    while (whole.size() < (std::size_t{3} << 20) / 4)
        whole += kText;
    std::string damaged = ApplyDamage(chain, whole).value();
    // Spaces before it make the prefix end in an ASCII character, which ends a character at
    // every level of the chain: the prefix alone is a whole damaged text too.
    std::size_t boundary = kJudgedPrefix;
    // Steps back until the byte before the boundary is ASCII; the spaces and line feeds of kText
    // bound the walk.
    while (static_cast<unsigned char>(damaged[boundary - 1]) >= 0x80)
        --boundary;
    // If the boundary moved back by 5, five spaces in front push that ASCII byte to the last place
    // of the prefix.
    damaged.insert(0, kJudgedPrefix - boundary, ' ');
    // A space is one byte and the same character in every charset of the chain, so the same number
    // added here keeps this text the exact source of the damaged one.
    whole.insert(0, kJudgedPrefix - boundary, U' ');
    TScratchDir dir;
    const std::string wholePath = dir.Write("whole.txt", damaged);
    const std::string prefixPath = dir.Write("prefix.txt", damaged.substr(0, kJudgedPrefix));
    const TVornRun analyzed = RunVorn({"analyze", "--json", wholePath, prefixPath});
    const std::size_t split = analyzed.Out.find('\n');
    // Compares from the first "charset", the one for the whole file, to the end of the line, so
    // damage, confidence and parts count, but what stands before it does not.
    const auto judgement = [](const std::string& line) {
        const std::string from = line.substr(line.find("\"charset\""));
        return from.substr(0, from.find('\n'));
    };
    EXPECT_EQ(judgement(analyzed.Out.substr(0, split)), judgement(analyzed.Out.substr(split + 1)));
    const TVornRun run = RunVorn({"repair", wholePath});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // The whole text must come back, including what lies past the prefix that was judged.
    EXPECT_TRUE(run.Out == In(kUtf8, whole));
}

} // namespace
} // namespace vorn::test
