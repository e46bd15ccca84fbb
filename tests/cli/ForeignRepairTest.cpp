// vorn repair and analyze on mail that is not Russian: other languages come back byte for byte
// as clean text, Cyrillic of other languages is never turned into another reading, and --to
// converts only what the text alone says the charset of.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "VornRun.h"
#include "analysis/Damage.h"
#include "codec/Base64.h"
#include "codec/Charsets.h"
#include "tests/support/DamageChains.h"
#include "tests/support/ForeignTexts.h"

namespace vorn::test {
namespace {

// A Q encoded word under label with every byte of bytes escaped, as some clients write names.
std::string EscapedQWord(std::string_view label, std::string_view bytes) {
    // Upper-case digits, two for each byte after its "=", indexed by the high and then the low
    // four bits.
    static const char kHex[] = "0123456789ABCDEF";
    std::string word = "=?" + std::string(label) + "?Q?";
    for (const char c : bytes) {
        // The cast comes before the shift because char may be signed: a byte such as 0xE9 would be
        // negative and index before the table. As unsigned it gives 14 and 9, so "=E9".
        const auto b = static_cast<unsigned char>(c);
        word += std::string("=") + kHex[b >> 4] + kHex[b & 15];
    }
    return word + "?=";
}

// The bytes of a table text in its own charset, with no line end added. The text must be writable
// in that charset, since the result is taken here without a check.
std::string Bytes(const TForeignText& t) {
    return EncodeIn(t.Charset, t.Text).value();
}

TEST(ForeignRepair, TextsInOtherLanguagesAreGivenBackAsClean) {
    for (const TForeignText& t : ForeignTexts()) {
        // The line end is part of the expected output as well, so a repair that dropped it or
        // added another would fail the comparison of bytes.
        const std::string in = Bytes(t) + "\n";
        const TVornRun run = RunVorn({"repair"}, in);
        // Without --to, a single-byte text whose charset stays open is no failure: it goes out as
        // it came, with status 0. The same kind of text with --to utf-8 ends with status 3, as the
        // LatinToUtf8 case below shows.
        EXPECT_EQ(run.Status, 0) << t.Name << ": " << run.Err;
        EXPECT_EQ(run.Out, in) << t.Name;
        EXPECT_NE(run.Err.find("not Cyrillic: " + std::string(t.Script) + " letters"),
                  std::string::npos)
            << t.Name << ": " << run.Err;
        EXPECT_NE(run.Err.find("nothing to repair"), std::string::npos) << t.Name;

        // The same input goes through analyze. The fragment stops at " letters in ", so the script
        // is pinned while the charset named after it is left open.
        const TVornRun analyze = RunVorn({"analyze"}, in);
        EXPECT_NE(
            analyze.Out.find("  charset: not Cyrillic: " + std::string(t.Script) + " letters in "),
            std::string::npos)
            << t.Name << ": " << analyze.Out;
    }
}

// Lines of mail as people write them (greetings, subjects, replies, prices, signatures), each in
// every charset its language is mailed in: repair gives each back byte for byte, exit 0.
struct TMailLine {
    // The word the report must hold between "not Cyrillic: " and " letters".
    const char* Script;
    // Names as EncodeIn takes them. Each must be able to write the whole of Text, or the test
    // stops at its ASSERT_TRUE.
    std::vector<const char*> Charsets;
    std::u32string Text;
};

// Built at the first call and kept until the program ends, so the reference stays valid for the
// callers.
const std::vector<TMailLine>& MailLines() {
    // iso-8859-15 stands here rather than iso-8859-1 because several of the lines hold a euro
    // sign, which iso-8859-1 lacks.
    static const std::vector<const char*> latin1 = {"windows-1252", "iso-8859-15", "utf-8"};
    // Neither the euro sign nor other letters outside Central European Latin may appear in a line
    // under this list: iso-8859-2 has no euro sign, so the Polish price is given in zł.
    static const std::vector<const char*> latin2 = {"iso-8859-2", "windows-1250", "utf-8"};
    static const std::vector<TMailLine> lines = {
        {"Latin", latin1, U"Le café était très agréable, merci beaucoup à vous."},
        {"Latin", latin1, U"Objet : Réunion de jeudi prochain"},
        {"Latin", latin1, U"Le prix total s'élève à 1 250 € hors taxes, frais de port compris."},
        {"Latin", latin1,
         U"Sehr geehrte Damen und Herren, wir möchten Ihnen mitteilen, dass die Prüfung "
         U"erfolgreich war."},
        {"Latin", latin1, U"Grüße aus München, schöne Tage!"},
        {"Latin", latin1, U"Die Rechnung über 1.249,00 € liegt als PDF im Anhang."},
        {"Latin", latin1, U"¿Podría confirmarme la fecha de entrega, por favor?"},
        {"Latin", latin1, U"La riunione è rinviata a venerdì prossimo alle 10."},
        {"Latin", latin1, U"Purtroppo non potrò partecipare, sarò già in viaggio."},
        {"Latin", latin1, U"Perché non mi hai chiamato ieri sera?"},
        {"Latin", latin1, U"Sì, va benissimo così. A presto!"},
        {"Latin", latin1, U"La città è bellissima e si mangia benissimo."},
        {"Latin", latin1, U"Il treno per Firenze partirà con un ritardo di venti minuti."},
        {"Latin", latin1, U"Il pacco è arrivato ma la scatola era un po' rovinata."},
        {"Latin", latin1, U"Ciao Andrea, com'è andata la settimana?"},
        {"Latin", latin1, U"Le adjunto la factura por un importe de 320,50 €."},
        {"Latin", latin1, U"Calle de Alcalá, 45, 28014 Madrid"},
        {"Latin", latin1,
         U"Vous trouverez ci-joint la facture n° 2024-118 d'un montant de 249,90 €."},
        {"Latin", latin1, U"Segue em anexo a nota fiscal no valor de 1.350,00 €."},
        {"Latin", latin1, U"Hoi Sanne, hoe was de reis naar België?"},
        {"Latin", latin1, U"In de bijlage vindt u de factuur van € 215,- inclusief btw."},
        {"Latin", latin1, U"Não vou poder ir amanhã, estou com gripe."},
        {"Latin", latin1, U"Assunto: Orçamento para a obra da cozinha"},
        {"Latin", latin1, U"Wij zijn een coöperatie van zelfstandige ondernemers."},
        {"Latin", latin1, U"Gefeliciteerd met je verjaardag, Geneviève!"},
        {"Latin", latin1, U"Vi ses på söndag vid järnvägsstationen klockan tre."},
        {"Latin", latin1, U"Ämne: Möte på fredag"},
        {"Latin", latin1,
         U"Ciao Lucia,\nLa riunione è rinviata a venerdì prossimo alle 10.\nPurtroppo non potrò "
         U"partecipare, sarò già in viaggio.\nCordiali saluti,\nNiccolò"},
        {"Latin", latin2, U"W załączniku przesyłam fakturę na kwotę 1 250,00 zł."},
        {"Latin", latin2, U"Temat: Spotkanie w przyszły czwartek"},
        {"Latin", latin2, U"Předmět: Schůzka příští týden"},
        {"Latin", latin2, U"Bohužel zítra nemohu přijít, jsem nemocný."},
        {"Latin", latin2, U"Köszönöm a gyors válaszát."},
        {"Latin", latin2, U"Tárgy: Jövő heti értekezlet"},
        {"Latin", {"windows-1254", "utf-8"}, U"Hızlı cevabınız için çok teşekkür ederim."},
        {"Latin", {"windows-1254", "utf-8"}, U"Doğum günün kutlu olsun, canım kardeşim!"},
        {"Greek",
         {"iso-8859-7", "windows-1253", "utf-8"},
         U"Σας ευχαριστώ για τη γρήγορη απάντηση."},
        {"Greek", {"iso-8859-7", "windows-1253", "utf-8"}, U"Με εκτίμηση,"},
        {"Hebrew", {"iso-8859-8", "windows-1255", "utf-8"}, U"תודה רבה על התשובה המהירה."},
        {"Hebrew", {"iso-8859-8", "windows-1255", "utf-8"}, U"בברכה,"},
    };
    return lines;
}

// Runs repair once for each pair of line and charset, so a line under latin1 is judged three
// times, from three sets of bytes that must lead to the same script.
TEST(ForeignRepair, LinesOfMailInOtherLanguagesAreClean) {
    for (const TMailLine& line : MailLines())
        for (const char* charset : line.Charsets) {
            const auto bytes = EncodeIn(charset, line.Text);
            // Must come before the value is used below. A letter missing from the charset means
            // the table is wrong, and ASSERT ends the whole test there instead of going on to the
            // next line.
            ASSERT_TRUE(bytes) << charset;
            const std::string in = *bytes + "\n";
            const TVornRun run = RunVorn({"repair"}, in);
            // The input is printed with the charset because the same line is run under several of
            // them, and the bytes tell which reading went astray.
            EXPECT_EQ(run.Status, 0) << charset << ": " << in << run.Err;
            EXPECT_EQ(run.Out, in) << charset;
            EXPECT_NE(run.Err.find("not Cyrillic: " + std::string(line.Script) + " letters"),
                      std::string::npos)
                << charset << ": " << in << run.Err;
        }
}

// The same kinds of lines in Russian, clean and through the common wrong readings, are still
// given back as they were written.
TEST(ForeignRepair, LinesOfRussianMailAreStillRepaired) {
    // Plain Cyrillic, digits and ASCII marks, so that the lines can be written in windows-1251 and
    // koi8-r as well as in UTF-8.
    const std::u32string lines[] = {
        U"Спасибо за быстрый ответ, завтра позвоню.",
        U"Совещание перенесли на среду, 15 мая, в десять утра.",
        U"Во вложении счет на сумму 12 500 руб., оплатите до пятницы.",
    };
    // The first three chains have no wrong reading and stand for clean text; the other four add
    // one pair, the charset read as and the charset then written in. With KOI8R and {Windows1251,
    // KOI8R}, П is F0 in koi8-r, windows-1251 reads that byte as р, and koi8-r writes р as D2.
    const TDamageChain chains[] = {
        Chain(TCharsetId::UTF8),
        Chain(TCharsetId::Windows1251),
        Chain(TCharsetId::KOI8R),
        Chain(TCharsetId::UTF8, {{TCharsetId::Windows1252, TCharsetId::UTF8}}),
        Chain(TCharsetId::Windows1251, {{TCharsetId::Windows1252, TCharsetId::UTF8}}),
        Chain(TCharsetId::KOI8R, {{TCharsetId::Windows1251, TCharsetId::KOI8R}}),
        Chain(TCharsetId::UTF8, {{TCharsetId::Windows1251, TCharsetId::UTF8}}),
    };
    // Three lines through seven chains make 21 runs.
    for (const std::u32string& line : lines)
        for (const TDamageChain& chain : chains) {
            // The line end is added before the damage, so it passes through the chain with the
            // letters and is also part of the expected text.
            const std::u32string text = line + U"\n";
            const std::string damaged = ApplyDamage(chain, text).value();
            const TVornRun run = RunVorn({"repair"}, damaged);
            EXPECT_EQ(run.Status, 0) << damaged << run.Err;
            // The text is expected in the charset the chain wrote last, not the one it began in:
            // without --to, repair undoes the wrong reading but keeps the charset the input
            // arrived in.
            EXPECT_EQ(run.Out, EncodeText(chain.LastWritten(), text).value()) << damaged;
        }
}

TEST(ForeignRepair, CyrillicOfOtherLanguagesIsNeverChanged) {
    for (const TForeignText& t : OtherCyrillicTexts()) {
        const std::string in = Bytes(t) + "\n";
        const TVornRun run = RunVorn({"repair"}, in);
        // Both outcomes are allowed, a text judged right (0) and one left undecided (3), because
        // the rule under test is the next line: the bytes are the same in either case.
        EXPECT_TRUE(run.Status == 0 || run.Status == 3) << t.Name << ": " << run.Err;
        EXPECT_EQ(run.Out, in) << t.Name << ": " << run.Err;
    }
}

// "Привіт! Як справи? Я їду до Києва, там є гарні парки й ґанки." in KOI8-U.
const std::string kUkrainianKoi8U =
    "\xF0\xD2\xC9\xD7\xA6\xD4! \xF1\xCB \xD3\xD0\xD2\xC1\xD7\xC9? \xF1 \xA7\xC4\xD5 \xC4\xCF "
    "\xEB\xC9\xA4\xD7\xC1, \xD4\xC1\xCD \xA4 \xC7\xC1\xD2\xCE\xA6 \xD0\xC1\xD2\xCB\xC9 \xCA "
    "\xAD\xC1\xCE\xCB\xC9.";

TEST(ForeignRepair, ATargetCharsetConvertsOnlyWhatTheTextTellsTheCharsetOf) {
    // Looks up a table text by name and returns a copy, so the result does not depend on how long
    // the table lives. An unknown name is recorded as a failure and the first entry stands in,
    // which lets the test run on; the table must therefore not be empty.
    const auto find = [](const std::vector<TForeignText>& texts, std::string_view name) {
        for (const TForeignText& t : texts)
            if (name == t.Name)
                return t;
        ADD_FAILURE() << name;
        return texts.front();
    };
    const TForeignText french = find(ForeignTexts(), "FrenchWindows1252");
    const TForeignText hebrew = find(ForeignTexts(), "HebrewWindows1255");
    const TForeignText greek = find(ForeignTexts(), "GreekUtf8");
    const TForeignText chinese = find(ForeignTexts(), "ChineseUtf8");
    const TForeignText ukrainian = find(OtherCyrillicTexts(), "UkrainianWindows1251");
    // Ends with its own line end, while the table texts in the cases below are passed without one.
    const std::u32string russian = U"Мы долго спорили, стоит ли ехать на дачу в субботу.\n";
    struct TCase {
        const char* Name;
        std::string In;
        // Null runs repair without --to, so that the case shows what happens when no target is
        // asked for.
        const char* To;
        // 0 when the text was converted or needed nothing, 3 when it could not be. Each case with
        // 3 has Out equal to In.
        int Status;
        std::string Out;
        // A piece of the report on the error stream, not the whole of it, so wording around it may
        // change.
        const char* Told;
    };
    // The two ibm855 cases share one input and differ only in the target: with --to utf-8 the text
    // is written anew, without it the same reading leaves the bytes alone. Keep them as a pair,
    // since together they show that recognising a charset does not by itself convert.
    const TCase kCases[] = {
        // A single-byte Latin text could be in any of several charsets: told, not converted.
        {"LatinToUtf8", Bytes(french), "utf-8", 3, Bytes(french),
         "its charset cannot be known from the text alone; left unchanged"},
        // Refused before with exit 1 (a Hebrew letter koi8-r lacks).
        {"HebrewToKoi", Bytes(hebrew), "koi8-r", 3, Bytes(hebrew), "left unchanged"},
        // UTF-8 is known to be UTF-8.
        {"Utf8ToUtf8", Bytes(greek), "utf-8", 0, Bytes(greek), "nothing to repair"},
        {"Utf8ToWindows", Bytes(chinese), "windows-1251", 3, Bytes(chinese),
         "its letters cannot be written in windows-1251; left unchanged"},
        // Cyrillic of another language is read right, so it converts.
        {"UkrainianToUtf8", Bytes(ukrainian), "utf-8", 0, EncodeIn("utf-8", ukrainian.Text).value(),
         "written in utf-8"},
        // KOI8-U, which the model does not read: its Ukrainian letters would become box-drawing
        // signs as koi8-r.
        {"Koi8UToUtf8", kUkrainianKoi8U, "utf-8", 3, kUkrainianKoi8U, "no reading wins clearly"},
        // IBM855 was read as iso-8859-5.
        {"Ibm855ToUtf8", *EncodeText(TCharsetId::IBM855, russian), "utf-8", 0,
         *EncodeText(TCharsetId::UTF8, russian), "reads as ibm855, undamaged; written in utf-8"},
        {"Ibm855Alone", *EncodeText(TCharsetId::IBM855, russian), nullptr, 0,
         *EncodeText(TCharsetId::IBM855, russian), "reads as ibm855, undamaged; nothing to repair"},
    };
    for (const TCase& c : kCases) {
        std::vector<std::string> args = {"repair"};
        // The check is needed because the arguments are std::string, which must not be built from
        // a null pointer.
        if (c.To)
            args.insert(args.end(), {"--to", c.To});
        const TVornRun run = RunVorn(args, c.In);
        EXPECT_EQ(run.Status, c.Status) << c.Name << ": " << run.Err;
        EXPECT_EQ(run.Out, c.Out) << c.Name;
        EXPECT_NE(run.Err.find(c.Told), std::string::npos) << c.Name << ": " << run.Err;
    }
}

// In mail the label tells the charset: a part right as labelled is written in UTF-8 when asked,
// relabelled; where its letters cannot be written, or its charset is not known, the message
// stays as it came and is told, exit 3.
TEST(ForeignRepair, ATargetCharsetConvertsMailInAnotherLanguageByItsLabel) {
    // These two texts must stay within the letters windows-1252 has, since the cases encode them
    // in it as well as, for the French one, in UTF-8.
    const std::u32string french =
        U"Voilà une lettre écrite en français, avec des accents à côté de la fenêtre.";
    const std::u32string german = U"Schöne Grüße aus Köln, wir freuen uns über Ihren Besuch.";
    // Returns the text alone, without the charset of its table entry, because the cases choose the
    // encoding themselves. An unknown name is recorded as a failure and gives an empty text.
    const auto textOf = [](std::string_view name) {
        for (const TForeignText& t : ForeignTexts())
            if (name == t.Name)
                return t.Text;
        ADD_FAILURE() << name;
        return std::u32string();
    };
    // The name tells only where the text is found: below it is written in UTF-8 and in iso-8859-7,
    // so its letters must exist in both.
    const std::u32string greek = textOf("GreekUtf8");
    const std::u32string hungarian = textOf("HungarianIso88592");
    const std::u32string turkish = textOf("TurkishWindows1254");
    // Builds the input and the expected output alike, so the two can differ only in content type,
    // transfer encoding and body. The body must already be in the transfer encoding named; nothing
    // is encoded here. The headers are ASCII, so they give repair no charset to judge.
    const auto message = [](const std::string& type, const std::string& encoding,
                            const std::string& body) {
        return "From: anne@example.org\nSubject: Bonjour\nMIME-Version: 1.0\nContent-Type: " +
               type + "\nContent-Transfer-Encoding: " + encoding + "\n\n" + body + "\n";
    };
    const auto in = [](const char* charset, std::u32string_view text) {
        return EncodeIn(charset, text).value();
    };
    struct TCase {
        const char* Name;
        std::string In;
        const char* To;
        // Each case with status 3 repeats its input as Out, so a half-made change, such as a new
        // label over an old body, fails.
        int Status;
        std::string Out;
        const char* Told;
    };
    // Bytes encoded in windows-1252 under the label iso-8859-1 are still right as labelled: the
    // two charsets differ only from 80 to 9F, and the French letters lie above. In the
    // quoted-printable case five letters grow from three characters to six, so a line of 66
    // becomes 81. It breaks after 75 characters, and the "=" of the soft break is the 76th.
    const TCase kCases[] = {
        // Answered "nothing to repair" with the Latin-1 bytes before.
        {"Latin1ToUtf8",
         message("text/plain; charset=iso-8859-1", "8bit", in("windows-1252", french)), "utf-8", 0,
         message("text/plain; charset=utf-8", "8bit", in("utf-8", french)),
         "1 text/plain: not Cyrillic: Latin letters in windows-1252; written in utf-8"},
        {"Windows1252QuotedPrintable",
         message("text/plain; charset=\"windows-1252\"", "quoted-printable",
                 "Sch=F6ne Gr=FC=DFe aus K=F6ln, wir freuen uns =FCber Ihren Besuch."),
         "utf-8", 0,
         // Lines of quoted-printable stay within 76.
         message("text/plain; charset=utf-8", "quoted-printable",
                 "Sch=C3=B6ne Gr=C3=BC=C3=9Fe aus K=C3=B6ln, wir freuen uns =C3=BCber Ihren B=\n"
                 "esuch."),
         "written in utf-8"},
        // An alias of Latin-1 that the Cyrillic charsets' names do not hold.
        {"Latin1AliasToUtf8",
         message("text/plain; charset=ISO_8859-1", "8bit", in("windows-1252", french)), "utf-8", 0,
         message("text/plain; charset=utf-8", "8bit", in("utf-8", french)),
         "1 text/plain: not Cyrillic: Latin letters in windows-1252; written in utf-8"},
        {"HtmlMetaFollows",
         message("text/html; charset=iso-8859-1", "8bit",
                 "<html><head><meta charset=\"iso-8859-1\"></head><body>" +
                     in("windows-1252", french) + "</body></html>"),
         "utf-8", 0,
         message("text/html; charset=utf-8", "8bit",
                 "<html><head><meta charset=\"utf-8\"></head><body>" + in("utf-8", french) +
                     "</body></html>"),
         "written in utf-8"},
        // Nothing to convert: already in the target.
        {"Utf8ToUtf8", message("text/plain; charset=utf-8", "8bit", in("utf-8", greek)), "utf-8", 0,
         message("text/plain; charset=utf-8", "8bit", in("utf-8", greek)), "nothing to repair"},
        // A Cyrillic target lacks the letters.
        {"Latin1ToKoi",
         message("text/plain; charset=iso-8859-1", "8bit", in("windows-1252", french)), "koi8-r", 3,
         message("text/plain; charset=iso-8859-1", "8bit", in("windows-1252", french)),
         "1 text/plain: not Cyrillic: Latin letters in windows-1252; its letters cannot be "
         "written in koi8-r; left unchanged"},
        {"Utf8ToWindows", message("text/plain; charset=utf-8", "8bit", in("utf-8", greek)),
         "windows-1251", 3, message("text/plain; charset=utf-8", "8bit", in("utf-8", greek)),
         "its letters cannot be written in windows-1251; left unchanged"},
        // No label, or one that says nothing of 8-bit bytes: the charset is not known.
        {"Unlabelled", message("text/plain", "8bit", in("windows-1252", german)), "utf-8", 3,
         message("text/plain", "8bit", in("windows-1252", german)),
         "its charset cannot be known from the text alone; left unchanged"},
        {"UsAscii", message("text/plain; charset=us-ascii", "8bit", in("windows-1252", german)),
         "utf-8", 3, message("text/plain; charset=us-ascii", "8bit", in("windows-1252", german)),
         "its charset cannot be known from the text alone; left unchanged"},
        // The charsets of other languages the judgement reads convert by their label too.
        {"Latin2ToUtf8",
         message("text/plain; charset=iso-8859-2", "8bit", in("iso-8859-2", hungarian)), "utf-8", 0,
         message("text/plain; charset=utf-8", "8bit", in("utf-8", hungarian)),
         "1 text/plain: not Cyrillic: Latin letters in iso-8859-2; written in utf-8"},
        {"GreekToUtf8", message("text/plain; charset=ISO-8859-7", "8bit", in("iso-8859-7", greek)),
         "utf-8", 0, message("text/plain; charset=utf-8", "8bit", in("utf-8", greek)),
         "written in utf-8"},
        {"TurkishLatin5ToUtf8",
         message("text/plain; charset=iso-8859-9", "8bit", in("windows-1254", turkish)), "utf-8", 0,
         message("text/plain; charset=utf-8", "8bit", in("utf-8", turkish)),
         "Latin letters in windows-1254; written in utf-8"},
        {"Latin2ToKoi",
         message("text/plain; charset=iso-8859-2", "8bit", in("iso-8859-2", hungarian)), "koi8-r",
         3, message("text/plain; charset=iso-8859-2", "8bit", in("iso-8859-2", hungarian)),
         "its letters cannot be written in koi8-r; left unchanged"},
        // A charset vorn does not convert from.
        {"Latin4ToUtf8",
         message("text/plain; charset=iso-8859-4", "8bit", in("windows-1252", german)), "utf-8", 3,
         message("text/plain; charset=iso-8859-4", "8bit", in("windows-1252", german)),
         "its label iso-8859-4 cannot be converted; left unchanged"},
    };
    for (const TCase& c : kCases) {
        // The target is passed unchecked, so unlike in the test above no case here may leave To
        // null.
        const TVornRun run = RunVorn({"repair", "--to", c.To}, c.In);
        EXPECT_EQ(run.Status, c.Status) << c.Name << ": " << run.Err;
        // The whole message is compared, so headers, labels inside HTML and the wrapping of
        // quoted-printable lines are all fixed by this one check.
        EXPECT_EQ(run.Out, c.Out) << c.Name << ": " << run.Err;
        EXPECT_NE(run.Err.find(c.Told), std::string::npos) << c.Name << ": " << run.Err;
    }
}

TEST(ForeignRepair, AMessageInAnotherLanguageKeepsItsHeadersAndBody) {
    const std::string body =
        EncodeIn("iso-8859-2", U"Árvíztűrő tükörfúrógép. Köszönöm a levelét, holnap válaszolok.")
            .value();
    // The Subject holds raw 8-bit bytes rather than an encoded word, so the header carries no
    // label of its own and must still come back untouched.
    const std::string subject = EncodeIn("iso-8859-2", U"Üdvözlet Győrből").value();
    // CRLF line ends and no MIME-Version or Content-Transfer-Encoding: the comparison below also
    // shows that repair neither turns the line ends into LF nor adds the headers.
    const std::string message = "From: anna@example.org\r\nSubject: " + subject +
                                "\r\nContent-Type: text/plain; charset=iso-8859-2\r\n\r\n" + body +
                                "\r\n";
    const TVornRun run = RunVorn({"repair"}, message);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, message);
    EXPECT_NE(run.Err.find("nothing to repair"), std::string::npos) << run.Err;
    // analyze names the part's script, in words and in JSON.
    const TVornRun text = RunVorn({"analyze"}, message);
    // The part number and the label as the message gives it come first, then the judgement.
    EXPECT_NE(text.Out.find("  1 text/plain (charset iso-8859-2): not Cyrillic: Latin letters"),
              std::string::npos)
        << text.Out;
    const TVornRun json = RunVorn({"analyze", "--json"}, message);
    // The label and the charset read are separate fields and may differ without damage: the
    // Hungarian letters have the same bytes in iso-8859-2 and windows-1250, so the damage list is
    // empty.
    EXPECT_NE(json.Out.find("\"label\":\"iso-8859-2\",\"charset\":\"windows-1250\",\"script\":"
                            "\"Latin\",\"damage\":[]"),
              std::string::npos)
        << json.Out;
}

// Encoded words in the charset of another language, in a message of that language: a word or
// two of a display name or a Subject read alike in some Cyrillic charset too, but their label
// is right as it stands.
TEST(ForeignRepair, EncodedWordsInAnotherLanguageKeepTheirLabel) {
    for (const TForeignText& t : ForeignTexts()) {
        // The first word with a letter beyond ASCII, and the first three words.
        const std::u32string text = t.Text;
        std::u32string name;
        // Walks the words split at spaces and stops at the first that fits; punctuation stays
        // attached to its word.
        for (std::size_t at = 0; at < text.size() && name.empty();) {
            // After the last space find gives npos, and min turns that into the end of the text,
            // so the last word is looked at too.
            const std::size_t end = std::min(text.find(U' ', at), text.size());
            const std::u32string word = text.substr(at, end - at);
            // A no-break space is beyond ASCII but is no letter, so it does not make a word fit.
            for (const char32_t c : word)
                if (c >= 0x80 && c != U'\u00A0') {
                    name = word;
                    break;
                }
            at = end + 1;
        }
        // Finds the third space. In "Le café était très" the spaces are at 2, 7 and 13, so the
        // subject is the first 13 characters, "Le café était". With fewer than three spaces the
        // result is npos and substr takes the whole text. The loop must stop at npos, because npos
        // + 1 wraps to 0 and the search would begin again.
        std::size_t third = 0;
        for (int n = 0; n < 3 && third != std::u32string::npos; ++n)
            third = text.find(U' ', third + 1);
        const std::u32string subject = text.substr(0, third);
        // Each text needs a word with a letter beyond ASCII; a name in plain ASCII would read
        // alike in these charsets and show nothing.
        ASSERT_FALSE(name.empty()) << t.Name;
        // Writes a piece as an encoded word under the text's own charset, in Q or in B.
        const auto word = [&](std::u32string_view piece, bool q) {
            const std::string bytes = EncodeIn(t.Charset, piece).value();
            std::string encoded;
            if (q) {
                static const char kHex[] = "0123456789ABCDEF";
                for (const char c : bytes) {
                    const auto b = static_cast<unsigned char>(c);
                    // A space inside an encoded word would end it, so Q writes "_" for it. Letters
                    // and digits stay, and the rest is escaped, including "=", "?" and "_"
                    // themselves, which have a meaning in the syntax. The test for ASCII comes
                    // before isalnum, whose answer above 7F depends on the locale.
                    if (b == ' ')
                        encoded += '_';
                    else if (b < 0x80 && std::isalnum(b))
                        encoded += c;
                    else
                        encoded += std::string("=") + kHex[b >> 4] + kHex[b & 15];
                }
            } else {
                encoded = EncodeBase64Body(bytes, TLineEnd::LF);
                // The encoder's closing line end would break the header line. Only line ends at
                // the back are taken off, so a piece must fit on one line of base64.
                while (!encoded.empty() && encoded.back() == '\n')
                    encoded.pop_back();
            }
            return "=?" + std::string(t.Charset) + "?" + (q ? "Q" : "B") + "?" + encoded + "?=";
        };
        for (const bool q : {false, true}) {
            // Name, subject and body share one charset and one label, so the message agrees with
            // itself and there is nothing in it to repair.
            const std::string message =
                "From: " + word(name, q) + " <a@example.org>\nSubject: " + word(subject, q) +
                "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=" + t.Charset + "\n\n" +
                Bytes(t) + "\n";
            const TVornRun run = RunVorn({"repair"}, message);
            EXPECT_EQ(run.Status, 0) << t.Name << (q ? " Q: " : " B: ") << run.Err;
            // Equal bytes mean that the encoded words were not even re-encoded: a switch between Q
            // and B or another choice of escapes would fail here.
            EXPECT_EQ(run.Out, message) << t.Name << (q ? " Q: " : " B: ") << run.Err;
        }
    }
}

// A one-word display name under the label of another script is right as labelled, though its
// bytes spell a word or two of Russian in windows-1251: with a body in the same language or
// in ASCII, nothing is repaired.
TEST(ForeignRepair, OneWordNamesInAnotherLanguageKeepTheirLabel) {
    struct TCase {
        std::string_view Charset;
        std::u32string_view Name;
        std::u32string_view Body;
    };
    // Bodies with several words of one language, each writable in both charsets its names use.
    static constexpr std::u32string_view kHebrew = U"שלום לכם, מה שלומכם היום";
    static constexpr std::u32string_view kGreek =
        U"στεριώσουν σημαιοστολισμένοι μισάνθρωπου ρεγουλάρει διαχυτικότερα";
    static constexpr std::u32string_view kPolish =
        U"długokończystym gadżetowe bułatowych wytłukli rozporządzalność";
    // Hebrew letters lie from E0 to FA, where windows-1251 has а to ъ. The third name is E0 E2 F8
    // F3, which windows-1251 reads as "авшу", four Cyrillic letters with no byte out of place, so
    // the label has to count for something.
    static constexpr TCase kCases[] = {
        {"windows-1255", U"משווים", kHebrew},         {"windows-1255", U"הורמונכם", kHebrew},
        {"windows-1255", U"אגרף", kHebrew},           {"windows-1255", U"צודכן", kHebrew},
        {"iso-8859-8", U"מקטינו", kHebrew},           {"iso-8859-8", U"ורטיגו", kHebrew},
        {"iso-8859-8", U"תבטלכן", kHebrew},           {"iso-8859-8", U"גוזזם", kHebrew},
        {"iso-8859-7", U"δίπορτα", kGreek},           {"windows-1253", U"παραπονιέμαι", kGreek},
        {"iso-8859-2", U"niskoprodukcyjną", kPolish}, {"windows-1250", U"huczałybyśmy", kPolish},
    };
    for (const TCase& c : kCases) {
        const std::string name = EscapedQWord(c.Charset, EncodeIn(c.Charset, c.Name).value());
        // The second body is ASCII though its Content-Type still names the foreign charset, so no
        // letters in the body support the name's label. Both elements are std::string because the
        // list needs a single type.
        for (const std::string& body :
             {EncodeIn(c.Charset, c.Body).value(), std::string("See you at noon.")}) {
            const std::string message = "From: " + name +
                                        " <a@example.org>\nSubject: x\nMIME-Version: 1.0\n"
                                        "Content-Type: text/plain; charset=" +
                                        std::string(c.Charset) + "\n\n" + body + "\n";
            const TVornRun run = RunVorn({"repair"}, message);
            EXPECT_EQ(run.Status, 0) << name << ": " << run.Err;
            EXPECT_EQ(run.Out, message) << name << ": " << run.Err;
            EXPECT_NE(run.Err.find("nothing to repair"), std::string::npos)
                << name << ": " << run.Err;
        }
    }
}

// The generic Latin-1 labels are what clients write when they know no better: a Russian name
// under one is damage even beside an ASCII body, while a French one stays as it came.
TEST(ForeignRepair, ANameUnderAGenericLatinLabelIsRepairedWhenItIsRussian) {
    struct TCase {
        // Written into the encoded word, and kept apart from the charset the bytes are really in.
        // Where the two disagree, the name is damaged.
        std::string_view Label;
        std::string_view Charset; // of the name's bytes
        std::u32string_view Name;
        bool Repaired;
    };
    // Олег is CE EB E5 E3 in windows-1251, which the label windows-1252 shows as "Îëåã": nothing
    // but accented letters. Céline has one byte beyond ASCII, E9, among plain letters, and there
    // label and bytes agree.
    static constexpr TCase kCases[] = {
        {"iso-8859-1", "windows-1251", U"Александра", true},
        // Names too short for their letters alone to outweigh another script's label.
        {"iso-8859-1", "windows-1251", U"Ирина", true},
        {"ISO-8859-1", "windows-1251", U"Павел", true},
        {"windows-1252", "windows-1251", U"Олег", true},
        {"latin1", "windows-1251", U"Юлия", true},
        {"iso-8859-1", "iso-8859-1", U"Céline", false},
        {"iso-8859-1", "iso-8859-1", U"Jérôme", false},
    };
    for (const TCase& c : kCases) {
        const std::string name = EscapedQWord(c.Label, EncodeIn(c.Charset, c.Name).value());
        const std::string message = "From: " + name +
                                    " <a@example.org>\nSubject: x\nMIME-Version: 1.0\n"
                                    "Content-Type: text/plain; charset=us-ascii\n\n"
                                    "See you at noon.\n";
        const TVornRun run = RunVorn({"repair"}, message);
        EXPECT_EQ(run.Status, 0) << name << ": " << run.Err;
        // For a Russian name the new label is what is looked for, and the choice of Q or B in the
        // rewritten word is left open. For a French one the whole message must be the same.
        if (c.Repaired) {
            EXPECT_NE(run.Out, message) << name << ": " << run.Err;
            EXPECT_NE(run.Out.find("=?windows-1251?"), std::string::npos) << run.Out;
        } else {
            EXPECT_EQ(run.Out, message) << name << ": " << run.Err;
        }
    }
}

} // namespace
} // namespace vorn::test
