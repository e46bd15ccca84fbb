#include <gtest/gtest.h>

#include <random>
#include <string>

#include "codec/Translit.h"
#include "platform/CodePage.h"

namespace vorn {
namespace {

// Test texts are written in Cyrillic; the portable conversion gives their Windows-1251 bytes.
std::string Win1251(std::u16string_view text) {
    return platform::WideToWindows1251(text);
}

struct TTranslitCase {
    const char* Name;
    std::u16string_view Input;
    std::string Expected;
    friend void PrintTo(const TTranslitCase& row, std::ostream* os) { *os << row.Name; }
};

class TranslitExamples : public ::testing::TestWithParam<TTranslitCase> {};

TEST_P(TranslitExamples, GivesLatinText) {
    const TTranslitCase& c = GetParam();
    EXPECT_EQ(Transliterate(Win1251(c.Input)), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Translit, TranslitExamples,
    ::testing::Values(TTranslitCase{"Empty", u"", ""},
                      // Only the first letter of a capital's Latin form is upper case.
                      TTranslitCase{"CapitalShchuka", u"ЩУКА", "ShchUKA"},
                      TTranslitCase{"SmallShchuka", u"щука", "shchuka"},
                      TTranslitCase{"HardSignAndYo", u"объём", "ob\"jom"},
                      TTranslitCase{"SoftSign", u"мальчик", "mal'chik"},
                      TTranslitCase{"HardAndSoftSignsKeepNoCase", u"ЪъЬь", "\"\"''"},
                      TTranslitCase{"Capitals", u"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
                                    "ABVGDEJoZhZIJKLMNOPRSTUFHCChShShch\"Y'EJuJa"},
                      TTranslitCase{"SmallLetters", u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя",
                                    "abvgdejozhzijklmnoprstufhcchshshch\"y'ejuja"},
                      TTranslitCase{"LineStructureSurvives", u"Да,\r\nнет.\n", "Da,\r\nnet.\n"},
                      // Not Russian letters: Ukrainian і, ї and the numero sign.
                      TTranslitCase{"UkrainianAndNumeroStay", u"і ї № 5", "\xB3 \xBF \xB9 5"}),
    [](const auto& row) { return std::string(row.param.Name); });

bool IsRussianLetter(int b) {
    return b >= 0xC0 || b == 0xA8 || b == 0xB8;
}

TEST(Translit, EveryOtherByteComesBackUnchanged) {
    std::string others;
    for (int b = 0; b < 256; ++b)
        if (!IsRussianLetter(b))
            others += static_cast<char>(b);
    ASSERT_EQ(others.size(), 256u - 66u);
    EXPECT_EQ(Transliterate(others), others);
}

// Every length up to 64, starting anywhere in a buffer, with runs of ASCII of every length between
// the letters: the result is each byte's table entry in turn, nothing lost or doubled at the
// edges of the blocks the conversion copies whole.
TEST(Translit, EveryLengthAndMixGivesEachBytesEntryInTurn) {
    std::mt19937 random(66);
    std::string buffer(64 + 16, '\0');
    for (int round = 0; round < 40; ++round) {
        const unsigned asciiShare = static_cast<unsigned>(round % 5); // of four
        for (char& c : buffer) {
            const auto r = static_cast<unsigned>(random());
            c = static_cast<char>(r % 4 < asciiShare ? r / 4 % 0x80 : 0x80 + r / 4 % 0x80);
        }
        for (std::size_t at = 0; at < 16; ++at) {
            for (std::size_t length = 0; length <= 64; ++length) {
                const std::string_view text(buffer.data() + at, length);
                std::string expected;
                for (const char c : text)
                    expected += TranslitTable[static_cast<unsigned char>(c)];
                ASSERT_EQ(Transliterate(text), expected) << "at " << at << ", length " << length;
            }
        }
    }
}

} // namespace
} // namespace vorn
