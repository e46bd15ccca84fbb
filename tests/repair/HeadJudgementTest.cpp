// A message's start judged: by its body, by its 8-bit header values when the body is ASCII, and
// as a whole when it is no message.
#include <gtest/gtest.h>

#include <string>

#include "repair/HeadJudgement.h"
#include "repair/LabelReading.h"

namespace vorn {
namespace {

const std::u32string kText = U"Вечером к нам зашёл сосед и рассказал, что на реке уже тронулся "
                             U"лёд. Мы долго спорили, стоит ли ехать на дачу в субботу.";

// Dereferences the encoder's result unchecked, so the charset must have every character of kText,
// ё included; koi8-r and CP866 both do.
std::string In(TCharsetId charset) {
    return *EncodeText(charset, kText);
}

// Koi8-r bytes read as Windows-1251 and written as UTF-8.
std::string Damaged() {
    // Original is the charset the text was first written in, and a reading is the pair it was then
    // read as and written in. "В" is F7 in koi8-r, F7 is "ч" in Windows-1251, and that becomes D1
    // 87 in UTF-8.
    TDamageChain chain;
    chain.Original = TCharsetId::KOI8R;
    chain.Readings[chain.Count++] = {TCharsetId::Windows1251, TCharsetId::UTF8};
    return *ApplyDamage(chain, kText);
}

// A table drawn in pseudo-graphics above a line of text.
std::string Table(TCharsetId charset) {
    // The box characters exist in koi8-r and CP866 but not in Windows-1251, so this works for the
    // first two alone. The long rules, runs of 10 and 12 like bytes, outnumber the letters of the
    // table.
    return *EncodeText(charset, U"┌──────────┬────────────┐\n"
                                U"│ День     │ Дежурный   │\n"
                                U"├──────────┼────────────┤\n"
                                U"│ Пн       │ Иванов     │\n"
                                U"└──────────┴────────────┘\n" +
                                    kText);
}

TEST(HeadJudgement, JudgesTheBodyElseTheEightBitHeaderValues) {
    struct TCase {
        const char* Name;
        std::string Text;
        TTextKind Kind;
        TCharsetId Original;
        // How many wrong readings the verdict must find: 0 for bytes that are plain text in
        // Original, 1 for the output of Damaged().
        int Readings;
    };
    const TCase kCases[] = {
        {"the body", "Subject: plain\n\n" + Damaged(), TTextKind::Text, TCharsetId::KOI8R, 1},
        // the header's 8-bit value does not outweigh the body's verdict
        {"the body over a header", "Subject: " + In(TCharsetId::CP866) + "\n\n" + Damaged(),
         TTextKind::Text, TCharsetId::KOI8R, 1},
        {"the header values under an ASCII body",
         "Subject: " + In(TCharsetId::KOI8R) + "\nX-A: b\n\nplain body\n", TTextKind::Text,
         TCharsetId::KOI8R, 0},
        {"nothing 8-bit", "Subject: a\n\nplain body\n", TTextKind::Ascii, TCharsetId::UTF8, 0},
        {"no message: the whole text", Damaged(), TTextKind::Text, TCharsetId::KOI8R, 1},
        {"a koi8-r table", "Subject: a\n\n" + Table(TCharsetId::KOI8R), TTextKind::Text,
         TCharsetId::KOI8R, 0},
        {"a cp866 table, no message", Table(TCharsetId::CP866), TTextKind::Text, TCharsetId::CP866,
         0},
    };
    for (const TCase& c : kCases) {
        const TJudgement judgement = JudgeHead(c.Text, SplitMessage(c.Text));
        EXPECT_EQ(judgement.Kind, c.Kind) << c.Name;
        // An ASCII text has no charset to compare, so the Original and Readings of that case are
        // fillers.
        if (c.Kind != TTextKind::Text)
            continue;
        EXPECT_TRUE(judgement.Confident) << c.Name;
        EXPECT_EQ(judgement.Chain.Original, c.Original) << c.Name;
        EXPECT_EQ(judgement.Chain.Count, c.Readings) << c.Name;
    }
}

TEST(WithLinesShortened, MakesOneOfEachRunOfMoreThanThreeLikeBytesAboveAscii) {
    // Literals are split after a hex escape where a "b" follows, because "\xC4b" would be read as
    // one longer escape. Three like bytes stay and four shrink to one, which pins the limit from
    // both sides.
    const struct {
        const char* Name;
        std::string Text;
        std::string Shortened;
    } kCases[] = {
        {"empty", "", ""},
        {"three stay",
         "a\xC4\xC4\xC4"
         "b",
         "a\xC4\xC4\xC4"
         "b"},
        {"four become one",
         "a\xC4\xC4\xC4\xC4"
         "b",
         "a\xC4"
         "b"},
        {"a run at the start and one at the end", "\x80\x80\x80\x80\x80-\xC5\xC5\xC5\xC5",
         "\x80-\xC5"},
        {"ASCII runs stay", "=====\n     ", "=====\n     "},
        {"runs of two bytes side by side", "\xC4\xC4\xC4\xC4\xC5\xC5\xC5\xC5\xC5\xC4\xC4\xC4",
         "\xC4\xC5\xC4\xC4\xC4"},
        {"a table line", "\x95" + std::string(40, '\x80') + "\x95\n", "\x95\x80\x95\n"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(WithLinesShortened(c.Text), c.Shortened) << c.Name;
}

} // namespace
} // namespace vorn
