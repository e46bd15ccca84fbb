// Text that is not Russian: other languages and scripts are judged as such, never as a chain of
// wrong readings; Cyrillic that is not Russian keeps its own charset; IBM855 is read as itself.
#include <gtest/gtest.h>

#include <string>

#include "analysis/Damage.h"
#include "analysis/ForeignText.h"
#include "tests/support/ForeignTexts.h"

namespace vorn::test {
namespace {

std::string Bytes(const TForeignText& t) {
    const auto bytes = EncodeIn(t.Charset, t.Text);
    EXPECT_TRUE(bytes.has_value()) << t.Name << ": the fixture's charset lacks a character";
    return bytes.value_or("");
}

TEST(Foreign, OtherLanguagesAndScriptsAreJudgedCleanWithTheirScript) {
    for (const TForeignText& t : ForeignTexts()) {
        const TJudgement judgement = JudgeDamage(Bytes(t));
        EXPECT_EQ(judgement.Kind, TTextKind::Foreign) << t.Name;
        EXPECT_TRUE(judgement.Confident) << t.Name << " " << judgement.Confidence;
        EXPECT_EQ(judgement.Script, t.Script) << t.Name;
        if (std::string_view(t.Charset) == "utf-8") {
            EXPECT_EQ(judgement.ForeignCharset, "utf-8") << t.Name;
        }
    }
}

TEST(Foreign, ASubjectLineIsEnough) {
    struct TCase {
        const char* Charset;
        std::u32string Text;
    };
    const TCase kCases[] = {
        {"windows-1252", U"Réunion à 15h"},     // French, 13 characters
        {"windows-1252", U"Grüße aus Köln"},    // German
        {"iso-8859-2", U"Dzień dobry, Łukasz"}, // Polish
        {"iso-8859-7", U"Γεια σου, φίλε"},      // Greek
        {"windows-1255", U"שלום לכולם"},        // Hebrew
        {"utf-8", U"Café crème"},               // French in UTF-8
    };
    for (const TCase& c : kCases) {
        const std::string bytes = EncodeIn(c.Charset, c.Text).value();
        const TJudgement judgement = JudgeDamage(bytes);
        EXPECT_EQ(judgement.Kind, TTextKind::Foreign) << c.Charset;
        EXPECT_TRUE(judgement.Confident) << c.Charset << " " << judgement.Confidence;
    }
}

// Russian, plain or damaged, and Cyrillic of other languages stay readings of Cyrillic: the
// foreign reading must not take them.
TEST(Foreign, CyrillicIsNeverTakenForAnotherLanguage) {
    const std::u32string russian =
        U"Вечером к нам зашёл сосед и рассказал, что на реке уже тронулся лёд.";
    TDamageChain latin;
    latin.Original = TCharsetId::Windows1251;
    latin.Count = 1;
    latin.Readings[0] = {TCharsetId::Windows1252, TCharsetId::UTF8};
    TDamageChain twice;
    twice.Original = TCharsetId::KOI8R;
    twice.Count = 1;
    twice.Readings[0] = {TCharsetId::Windows1251, TCharsetId::KOI8R};
    struct TCase {
        const char* Name;
        std::string Bytes;
        TDamageChain Expected;
    };
    const TCase kCases[] = {
        {"Windows1251", *EncodeText(TCharsetId::Windows1251, russian), {TCharsetId::Windows1251}},
        {"Utf8", *EncodeText(TCharsetId::UTF8, russian), {TCharsetId::UTF8}},
        // Mojibake in Latin letters is damage, not French.
        {"ShownAsWindows1252", *ApplyDamage(latin, russian), latin},
        {"KoiShownAsWindows1251", *ApplyDamage(twice, U"Мы долго спорили, стоит ли ехать."), twice},
        // IBM855 was read as iso-8859-5 "undamaged".
        {"Ibm855", *EncodeText(TCharsetId::IBM855, russian), {TCharsetId::IBM855}},
    };
    for (const TCase& c : kCases) {
        const TJudgement judgement = JudgeDamage(c.Bytes);
        EXPECT_EQ(judgement.Kind, TTextKind::Text) << c.Name;
        EXPECT_TRUE(judgement.Confident) << c.Name;
        EXPECT_EQ(judgement.Chain, c.Expected) << c.Name;
    }
}

TEST(Foreign, CyrillicOfOtherLanguagesIsRightOrLeftAlone) {
    for (const TForeignText& t : OtherCyrillicTexts()) {
        const TJudgement judgement = JudgeDamage(Bytes(t));
        // Unsure or another language's: the repair leaves it as it is.
        if (judgement.Confident && judgement.Kind == TTextKind::Text) {
            EXPECT_EQ(judgement.Chain.Count, 0) << t.Name << ": repaired into another reading";
            EXPECT_EQ(CharsetName(judgement.Chain.Original), t.Charset) << t.Name;
        }
    }
}

TEST(Foreign, ALabelOfAnotherScriptIsRightWhenTheTextReadsSo) {
    const std::string french =
        EncodeIn("windows-1252", U"Voilà une lettre écrite en français, à bientôt.").value();
    const std::string greek = EncodeIn("iso-8859-7", U"Καλημέρα σας, τι κάνετε;").value();
    const std::string hebrew = EncodeIn("windows-1255", U"שלום, מה שלומך היום?").value();
    const std::string russianWin =
        EncodeText(TCharsetId::Windows1251, U"Привет, как дела? Всё хорошо, спасибо.").value();
    const std::string russianUtf8 =
        EncodeText(TCharsetId::UTF8, U"Привет, как дела? Всё хорошо, спасибо.").value();
    struct TCase {
        const char* Label;
        std::string Text;
        bool Right;
    };
    const TCase kCases[] = {
        {"iso-8859-1", french, true},
        {"ISO-8859-1", french, true}, // labels in any letter case
        {"windows-1252", french, true},
        {"iso-8859-7", greek, true},
        {"iso-8859-8", hebrew, true},
        {"iso-8859-8-i", hebrew, true},
        // Aliases mail writes beside the names (as the repair converts by them).
        {"ISO_8859-7", greek, true},
        {"l1", french, true},
        {"latin-9", french, true},
        {"utf-8", EncodeIn("utf-8", U"Καλημέρα σας").value(), true},
        // Russian under a Latin label: the classic mislabel, which the repair must see.
        {"iso-8859-1", russianWin, false},
        {"utf-8", russianUtf8, false},
        // The label's script is not the text's.
        {"iso-8859-7", french, false},
        // Cyrillic and unknown labels say nothing here.
        {"koi8-r", french, false},
        {"windows-1251", french, false},
        {"x-unknown", french, false},
        // Bytes that are no UTF-8 under a UTF-8 label.
        {"utf-8", french, false},
        {"iso-8859-1", "plain ASCII", false},
    };
    for (const TCase& c : kCases)
        EXPECT_EQ(ReadsAsLabelled(c.Text, c.Label), c.Right) << c.Label << ": " << c.Text;
}

} // namespace
} // namespace vorn::test
