// Russian running text in Windows-1251 for the benchmarks: words drawn at random, with a fixed
// seed, so every run measures the same bytes.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace vorn::bench {

inline std::string CyrillicText(std::size_t size) {
    // "в на не что он с как это по но все она так его к мы было уже вы когда
    // только время сказал человек жизнь говорил теперь может новости стол
    // письмо почта привет сегодня", in Windows-1251.
    static const char* const kWords[] = {
        "\xE2",
        "\xED\xE0",
        "\xED\xE5",
        "\xF7\xF2\xEE",
        "\xEE\xED",
        "\xF1",
        "\xEA\xE0\xEA",
        "\xFD\xF2\xEE",
        "\xEF\xEE",
        "\xED\xEE",
        "\xE2\xF1\xE5",
        "\xEE\xED\xE0",
        "\xF2\xE0\xEA",
        "\xE5\xE3\xEE",
        "\xEA",
        "\xEC\xFB",
        "\xE1\xFB\xEB\xEE",
        "\xF3\xE6\xE5",
        "\xE2\xFB",
        "\xEA\xEE\xE3\xE4\xE0",
        "\xF2\xEE\xEB\xFC\xEA\xEE",
        "\xE2\xF0\xE5\xEC\xFF",
        "\xF1\xEA\xE0\xE7\xE0\xEB",
        "\xF7\xE5\xEB\xEE\xE2\xE5\xEA",
        "\xE6\xE8\xE7\xED\xFC",
        "\xE3\xEE\xE2\xEE\xF0\xE8\xEB",
        "\xF2\xE5\xEF\xE5\xF0\xFC",
        "\xEC\xEE\xE6\xE5\xF2",
        "\xED\xEE\xE2\xEE\xF1\xF2\xE8",
        "\xF1\xF2\xEE\xEB",
        "\xEF\xE8\xF1\xFC\xEC\xEE",
        "\xEF\xEE\xF7\xF2\xE0",
        "\xEF\xF0\xE8\xE2\xE5\xF2",
        "\xF1\xE5\xE3\xEE\xE4\xED\xFF",
    };
    constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
    std::mt19937 random(1251);
    std::uniform_int_distribution<std::size_t> word(0, kWordCount - 1);
    std::uniform_int_distribution<int> sentence(0, 11);
    std::string text;
    text.reserve(size + 16);
    while (text.size() < size) {
        text += kWords[word(random)];
        text += sentence(random) == 0 ? ".\r\n" : " ";
    }
    text.resize(size);
    return text;
}

// The same text with, after every ninth word, Ё, ё, « or » (all two bytes in UTF-8) and, with
// dashes, every second time one of the three-byte punctuation marks Windows-1251 has (— – № …)
// in their place.
inline std::string PunctuatedText(std::size_t size, bool dashes) {
    const std::string words = CyrillicText(size);
    std::string text;
    text.reserve(size + 8);
    std::size_t k = 0;
    for (const char c : words) {
        if (c == ' ' && ++k % 9 == 0) {
            static const char kTwo[] = {'\xA8', '\xB8', '\xAB', '\xBB'};
            static const char kThree[] = {'\x97', '\x96', '\xB9', '\x85'};
            text += ' ';
            text += (dashes && k % 2 == 0) ? kThree[k / 9 % 4] : kTwo[k / 9 % 4];
        }
        text += c;
    }
    text.resize(size);
    return text;
}

// The text as a mailer writes Russian text in quoted-printable: every byte above 7F (and "=") as
// =XX, lines of at most 76 characters with soft breaks; at most size bytes of it.
inline std::string QuotedPrintable(const std::string& text, std::size_t size) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string qp;
    std::size_t column = 0;
    for (const char c : text) {
        if (qp.size() >= size)
            break;
        const auto b = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n') {
            qp += c;
            column = 0;
            continue;
        }
        const bool escape = b >= 0x80 || c == '=';
        const std::size_t width = escape ? 3 : 1;
        if (column + width > 75) {
            qp += "=\r\n";
            column = 0;
        }
        if (escape) {
            qp += '=';
            qp += kHex[b >> 4];
            qp += kHex[b & 15];
        } else {
            qp += c;
        }
        column += width;
    }
    return qp;
}

} // namespace vorn::bench
