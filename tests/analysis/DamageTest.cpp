// The damage model: every chain of up to two wrong readings made on texts of our own, judged and
// undone; texts that must be judged as they stand; the stream that undoes a chain.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/Damage.h"
#include "codec/Encodings.h"
#include "tests/support/DamageChains.h"

namespace vorn {
namespace {

// Sentences of our own; every character is in each of the six charsets.
const std::u32string kShort = U"Утром мы пили чай с мёдом.";
const std::u32string kLong =
    U"Вечером к нам зашёл сосед и рассказал, что на реке уже тронулся лёд. Мы долго спорили, "
    U"стоит ли ехать на дачу в субботу: дорога после дождей совсем плохая, а мост, говорят, "
    U"опять закрыли на ремонт. В конце концов решили подождать до следующей недели. Бабушка "
    U"напекла пирогов с капустой, и все разошлись довольные. Только кот недовольно смотрел "
    U"в окно, где воробьи шумно делили рассыпанные крошки.";

std::string Utf8(std::u32string_view text) {
    return *EncodeText(TCharsetId::UTF8, text);
}

using test::Chain;

constexpr TCharsetId kUtf8 = TCharsetId::UTF8;
constexpr TCharsetId kWin = TCharsetId::Windows1251;
constexpr TCharsetId kKoi = TCharsetId::KOI8R;

std::string Describe(const TDamageChain& chain) {
    std::string text = std::string(CharsetName(chain.Original));
    for (std::uint8_t r = 0; r < chain.Count; ++r)
        text += " > " + std::string(CharsetName(chain.Readings[r].Read)) + " > " +
                std::string(CharsetName(chain.Readings[r].Written));
    return text;
}

// Every chain: written in one of the six charsets, then up to two readings, each decoding with a
// charset other than the one the bytes are in and encoding with a charset other than the one it
// read with.
std::vector<TDamageChain> AllChains() {
    std::vector<TDamageChain> chains;
    for (int w = 0; w < kWriterCharsetCount; ++w) {
        TDamageChain clean;
        clean.Original = static_cast<TCharsetId>(w);
        chains.push_back(clean);
    }
    for (std::size_t i = 0; i < chains.size(); ++i) {
        if (chains[i].Count == kMostReadings)
            continue;
        for (int a = 1; a < kCharsetCount; ++a)
            for (int b = 0; b < kWriterCharsetCount; ++b) {
                const auto read = static_cast<TCharsetId>(a);
                const auto written = static_cast<TCharsetId>(b);
                // IBM855 is only ever a text's own charset.
                if (read == chains[i].LastWritten() || read == written ||
                    read == TCharsetId::IBM855)
                    continue;
                TDamageChain longer = chains[i];
                longer.Readings[longer.Count++] = {read, written};
                chains.push_back(longer);
            }
    }
    return chains;
}

// The wrong readings Russian mail usually suffers: koi8-r and Windows-1251 taken for each other,
// UTF-8 read as Windows-1251, Windows-1252 or koi8-r, CP866 read as Windows-1251; the misread
// text written in UTF-8, Windows-1251 or koi8-r.
bool Usual(const TDamageChain& chain) {
    const auto written = [](TCharsetId c) {
        return c == TCharsetId::UTF8 || c == TCharsetId::Windows1251 || c == TCharsetId::KOI8R;
    };
    TCharsetId from = chain.Original;
    for (std::uint8_t r = 0; r < chain.Count; ++r) {
        const TCharsetId read = chain.Readings[r].Read;
        const bool usual = (from == TCharsetId::KOI8R && read == TCharsetId::Windows1251) ||
                           (from == TCharsetId::Windows1251 && read == TCharsetId::KOI8R) ||
                           (from == TCharsetId::UTF8 &&
                            (read == TCharsetId::Windows1251 || read == TCharsetId::Windows1252 ||
                             read == TCharsetId::KOI8R)) ||
                           (from == TCharsetId::CP866 && read == TCharsetId::Windows1251);
        if (!usual || !written(chain.Readings[r].Written))
            return false;
        from = chain.Readings[r].Written;
    }
    return true;
}

TEST(Damage, UndoesEveryChainOfUpToTwoReadings) {
    int made = 0;
    int usualRight = 0;
    int usualMade = 0;
    for (const TDamageChain& chain : AllChains()) {
        for (const std::u32string* text : {&kShort, &kLong}) {
            // A reading that cannot write a character writes "?": no chain undoes that.
            const auto damaged = ApplyDamage(chain, *text);
            if (!damaged)
                continue;
            ++made;
            const TJudgement judgement = JudgeDamage(*damaged);
            // Bytes last written in a single-byte charset that are well-formed UTF-8 as well (UTF-8
            // through the Windows-1251-to-koi8-r table twice reads as Armenian) are taken for
            // UTF-8: they may be left as they stand, never be undone wrongly.
            if (IsSingleByte(chain.LastWritten()) && DecodeText(kUtf8, *damaged)) {
                const auto undone = UndoDamage(judgement.Chain, kUtf8, *damaged);
                EXPECT_TRUE(judgement.Kind != TTextKind::Text || !judgement.Confident ||
                            (undone && *undone == Utf8(*text)))
                    << Describe(chain) << ": judged " << Describe(judgement.Chain);
                continue;
            }
            // A rare damage on a short text may read as another language, unsure: it is left
            // as it stands, as when it is taken for a clean text.
            if (text == &kShort && !Usual(chain) && judgement.Kind == TTextKind::Foreign) {
                EXPECT_FALSE(judgement.Confident) << Describe(chain);
                continue;
            }
            ASSERT_EQ(judgement.Kind, TTextKind::Text) << Describe(chain);
            const auto repaired = UndoDamage(judgement.Chain, TCharsetId::UTF8, *damaged);
            const bool right = repaired && *repaired == Utf8(*text);
            if (text == &kLong) {
                EXPECT_TRUE(judgement.Confident && right)
                    << Describe(chain) << ": judged " << Describe(judgement.Chain) << " at "
                    << judgement.Confidence;
            } else if (Usual(chain)) {
                // A short text may stay unjudged, never be judged wrongly.
                EXPECT_TRUE(!judgement.Confident || right)
                    << Describe(chain) << ": judged " << Describe(judgement.Chain);
                ++usualMade;
                usualRight += judgement.Confident && right;
            } else {
                // A rare damage on a short text may also be taken for a clean text (left as it
                // stands); it is never undone wrongly.
                EXPECT_TRUE(!judgement.Confident || right || judgement.Chain.Count == 0)
                    << Describe(chain) << ": judged " << Describe(judgement.Chain);
            }
            // The last writing is the charset that a repair writes by default: undoing into it
            // and reading that back gives the text.
            const auto back = UndoDamage(judgement.Chain, chain.LastWritten(), *damaged);
            if (right && judgement.Confident) {
                EXPECT_EQ(DecodeText(chain.LastWritten(), *back), *text) << Describe(chain);
            }
        }
    }
    EXPECT_GT(made, 500); // most chains can be made on both texts
    EXPECT_GT(usualMade, 20);
    EXPECT_GT(usualRight * 100, usualMade * 98) << usualRight << " of " << usualMade;
}

// The translators ("Vorn-R to Windows-1251" and back) turn a text of the other charset into
// nonsense letters and keep every byte the two charsets do not share as it is: Windows-1251's
// « » — – № … and koi8-r's box drawing. Through the wrong table once or twice, each text is
// undone byte for byte; as it stands, it is left alone.
TEST(Damage, UndoesTheTranslatorTablesByteForByte) {
    struct TCase {
        TCharsetId Charset;
        std::u32string Text;
    };
    const TCase kCases[] = {
        {kWin, U"Он сказал: «Приеду в пятницу» — и уехал. Жду тебя на даче, не опаздывай."},
        {kWin, U"Счёт № 17 за октябрь — 12 450 руб. Оплатить до пятницы… Ёлку привезут утром."},
        {kWin, U"Поливать грядки лучше с 7 до 9 – утром, а вечером при жаре +25 °C не нужно. "
               U"© ООО «Весна», 2026"},
        {kWin, U"Всё готово к субботе: смотрим «Ёжика в тумане», потом пьём чай на веранде, "
               U"фильм № 3 в нашем списке."},
        {kKoi, U"Высылаю счёт за октябрь, всё как договаривались. Ещё раз спасибо, жду ответа!"},
        {kKoi, U"Ёлка стоит в зале, на улице минус 5 °C, идёт снег. © Семья Петровых"},
        {kKoi, U"Серёжа, пришли мне ещё раз адрес, я его потерял."},
    };
    for (const TCase& c : kCases) {
        const std::string clean = *EncodeText(c.Charset, c.Text);
        const TJudgement asIs = JudgeDamage(clean);
        EXPECT_TRUE(asIs.Chain.Count == 0 || !asIs.Confident)
            << Utf8(c.Text) << ": judged " << Describe(asIs.Chain);
        // The table a user picks by mistake: the one from the other charset into this one.
        const TCharsetId other = c.Charset == kWin ? kKoi : kWin;
        const TCodeTable& table = *TranslatorTable(other, c.Charset);
        std::string damaged = clean;
        for (int times = 1; times <= 2; ++times) {
            RecodeBuffer(damaged.data(), damaged.data(), damaged.size(), table);
            const TJudgement judgement = JudgeDamage(damaged);
            const auto undone = UndoDamage(judgement.Chain, c.Charset, damaged);
            EXPECT_TRUE(judgement.Confident && judgement.Chain.Count == times && undone &&
                        *undone == clean)
                << Utf8(c.Text) << " through the table " << times << " times: judged "
                << Describe(judgement.Chain) << " at " << judgement.Confidence;
        }
    }
}

TEST(Damage, NamesTheChainInOrder) {
    TDamageChain chain;
    chain.Original = TCharsetId::KOI8R;
    EXPECT_TRUE(DamageNames(chain).empty());
    chain.Count = 2;
    chain.Readings[0] = {TCharsetId::Windows1251, TCharsetId::UTF8};
    chain.Readings[1] = {TCharsetId::Windows1252, TCharsetId::UTF8};
    EXPECT_EQ(DamageNames(chain), (std::vector<std::string_view>{"koi8-r", "windows-1251", "utf-8",
                                                                 "windows-1252", "utf-8"}));
}

TEST(Damage, LeavesCleanTextsAsTheyStand) {
    const std::u32string mixed = U"Отчёт за март (version 2.1): see the table below, а выводы — "
                                 U"в конце письма. Thanks!";
    for (int w = 0; w < kWriterCharsetCount; ++w) {
        const auto charset = static_cast<TCharsetId>(w);
        for (const std::u32string* text : {&kLong, &kShort}) {
            const TJudgement judgement = JudgeDamage(*EncodeText(charset, *text));
            EXPECT_TRUE(judgement.Confident) << CharsetName(charset);
            EXPECT_EQ(judgement.Chain.Count, 0) << CharsetName(charset);
            EXPECT_EQ(judgement.Chain.Original, charset);
        }
        // The em dash is missing from some charsets.
        if (const auto bytes = EncodeText(charset, mixed)) {
            const TJudgement judgement = JudgeDamage(*bytes);
            EXPECT_TRUE(judgement.Chain.Count == 0 || !judgement.Confident)
                << CharsetName(charset) << ": " << Describe(judgement.Chain);
        }
    }
    EXPECT_EQ(JudgeDamage("for (int i = 0; i < 10; ++i) { x += i; }\n").Kind, TTextKind::Ascii);
    EXPECT_EQ(JudgeDamage("3.14159 2.71828 1234567890\n").Kind, TTextKind::Ascii);
    std::string binary;
    std::mt19937 random(15);
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>(random());
    EXPECT_FALSE(JudgeDamage(binary).Confident);
    // Western text: never taken for damaged Russian.
    for (const char* western : {"caf\xC3\xA9 na\xC3\xAFve r\xC3\xA9sum\xC3\xA9",
                                "Copyright \xA9 2024, \x93quoted\x94 text \x97 fine",
                                "Gr\xFC\xDF"
                                "e aus M\xFCnchen und K\xF6ln"}) {
        const TJudgement judgement = JudgeDamage(western);
        EXPECT_TRUE(judgement.Chain.Count == 0 || !judgement.Confident)
            << western << ": " << Describe(judgement.Chain);
    }
}

std::u32string Repeat(std::u32string_view piece, std::size_t times) {
    std::u32string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Case is no damage, and neither are the shapes mail takes: none of these is ever repaired, in
// any charset it can be written in, and each is judged clean outright.
TEST(Damage, NeverRepairsCleanTextOfEveryDayShapes) {
    struct TCase {
        const char* Name;
        std::u32string Text;
    };
    const TCase cases[] = {
        {"a shouted line", U"ВНИМАНИЕ! СРОЧНО ПРОЧИТАЙТЕ ЭТО СООБЩЕНИЕ ДО КОНЦА ДНЯ.\n"},
        {"a short greeting in capitals", U"ПРИВЕТ ВСЕМ"},
        {"Title Case", U"Годовой Отчёт Отдела Продаж За Март"},
        {"capitals and small letters", U"СРОЧНО: отчёт за март готов, ЖДУ ОТВЕТА до пятницы"},
        {"one word ten times", Repeat(U"При ", 10)},
        {"one word on ten lines", Repeat(U"При\n", 10)},
        {"a word and a space many times", Repeat(U"При ", 2000)},
        {"a word in capitals repeated", Repeat(U"ВНИМАНИЕ ", 30)},
        {"short lines", U"Да\nНет\nМожет быть\nЗавтра\n"},
        {"a list", U"1. Хлеб\n2. Молоко\n3. Сыр и масло\n- яйца\n- чай\n"},
        {"a table", U"| Имя | Кол-во | Цена |\n|---|---|---|\n| Стол | 2 | 1500,00 |\n"
                    U"| Стул | 12 | 300,50 |\n"},
        {"code with Russian comments",
         U"int total = 0;  // сумма по всем строкам\nfor (int i = 0; i < n; ++i)\n"
         U"    total += row[i];  // без учёта скидки\n"},
        {"numbers and dates",
         U"Итого: 12 345,67 руб. от 03.01.2027, счёт 4815/16, тел. 8-800-555-35-35"},
        {"Russian and English",
         U"Привет! The report is attached, см. таблицу below. Deadline — пятница, thanks."},
        {"a signature", U"--\nС уважением,\nИВАН ПЕТРОВ\nООО «Ромашка»\n"},
        // Only UTF-8 has "ţ": no wrong reading can decode the text.
        {"a letter no Cyrillic charset has",
         U"Мы долго спорили, стоит ли ехать на дачу в субботу, и решили, что дорога плохая. ţ"},
    };
    for (const TCase& c : cases)
        for (const TCharsetId charset : {kUtf8, kWin, kKoi, TCharsetId::CP866, TCharsetId::ISO88595,
                                         TCharsetId::MacCyrillic}) {
            // Characters a charset lacks ("«", "—", "ё") leave that charset out.
            const auto bytes = EncodeText(charset, c.Text);
            if (!bytes)
                continue;
            // A text in capitals reads alike in CP866 and Mac Cyrillic: either name is right.
            const TJudgement judgement = JudgeDamage(*bytes);
            EXPECT_TRUE(judgement.Confident && judgement.Chain.Count == 0 &&
                        UndoDamage(judgement.Chain, kUtf8, *bytes) == Utf8(c.Text))
                << c.Name << " in " << CharsetName(charset) << ": judged "
                << Describe(judgement.Chain) << " at " << judgement.Confidence;
        }
}

// A few Russian letters behind much ASCII (a long English quote, an HTML head, a block of
// links, a signature) are judged by those letters: ASCII reads alike in every reading, and a
// text that starts with it must not be settled on its start before its letters are read.
TEST(Damage, JudgesFewLettersBehindMuchAsciiByTheLetters) {
    // Letters every chain below can carry (koi8-r has no "Ј" for a misread "ё").
    const std::u32string line = U"Тише едешь, дальше будешь.\n";
    const std::u32string proverb =
        U"Кто не падал, тот не поднимался.\n        -- Русская пословица\n";
    const std::u32string_view kinds[] = {
        U"Thanks for the quick reply. I have attached the report we talked about on Monday; "
        U"please look at the figures in the second table before the meeting. ",
        U"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">"
        U"<title>News</title><style type=\"text/css\">body { font-family: Arial, sans-serif; "
        U"margin: 0; } p { margin: 0 0 1em 0; } a { color: #1a0dab; }</style></head>\n",
        U"https://www.example.org/news/2027/01/02/index.html?utm_source=mail&utm_medium=email\n"
        U"http://lists.example.net/mailman/listinfo/users\n",
    };
    const TDamageChain chains[] = {
        Chain(kKoi, {{kWin, kKoi}}),
        Chain(kUtf8, {{kWin, kUtf8}}),
        Chain(kWin, {{kKoi, kWin}}),
        Chain(kKoi),
        Chain(kWin),
        Chain(kUtf8),
    };
    for (const std::u32string_view kind : kinds)
        for (const std::size_t size : {0u, 300u, 1000u, 4000u})
            for (const std::u32string* letters : {&line, &proverb})
                for (const TDamageChain& chain : chains) {
                    std::u32string text;
                    while (text.size() < size)
                        text += kind;
                    text = text.substr(0, size) + *letters;
                    const auto made = ApplyDamage(chain, text);
                    ASSERT_TRUE(made) << Describe(chain);
                    const std::string& damaged = *made;
                    const TJudgement judgement = JudgeDamage(damaged);
                    EXPECT_TRUE(judgement.Kind == TTextKind::Text && judgement.Confident &&
                                UndoDamage(judgement.Chain, kUtf8, damaged) == Utf8(text))
                        << Describe(chain) << " behind " << size << " characters of "
                        << Utf8(kind.substr(0, 20)) << ": judged "
                        << (judgement.Kind == TTextKind::Foreign ? "another language"
                                                                 : Describe(judgement.Chain))
                        << " at " << judgement.Confidence;
                }
}

// Mac Cyrillic and Windows-1251 have the same small letters but "я": a capital "Я" after small
// letters, a sign inside a word ("заниматьс¤"), at its start ("ђусские", "¬от", "–аботаю") or
// alone ("Ђ" for "А") is all that tells them apart in a short text, and it must outweigh the
// prior of Mac Cyrillic both ways. The clean text is judged Mac Cyrillic outright; the text read
// with the other table and written in UTF-8 is never judged clean outright, nor wrongly repaired.
TEST(Damage, AWrongTableShowsInOneWordBetweenMacCyrillicAndWindows1251) {
    const auto misread = [](TCharsetId original, TCharsetId read) {
        TDamageChain chain;
        chain.Original = original;
        chain.Count = 1;
        chain.Readings[0] = {read, kUtf8};
        return chain;
    };
    const TDamageChain macAsWindows = misread(TCharsetId::MacCyrillic, kWin);
    const TDamageChain windowsAsMac = misread(kWin, TCharsetId::MacCyrillic);
    const struct {
        TDamageChain Chain;
        std::u32string Text;
    } cases[] = {
        {macAsWindows, U"заниматься спортом"},
        {macAsWindows, U"они смеялись долго"},
        {macAsWindows, U"Русские программисты"},
        {macAsWindows, U"Редакция убеждает"},
        {macAsWindows, U"А жену можно подождать"},
        {windowsAsMac, U"по дороге домой мы гуляли в лесу"},
        {windowsAsMac, U"они смеялись долго"},
        {windowsAsMac, U"Вот раньше были деньки"},
        {windowsAsMac, U"Работаю как волк"},
    };
    for (const auto& c : cases) {
        const std::string mac = *EncodeText(TCharsetId::MacCyrillic, c.Text);
        const TJudgement clean = JudgeDamage(mac);
        EXPECT_TRUE(clean.Confident && UndoDamage(clean.Chain, kUtf8, mac) == Utf8(c.Text))
            << Utf8(c.Text) << ": judged " << Describe(clean.Chain) << " at " << clean.Confidence;
        const std::string damaged = *ApplyDamage(c.Chain, c.Text);
        const TJudgement judgement = JudgeDamage(damaged);
        EXPECT_TRUE(!judgement.Confident ||
                    UndoDamage(judgement.Chain, kUtf8, damaged) == Utf8(c.Text))
            << Describe(c.Chain) << " of " << Utf8(c.Text) << ": judged "
            << Describe(judgement.Chain) << " at " << judgement.Confidence;
    }
}

// UTF-8 read as Windows-1251 or -1252: texts whose letters read as Russian only when "ё" is taken
// for the "е" most writers type, or whose signs stand between words (prices, dates, units), are
// repaired like any other; so is Windows-1251 typeset with « » and — read as koi8-r.
TEST(Damage, RussianWithYoOrWithSignsBetweenWordsIsRepaired) {
    const TDamageChain viaWindows = Chain(kUtf8, {{kWin, kUtf8}});
    const TDamageChain viaLatin = Chain(kUtf8, {{TCharsetId::Windows1252, kUtf8}});
    const TDamageChain windowsViaKoi = Chain(kWin, {{kKoi, kUtf8}});
    const std::u32string kPrices = U"Цена: 100 € (≈ 7 500 ₽), скидка 5‰, "
                                   U"© 2026 ООО «Ромашка»®, ™ — всё по ГОСТ, "
                                   U"t° = 20±2 °C, µ = 0,5.";
    const struct {
        TDamageChain Chain;
        std::u32string Text;
    } cases[] = {
        {viaWindows, U"Ёжик в тумане"},
        {viaLatin, U"Ёжик в тумане"},
        {viaWindows, U"ёлки-палки, ё-моё!"},
        {viaLatin, U"ёлки-палки, ё-моё!"},
        {viaWindows, kPrices},
        {windowsViaKoi, U"Он сказал: «Приеду в пятницу» — и уехал.\n"},
        {windowsViaKoi, U"Всё «готово», смотрим в субботу.\n"},
        {windowsViaKoi, U"Всё готово… Смотрим «Ёжика в тумане» в субботу.\n"},
    };
    for (const auto& c : cases) {
        const std::string damaged = *ApplyDamage(c.Chain, c.Text);
        const TJudgement judgement = JudgeDamage(damaged);
        EXPECT_TRUE(judgement.Confident && judgement.Chain == c.Chain)
            << Describe(c.Chain) << " of " << Utf8(c.Text) << ": judged "
            << Describe(judgement.Chain) << " at " << judgement.Confidence;
        EXPECT_EQ(UndoDamage(judgement.Chain, kUtf8, damaged), Utf8(c.Text)) << Utf8(c.Text);
    }
}

// Bytes that are all ASCII are nothing to judge; bytes of which more than a tenth are control
// characters other than tab, line feed, form feed, carriage return and escape are no text.
TEST(Damage, TellsTextFromAsciiAndFromControlCharacters) {
    const std::string word = *EncodeText(kKoi, U"Приветмир"); // nine bytes
    // A hundred bytes: ten words, each after a control character (a NUL or a DEL) for the first
    // n, after a line feed for the rest.
    const auto spread = [&](std::size_t n) {
        std::string bytes;
        for (std::size_t k = 0; k < 10; ++k)
            bytes += (k < n ? std::string(1, k % 2 ? '\x7F' : '\0') : std::string("\n")) + word;
        return bytes;
    };
    struct TCase {
        const char* Name;
        std::string Bytes;
        TTextKind Kind;
    };
    const TCase cases[] = {
        {"ASCII", "Hello, world.\n", TTextKind::Ascii},
        {"ASCII with a NUL in ten", std::string("\0bcdefghij", 10), TTextKind::Ascii},
        {"ASCII with two NULs in ten", std::string("\0b\0defghij", 10), TTextKind::Binary},
        {"one control in ten", "\x01" + word, TTextKind::Text},
        {"two controls in ten", "\x01\x02" + word.substr(1), TTextKind::Binary},
        {"DEL twice in ten", "\x7F\x7F" + word.substr(1), TTextKind::Binary},
        {"tabs, line ends, form feeds and escapes", "\t\n\r\f\x1B\t\n\r\f" + word, TTextKind::Text},
        {"ten controls in a hundred bytes", spread(10), TTextKind::Text},
        {"eleven controls in a hundred and one", spread(10) + "\x01", TTextKind::Binary},
        {"eleven controls in a hundred", spread(10).replace(1, 1, "\x01"), TTextKind::Binary},
    };
    for (const TCase& c : cases) {
        const TJudgement judgement = JudgeDamage(c.Bytes);
        if (c.Kind == TTextKind::Text) { // judged: as Russian or as another language
            EXPECT_NE(judgement.Kind, TTextKind::Binary) << c.Name;
            EXPECT_NE(judgement.Kind, TTextKind::Ascii) << c.Name;
        } else {
            EXPECT_EQ(judgement.Kind, c.Kind) << c.Name;
        }
        if (c.Kind != TTextKind::Text) {
            EXPECT_EQ(judgement.Confident, c.Kind == TTextKind::Ascii) << c.Name;
            EXPECT_EQ(judgement.Confidence, c.Kind == TTextKind::Ascii ? 1.0 : 0.0) << c.Name;
        }
    }
}

// Small letters in ISO-8859-5 read as Windows-1251 are, byte for byte, capitals in Windows-1251
// read as ISO-8859-5: the two chains give the same letters in another case, which no reading can
// tell apart, so they are one reading of the letters and the text is repaired surely, in the
// case of the likelier chain: what little is written in ISO-8859-5 is read as Windows-1251 far
// more often than Windows-1251 is read as ISO-8859-5. A text that reads as capitals as it stands
// is left as it is.
TEST(Damage, ReadingsOfTheSameLettersInAnotherCaseAreOneVerdict) {
    TDamageChain isoAsWindows;
    isoAsWindows.Original = TCharsetId::ISO88595;
    isoAsWindows.Count = 1;
    isoAsWindows.Readings[0] = {kWin, kUtf8};
    const struct {
        std::u32string Small;
        std::u32string Capitals;
    } cases[] = {
        {U"мы долго спорили о погоде", U"МЫ ДОЛГО СПОРИЛИ О ПОГОДЕ"},
        {U"затем учить следует, что она умна", U"ЗАТЕМ УЧИТЬ СЛЕДУЕТ, ЧТО ОНА УМНА"},
    };
    for (const auto& c : cases) {
        const std::string damaged = *ApplyDamage(isoAsWindows, c.Small);
        const TJudgement judgement = JudgeDamage(damaged);
        const auto repaired = UndoDamage(judgement.Chain, kUtf8, damaged);
        EXPECT_TRUE(judgement.Confident && repaired == Utf8(c.Small))
            << Utf8(c.Small) << ": judged " << Describe(judgement.Chain) << " at "
            << judgement.Confidence;
        const std::string capitals = *EncodeText(kWin, c.Capitals);
        const TJudgement clean = JudgeDamage(capitals);
        EXPECT_TRUE(clean.Confident && clean.Chain == TDamageChain{kWin})
            << Utf8(c.Capitals) << ": judged " << Describe(clean.Chain);
    }
}

// Sixteen characters of koi8-r read as Windows-1251 and written back twice may read, as they
// stand, as something barely like Russian ("ТЮШЕЕ ДЕМИЦАЛЕ," for "общее действие,"): such a
// reading is no ground to judge the text clean outright. Most are repaired surely: mail
// converted once too often is what the two steps are.
TEST(Damage, AShortTextDamagedTwiceIsNotSettledOnABareReading) {
    TDamageChain twice;
    twice.Original = kKoi;
    twice.Count = 2;
    twice.Readings[0] = {kWin, kKoi};
    twice.Readings[1] = {kWin, kKoi};
    const struct {
        std::u32string Text;
        bool Sure;
    } cases[] = {
        {U"общее действие, ", false},
        {U"А жену можно под", false},
        {U" истину, но заст", true},
        {U"предложение жени", true},
    };
    for (const auto& c : cases) {
        const std::string damaged = *ApplyDamage(twice, c.Text);
        const TJudgement judgement = JudgeDamage(damaged);
        const bool right = UndoDamage(judgement.Chain, kUtf8, damaged) == Utf8(c.Text);
        EXPECT_TRUE(c.Sure ? judgement.Confident && right : !judgement.Confident || right)
            << Utf8(c.Text) << ": judged " << Describe(judgement.Chain) << " at "
            << judgement.Confidence;
    }
}

TEST(Damage, JudgesByTheFirstBytesOnly) {
    TDamageChain chain;
    chain.Original = TCharsetId::UTF8;
    chain.Count = 1;
    chain.Readings[0] = {TCharsetId::Windows1251, TCharsetId::UTF8};
    std::string damaged;
    while (damaged.size() < 3 * kJudgedPrefix)
        damaged += *ApplyDamage(chain, kLong);
    const TJudgement whole = JudgeDamage(damaged);
    // What follows the prefix changes nothing, even bytes that are no UTF-8 at all.
    const TJudgement prefix = JudgeDamage(damaged.substr(0, kJudgedPrefix) + "\xFF\xFE");
    EXPECT_EQ(whole.Chain, chain);
    EXPECT_EQ(prefix.Chain, whole.Chain);
    EXPECT_EQ(prefix.Confidence, whole.Confidence);
}

TEST(Damage, LabelCountsAsEvidenceAndAWrongOneIsFound) {
    struct TCase {
        const char* Name;
        std::u32string Text;
        TDamageChain Made;                  // what was done to the text
        std::optional<TCharsetId> Declared; // its label
        TDamageChain Judged;                // the chain the judgement names
        bool LabelWrong;
    };
    const TCase cases[] = {
        {"right label", kLong, Chain(kKoi), kKoi, Chain(kKoi), false},
        {"koi8-r labelled windows-1251", kLong, Chain(kKoi), kWin, Chain(kKoi), true},
        {"windows-1251 labelled utf-8", kShort, Chain(kWin), kUtf8, Chain(kWin), true},
        {"utf-8 labelled koi8-r", kShort, Chain(kUtf8), kKoi, Chain(kUtf8), true},
        {"damage under a right label", kLong, Chain(kKoi, {{kWin, kUtf8}}), kUtf8,
         Chain(kKoi, {{kWin, kUtf8}}), false},
        {"no label", kShort, Chain(kKoi), std::nullopt, Chain(kKoi), false},
        // A label the model has no writer for is no evidence either way.
        {"windows-1252 label", kShort, Chain(kWin), TCharsetId::Windows1252, Chain(kWin), false},
    };
    for (const TCase& c : cases) {
        const TJudgement judgement = JudgeDamage(*ApplyDamage(c.Made, c.Text), c.Declared);
        EXPECT_TRUE(judgement.Confident) << c.Name;
        EXPECT_EQ(judgement.Chain, c.Judged) << c.Name << ": " << Describe(judgement.Chain);
        EXPECT_EQ(judgement.LabelWrong, c.LabelWrong) << c.Name;
    }
}

TEST(Damage, ShortTextsAreSettledByTheirLabel) {
    // Two or three letters say little on their own; the label decides unless they contradict it.
    int unsureAlone = 0;
    for (const std::u32string word : {U"мир", U"дом", U"кот", U"ёжик", U"щука", U"юла"})
        for (const TCharsetId charset : {kWin, kKoi, TCharsetId::CP866}) {
            const std::string bytes = *EncodeText(charset, word);
            unsureAlone += !JudgeDamage(bytes).Confident;
            const TJudgement judgement = JudgeDamage(bytes, charset);
            EXPECT_TRUE(judgement.Confident && judgement.Chain == Chain(charset))
                << Utf8(word) << " in " << CharsetName(charset) << ": "
                << Describe(judgement.Chain);
        }
    EXPECT_GT(unsureAlone, 0); // the label is what settles them
}

TEST(Damage, TextsThatBelongTogetherAreJudgedAsOne) {
    // The words of one Subject, each encoded alone, and the two alternatives of one message.
    const TDamageChain chain = Chain(kKoi, {{kWin, kUtf8}});
    std::vector<std::string> words;
    for (const std::u32string word : {U"Отчёт", U"за", U"март", U"готов"})
        words.push_back(*ApplyDamage(chain, word));
    std::vector<TLabelledText> texts;
    int rightAlone = 0;
    for (const std::string& word : words) {
        texts.push_back({word, kUtf8});
        const TJudgement alone = JudgeDamage(word, kUtf8);
        rightAlone += alone.Confident && alone.Chain == chain;
    }
    const TJudgement joint = JudgeTogether(texts);
    EXPECT_LT(rightAlone, 4);
    EXPECT_TRUE(joint.Confident) << joint.Confidence;
    EXPECT_EQ(joint.Chain, chain) << Describe(joint.Chain);

    const std::string plain = *ApplyDamage(chain, kLong);
    const std::string html = "<html><body><p>" + *ApplyDamage(chain, kShort) + "</p></body></html>";
    const TJudgement alternatives = JudgeTogether({{plain, kKoi}, {html, kKoi}});
    EXPECT_TRUE(alternatives.Confident);
    EXPECT_EQ(alternatives.Chain, chain) << Describe(alternatives.Chain);
    EXPECT_TRUE(alternatives.LabelWrong);
    // One text alone is judged as JudgeDamage judges it.
    const TJudgement one = JudgeTogether({{plain, std::nullopt}});
    EXPECT_EQ(one.Chain, JudgeDamage(plain).Chain);
    EXPECT_EQ(one.Confidence, JudgeDamage(plain).Confidence);
}

TEST(Damage, AShortTextTakesTheVerdictOfItsCompany) {
    const TDamageChain chain = Chain(kKoi, {{kWin, kUtf8}});
    const TJudgement body = JudgeDamage(*ApplyDamage(chain, kLong));
    ASSERT_TRUE(body.Confident && body.Chain == chain);
    TJudgement unsure = body;
    unsure.Confident = false;
    struct TCase {
        const char* Name;
        std::string Bytes;
        const TJudgement* Company;
        bool Confident;
        TDamageChain Judged;
    };
    const std::string damagedWord = *ApplyDamage(chain, U"Привет");
    const TDamageChain twice = Chain(kKoi, {{kWin, kKoi}, {kWin, kKoi}});
    TJudgement twiceBody = body;
    twiceBody.Chain = twice;
    const TCase cases[] = {
        {"damaged the same way", damagedWord, &body, true, chain},
        {"an unsure company tells nothing", damagedWord, &unsure,
         JudgeDamage(damagedWord).Confident, JudgeDamage(damagedWord).Chain},
        // Clean UTF-8 Russian, which the company's chain would make nonsense of.
        {"clean beside damage", Utf8(U"Утром мы пили чай с мёдом"), &body, true, Chain(kUtf8)},
        // Bytes that chain cannot have made (not UTF-8): the text's own verdict.
        {"the chain cannot undo it", *EncodeText(kWin, kShort), &body, true, Chain(kWin)},
        // Four letters read as they stand ("Непв"), whose company's two readings cost more
        // than the company's evidence gave.
        {"a name damaged twice", *ApplyDamage(twice, U"Лена"), &twiceBody, true, twice},
        {"another name damaged twice", *ApplyDamage(twice, U"Миша"), &twiceBody, true, twice},
        // Clean letters without a label: unsure, never the company's chain (two letters read as
        // a word either way, "Ми" through the chain).
        {"two clean letters", *EncodeText(kKoi, U"Ок"), &twiceBody, false, {}},
        {"a clean name", *EncodeText(kKoi, U"Иван"), &twiceBody, false, {}},
    };
    for (const TCase& c : cases) {
        const TJudgement judgement = JudgeInCompany({c.Bytes, std::nullopt}, *c.Company);
        EXPECT_EQ(judgement.Confident, c.Confident) << c.Name;
        if (c.Confident) {
            EXPECT_EQ(judgement.Chain, c.Judged) << c.Name << ": " << Describe(judgement.Chain);
        }
    }
}

// A word of one or two bytes beside a body damaged once or twice: the search took the company's
// chain for a reading as it stands and gave it one reading more than a chain holds.
TEST(Damage, ACompanyWithReadingsNeverGivesAChainTooLong) {
    const TDamageChain companies[] = {
        Chain(kWin, {{kKoi, kWin}}),
        Chain(kKoi, {{kWin, kKoi}, {kWin, kKoi}}),
        Chain(kKoi, {{kWin, kUtf8}}),
    };
    const std::string texts[] = {"\xE5", "\xF0\xD2", "\xC1\xC2\xC3"};
    for (const TDamageChain& chain : companies) {
        TJudgement company;
        company.Kind = TTextKind::Text;
        company.Chain = chain;
        company.Confident = true;
        for (const std::string& text : texts) {
            const TJudgement judgement = JudgeInCompany({text, std::nullopt}, company);
            EXPECT_LE(judgement.Chain.Count, kMostReadings) << Describe(chain);
            if (judgement.Confident) {
                EXPECT_TRUE(UndoDamage(judgement.Chain, kUtf8, text)) << Describe(judgement.Chain);
            }
        }
    }
}

TEST(UndoStream, GivesTheSameTextInBlocksOfAnySize) {
    TDamageChain chain;
    chain.Original = TCharsetId::KOI8R;
    chain.Count = 2;
    chain.Readings[0] = {TCharsetId::Windows1251, TCharsetId::UTF8};
    chain.Readings[1] = {TCharsetId::Windows1252, TCharsetId::UTF8};
    const std::string damaged = *ApplyDamage(chain, kLong);
    const std::string expected = Utf8(kLong);
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        TUndoStream undo(chain, TCharsetId::UTF8);
        std::string out;
        for (std::size_t at = 0; at < damaged.size();) {
            const std::size_t n = std::min<std::size_t>(damaged.size() - at, 1 + random() % 7);
            ASSERT_TRUE(undo.Feed(damaged.data() + at, n, out));
            at += n;
        }
        ASSERT_TRUE(undo.Finish(out));
        EXPECT_EQ(out, expected);
    }
}

TEST(UndoStream, NamesTheFirstCharacterTheTargetLacks) {
    TDamageChain chain; // undamaged UTF-8, written in koi8-r, which has no em dash
    const std::string text = Utf8(U"Первая строка\nвторая — с тире — строка\n");
    TUndoStream undo(chain, TCharsetId::KOI8R);
    std::string out;
    EXPECT_FALSE(undo.Feed(text.data(), text.size(), out));
    EXPECT_TRUE(undo.Failure().TargetLacks);
    EXPECT_EQ(undo.Failure().Char, U'—');
    EXPECT_EQ(undo.Failure().Line, 2u);
    EXPECT_EQ(undo.Failure().Column, 8u);
    EXPECT_TRUE(undo.CanFail());
    // A cut-off sequence at the very end cannot be undone.
    TUndoStream cut(chain, TCharsetId::Windows1251);
    out.clear();
    EXPECT_TRUE(cut.Feed("\xD0", 1, out));
    EXPECT_FALSE(cut.Finish(out));
    EXPECT_FALSE(cut.Failure().TargetLacks);
    // Between two single-byte charsets that both hold every letter nothing fails.
    TDamageChain koi;
    koi.Original = TCharsetId::KOI8R;
    koi.Count = 1;
    koi.Readings[0] = {TCharsetId::Windows1251, TCharsetId::KOI8R};
    EXPECT_FALSE(TUndoStream(koi, TCharsetId::KOI8R).CanFail() &&
                 TUndoStream(TDamageChain{TCharsetId::CP866}, TCharsetId::CP866).CanFail());
}

TEST(Damage, AMemoChangesNoJudgement) {
    // Each text judged under every label and none, in company and together with another text,
    // with a memo and without: the second and later judgements of a text under a memo take its
    // readings, their scores and (for the same evidence) the judgement from the first.
    const std::u32string ukrainian =
        U"Вчора ввечері до нас зайшов сусід і розповів, що на річці вже рушила крига. Ми довго "
        U"сперечалися, чи варто їхати на дачу в суботу: дорога після дощів зовсім погана.";
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"koi8-r", *EncodeText(kKoi, kLong)},
        {"koi8-r > windows-1251 > utf-8", *ApplyDamage(Chain(kKoi, {{kWin, kUtf8}}), kLong)},
        {"utf-8 > windows-1251 > utf-8", *ApplyDamage(Chain(kUtf8, {{kWin, kUtf8}}), kShort)},
        {"utf-8 > windows-1252 > utf-8 twice",
         ApplyDamage(
             Chain(kUtf8, {{TCharsetId::Windows1252, kUtf8}, {TCharsetId::Windows1252, kUtf8}}),
             kShort)
             .value()},
        {"Ukrainian in windows-1251", *EncodeText(kWin, ukrainian)},
        {"French in windows-1252",
         "L'\xE9t\xE9 dernier, nous sommes all\xE9s \xE0 la mer avec nos enfants; la for\xEAt "
         "\xE9tait tr\xE8s belle et le caf\xE9 du village ferm\xE9 le lundi.\n"},
        {"a short word", *EncodeText(kWin, U"щука")},
        {"a short damaged word", ApplyDamage(Chain(kKoi, {{kWin, kUtf8}}), U"Привет").value()},
    };
    const TJudgement damagedBody =
        JudgeDamage(*ApplyDamage(Chain(kKoi, {{kWin, kUtf8}}), kLong), kUtf8);
    const TJudgement cleanBody = JudgeDamage(*EncodeText(kWin, kLong), kWin);
    ASSERT_TRUE(damagedBody.Confident && cleanBody.Confident);
    const std::string other = *EncodeText(kKoi, kShort);
    std::vector<std::pair<std::string, std::function<TJudgement(const std::string&)>>> judges;
    for (const std::optional<TCharsetId> label :
         {std::optional(kKoi), std::optional<TCharsetId>(), std::optional(kWin),
          std::optional(kUtf8), std::optional(kKoi)})
        judges.emplace_back(
            "labelled " + (label ? std::string(CharsetName(*label)) : std::string("nothing")),
            [label](const std::string& bytes) { return JudgeDamage(bytes, label); });
    judges.emplace_back("beside a damaged body", [&](const std::string& bytes) {
        return JudgeInCompany({bytes, std::nullopt}, damagedBody);
    });
    judges.emplace_back("labelled windows-1251 beside a clean body", [&](const std::string& bytes) {
        return JudgeInCompany({bytes, kWin}, cleanBody);
    });
    judges.emplace_back("together with another text", [&](const std::string& bytes) {
        return JudgeTogether({{bytes, kKoi}, {other, kKoi}});
    });
    for (const auto& [name, bytes] : texts) {
        std::vector<TJudgement> alone;
        for (const auto& judge : judges)
            alone.push_back(judge.second(bytes));
        const TJudgementMemo memo;
        for (std::size_t i = 0; i < judges.size(); ++i) {
            const TJudgement judgement = judges[i].second(bytes);
            const std::string where = std::string(name) + " " + judges[i].first;
            EXPECT_EQ(judgement.Kind, alone[i].Kind) << where;
            EXPECT_EQ(judgement.Chain, alone[i].Chain)
                << where << ": " << Describe(judgement.Chain);
            EXPECT_EQ(judgement.Confidence, alone[i].Confidence) << where;
            EXPECT_EQ(judgement.Confident, alone[i].Confident) << where;
            EXPECT_EQ(judgement.LabelWrong, alone[i].LabelWrong) << where;
            EXPECT_EQ(judgement.ForeignCharset, alone[i].ForeignCharset) << where;
        }
    }
}

} // namespace
} // namespace vorn
