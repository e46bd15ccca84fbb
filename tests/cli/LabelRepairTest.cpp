// vorn repair on a part whose bytes read right under its own Cyrillic label, on a part whose
// paragraphs come in two charsets, and on tables drawn in pseudo-graphics: what the reader sees
// is never made worse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VornRun.h"
#include "codec/Charsets.h"

namespace vorn::test {
namespace {

constexpr TCharsetId kWin = TCharsetId::Windows1251;
constexpr TCharsetId kKoi = TCharsetId::KOI8R;
constexpr TCharsetId kDos = TCharsetId::CP866;
constexpr TCharsetId kIso = TCharsetId::ISO88595;
constexpr TCharsetId kMac = TCharsetId::MacCyrillic;

// A stretch of body text and the charset its bytes are written in. Two pieces with different
// charsets make a body that no single label can describe.
struct TPiece {
    TCharsetId Charset;
    std::u32string Text;
};

// Joins the encoded pieces with nothing between them, so a text must bring its own line ends. Each
// text must be representable in its charset, since value() needs a result to hand out.
std::string Body(const std::vector<TPiece>& pieces) {
    std::string body;
    for (const TPiece& piece : pieces)
        body += EncodeText(piece.Charset, piece.Text).value();
    return body;
}

// label empty: none.
std::string Message(const std::string& label, const std::string& body) {
    // With the label "koi8-r" the first line is "Content-Type: text/plain; charset=koi8-r". The
    // body goes in byte for byte, so the tests can build the expected output with the same
    // function by changing the label alone.
    return "Content-Type: text/plain" + (label.empty() ? "" : "; charset=" + label) +
           "\nContent-Transfer-Encoding: 8bit\n\n" + body;
}

// Has letters that Russian lacks, such as ї, є, і and ґ, and a typographic apostrophe.
const std::u32string kUkrainian =
    U"Добрий день! Їжак, ґанок, єнот, Київ. Дякую за листа, відповім завтра.\n"
    U"Ми з’їздили до Львова, там було дуже гарно.\n";
// Without ґ and the apostrophe, which iso-8859-5 lacks.
const std::u32string kUkrainianIso = U"Дякую за листа! Їжак, єнот, Київ. Відповім завтра, Іване.\n";
// Here ў and і are the letters foreign to Russian.
const std::u32string kBelarusian = U"Добры дзень! Я ўжо вярнуўся дадому, пішыце мне.\n";
// Uses only letters that Russian has too, which is why it can also be encoded as koi8-r below.
const std::u32string kBulgarian =
    U"Здравейте! Благодаря за писмото, ще ви отговоря утре сутринта.\n";
// Has ј, љ, ђ and њ, which koi8-r can't hold, so the cases use windows-1251 and iso-8859-5.
const std::u32string kSerbian = U"Поздрав! Хвала на писму, јављам се сутра. Љубав, Ђорђе и Њима.\n";
// Ќ and ѕ are the letters that set it apart from Russian.
const std::u32string kMacedonian = U"Здраво! Ќе се видиме во петок, донеси ги ѕвездите.\n";
const std::u32string kRussian =
    U"Добрый день! Высылаю документы по договору, посмотрите, пожалуйста.\n"
    U"Жду ответа до пятницы. Сергей\n";
// No capitals at all, and a single я, in "тебя": byte 0xFF in windows-1251.
const std::u32string kSmallRussian =
    U"спасибо большое за помощь с переездом, без тебя бы не справились\n";
// Ends with a blank line, so the quote appended to it starts a paragraph of its own.
const std::u32string kReply = U"Да, согласен, давай так и сделаем. Позвоню завтра утром.\n\n";
const std::u32string kQuote = U"> Ты когда приедешь? Мы тут шашлыки планируем на субботу.\n"
                              U"> Бери с собой гитару, если не лень.\n";
// The frame characters exist in koi8-r and cp866 but not in windows-1251, so the table can be
// encoded only in the first two. A windows-1251 label on it is therefore wrong in each case that
// has one.
const std::u32string kTable = U"Расписание дежурств:\n"
                              U"┌──────────┬────────────┐\n"
                              U"│ День     │ Дежурный   │\n"
                              U"├──────────┼────────────┤\n"
                              U"│ Пн       │ Иванов     │\n"
                              U"│ Вт       │ Петров     │\n"
                              U"└──────────┴────────────┘\n";

TEST(LabelRepair, APartThatReadsRightAsLabelledKeepsItsLabel) {
    struct TCase {
        const char* Name;
        std::string Label;
        std::vector<TPiece> Pieces;
    };
    // In each case the label names the charset the piece is encoded in, so a changed label would
    // be a mistake.
    const std::vector<TCase> cases = {
        {"Ukrainian, x-mac-cyrillic", "x-mac-cyrillic", {{kMac, kUkrainian}}},
        {"Ukrainian, windows-1251", "windows-1251", {{kWin, kUkrainian}}},
        {"Ukrainian, iso-8859-5", "iso-8859-5", {{kIso, kUkrainianIso}}},
        {"Belarusian, windows-1251", "windows-1251", {{kWin, kBelarusian}}},
        {"Belarusian, x-mac-cyrillic", "x-mac-cyrillic", {{kMac, kBelarusian}}},
        {"Bulgarian, x-mac-cyrillic", "x-mac-cyrillic", {{kMac, kBulgarian}}},
        {"Bulgarian, koi8-r", "koi8-r", {{kKoi, kBulgarian}}},
        {"Serbian, windows-1251", "windows-1251", {{kWin, kSerbian}}},
        {"Serbian, iso-8859-5", "iso-8859-5", {{kIso, kSerbian}}},
        {"Macedonian, x-mac-cyrillic", "x-mac-cyrillic", {{kMac, kMacedonian}}},
        {"Russian, x-mac-cyrillic", "x-mac-cyrillic", {{kMac, kRussian}}},
    };
    for (const TCase& c : cases) {
        const std::string in = Message(c.Label, Body(c.Pieces));
        const TVornRun run = RunVorn({"repair"}, in);
        EXPECT_EQ(run.Status, 0) << c.Name << ": " << run.Err;
        // The whole message is compared, so a rewritten header counts as a failure even where the
        // text would still read the same.
        EXPECT_EQ(run.Out, in) << c.Name << ": " << run.Err;
    }
}

TEST(LabelRepair, AWrongLabelIsStillMendedAndAPartInTwoCharsetsIsLeftUnsure) {
    struct TCase {
        const char* Name;
        std::string Label;
        std::vector<TPiece> Pieces;
        // 0 when the part is settled, 3 when it is left unsure. An empty Label2 does not imply 3:
        // the koi8-r table under its own label stays as it came with status 0.
        int Status;
        std::string Label2; // the label written; empty: the message stays as it came
    };
    const std::vector<TCase> cases = {
        {"windows-1251 under x-mac-cyrillic",
         "x-mac-cyrillic",
         {{kWin, kRussian}},
         0,
         "windows-1251"},
        {"koi8-r under windows-1251", "windows-1251", {{kKoi, kRussian}}, 0, "koi8-r"},
        // x-mac-cyrillic reads a windows-1251 я as €.
        {"small windows-1251 letters under x-mac-cyrillic",
         "x-mac-cyrillic",
         {{kWin, kSmallRussian}},
         0,
         "windows-1251"},
        {"Ukrainian in windows-1251 under koi8-r",
         "koi8-r",
         {{kWin, kUkrainian}},
         0,
         "windows-1251"},
        {"a koi8-r reply quoting koi8-r, under windows-1251",
         "windows-1251",
         {{kKoi, kReply}, {kKoi, kQuote}},
         0,
         "koi8-r"},
        {"a windows-1251 reply above koi8-r quotes",
         "windows-1251",
         {{kWin, kReply}, {kKoi, kQuote}},
         3,
         ""},
        {"a koi8-r reply above windows-1251 quotes",
         "koi8-r",
         {{kKoi, kReply}, {kWin, kQuote}},
         3,
         ""},
        {"a koi8-r reply quoting koi8-r, no label",
         "",
         {{kKoi, kReply}, {kKoi, kQuote}},
         0,
         "koi8-r"},
        {"a windows-1251 reply above koi8-r quotes, no label",
         "",
         {{kWin, kReply}, {kKoi, kQuote}},
         3,
         ""},
        {"a koi8-r table under windows-1251", "windows-1251", {{kKoi, kTable}}, 0, "koi8-r"},
        {"a cp866 table under windows-1251", "windows-1251", {{kDos, kTable}}, 0, "cp866"},
        {"a koi8-r table under its label", "koi8-r", {{kKoi, kTable}}, 0, ""},
    };
    for (const TCase& c : cases) {
        // Kept apart from the message because the expected output wraps the same bytes under
        // another label: repair changes the header and must leave the body alone.
        const std::string body = Body(c.Pieces);
        const std::string in = Message(c.Label, body);
        const TVornRun run = RunVorn({"repair"}, in);
        EXPECT_EQ(run.Status, c.Status) << c.Name << ": " << run.Err;
        EXPECT_EQ(run.Out, c.Label2.empty() ? in : Message(c.Label2, body))
            << c.Name << ": " << run.Err;
    }
}

TEST(LabelRepair, ATextInTwoCharsetsIsNotConverted) {
    // A bare body without headers, so there is no label to go by. The windows-1251 reply and the
    // koi8-r quote would each be garbled if read in the other's charset.
    const std::string in = Body({{kWin, kReply}, {kKoi, kQuote}});
    const TVornRun run = RunVorn({"repair", "--to", "utf-8"}, in);
    EXPECT_EQ(run.Status, 3) << run.Err;
    // Although --to asks for UTF-8, the input must come out whole and unchanged, not with one of
    // its paragraphs converted.
    EXPECT_EQ(run.Out, in) << run.Err;
}

TEST(LabelRepair, ATableWithoutALabelIsConvertedFromTheCharsetItIsDrawnIn) {
    // One expected text serves both charsets, since they encode the same characters.
    const std::string expected = EncodeText(TCharsetId::UTF8, kTable).value();
    // The bytes differ widely: ─ is 0x80 in koi8-r and 0xC4 in cp866, and 0xC4 read as koi8-r is
    // the letter д. Picking the wrong one of the two would turn the frame into letters and fail
    // the comparison.
    for (const TCharsetId charset : {kKoi, kDos}) {
        const TVornRun run = RunVorn({"repair", "--to", "utf-8"}, Body({{charset, kTable}}));
        EXPECT_EQ(run.Status, 0) << CharsetName(charset) << ": " << run.Err;
        EXPECT_EQ(run.Out, expected) << CharsetName(charset) << ": " << run.Err;
    }
}

} // namespace
} // namespace vorn::test
