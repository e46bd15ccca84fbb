// Sentences in other languages and in Cyrillic that is not Russian, and their bytes in the
// charsets those languages are written in, for the tests of text that is not damage.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/ForeignModel.h"
#include "codec/Charsets.h"

namespace vorn::test {

// The text in one of the single-byte readings of another language (kForeignReadings) or in a
// charset of TCharsetId by its name; nothing when the charset lacks a character.
inline std::optional<std::string> EncodeIn(std::string_view charset, std::u32string_view text) {
    for (const TForeignReadingDef& reading : kForeignReadings) {
        if (charset != reading.Name)
            continue;
        std::string out;
        for (char32_t c : text) {
            if (c < 0x80) {
                out += static_cast<char>(c);
                continue;
            }
            std::size_t at = 0;
            while (at < reading.UpperHalf.size() && reading.UpperHalf[at] != c)
                ++at;
            if (at == reading.UpperHalf.size())
                return std::nullopt;
            out += static_cast<char>(0x80 + at);
        }
        return out;
    }
    const auto id = CharsetByName(charset);
    return id ? EncodeText(*id, text) : std::nullopt;
}

struct TForeignText {
    const char* Name;
    const char* Charset; // as mail labels it
    std::u32string Text;
    const char* Script; // as vorn analyze names it
};

// One or more for each kind of mail that used to be taken for damage: Latin languages in their
// single-byte charsets, Greek, Hebrew and Turkish in theirs, and UTF-8 in other scripts.
inline const std::vector<TForeignText>& ForeignTexts() {
    static const std::vector<TForeignText> texts = {
        {"FrenchWindows1252", "windows-1252",
         U"Voilà une lettre écrite en français : à bientôt, chère amie, et merci pour le gâteau.",
         "Latin"},
        {"GermanWindows1252", "windows-1252",
         U"Schöne Grüße aus München! Wir freuen uns über Ihren Brief und schicken Äpfel.", "Latin"},
        {"SpanishWindows1252", "windows-1252",
         U"¿Qué tal? Mañana vamos a la montaña con los niños, si el día está bonito.", "Latin"},
        {"ItalianWindows1252", "windows-1252",
         U"Perché non è venuto? La città è più bella di sera, però fa freddo.", "Latin"},
        {"PolishIso88592", "iso-8859-2",
         U"Zażółć gęślą jaźń. Dziękuję za list, odpiszę jutro po południu.", "Latin"},
        {"CzechWindows1250", "windows-1250",
         U"Příliš žluťoučký kůň úpěl ďábelské ódy. Děkuji za dopis, brzy napíšu.", "Latin"},
        {"HungarianIso88592", "iso-8859-2",
         U"Árvíztűrő tükörfúrógép. Köszönöm a levelét, holnap válaszolok önnek.", "Latin"},
        {"TurkishWindows1254", "windows-1254",
         U"Günaydın! Yarın İstanbul'a gidiyoruz, çok güzel bir şehir değil mi?", "Latin"},
        {"GreekIso88597", "iso-8859-7",
         U"Καλημέρα σας, τι κάνετε; Σας ευχαριστώ πολύ για το γράμμα σας.", "Greek"},
        {"HebrewWindows1255", "windows-1255", U"שלום, מה שלומך? תודה רבה על המכתב, נדבר מחר בבוקר.",
         "Hebrew"},
        {"FrenchUtf8", "utf-8", U"Voilà une lettre écrite en français, à bientôt.", "Latin"},
        // No wrong reading can show ż or ł: the text has no reading to undo at all.
        {"PolishUtf8", "utf-8",
         U"Zażółć gęślą jaźń. Dziękuję za list, odpiszę jutro po południu, bo dziś nie mam czasu.",
         "Latin"},
        {"GreekUtf8", "utf-8", U"Καλημέρα σας, τι κάνετε σήμερα;", "Greek"},
        {"HebrewUtf8", "utf-8", U"שלום, מה שלומך היום?", "Hebrew"},
        {"ChineseUtf8", "utf-8", U"你好，今天天气很好，我们去公园散步吧。", "Han"},
        {"JapaneseUtf8", "utf-8", U"こんにちは、今日はいい天気ですね。", "Kana"},
        {"KoreanUtf8", "utf-8", U"안녕하세요, 오늘 날씨가 정말 좋네요.", "Hangul"},
    };
    return texts;
}

// Cyrillic that is not Russian, in the charsets Vorn reads.
inline const std::vector<TForeignText>& OtherCyrillicTexts() {
    static const std::vector<TForeignText> texts = {
        {"UkrainianWindows1251", "windows-1251",
         U"Привіт! Як справи? Я їду до Києва, там є гарні парки й ґанки.", "Cyrillic"},
        {"UkrainianUtf8", "utf-8", U"Привіт! Як справи? Я їду до Києва, там є гарні парки.",
         "Cyrillic"},
        {"BulgarianWindows1251", "windows-1251",
         U"Здравей, как си? Днес ще ходим в планината с децата.", "Cyrillic"},
        {"SerbianWindows1251", "windows-1251",
         U"Добар дан, како сте? Ђорђе и Љиљана су отишли у Београд.", "Cyrillic"},
        {"SerbianIso88595", "iso-8859-5",
         U"Добар дан, како сте? Ђорђе и Љиљана су отишли у Београд.", "Cyrillic"},
    };
    return texts;
}

} // namespace vorn::test
