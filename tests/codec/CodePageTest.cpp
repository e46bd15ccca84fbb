// The portable conversion: Windows-1251 directly, "?" for what it lacks.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/CodePage.h"

namespace vorn {
namespace {

struct TCharCase {
    char16_t Char;
    unsigned char Expected;
};

TEST(CodePage, CharactersOfWindows1251) {
    const TCharCase cases[] = {
        {u'A', 'A'},  {u'\0', 0x00}, {0x7F, 0x7F}, {u'Ђ', 0x80}, {u'€', 0x88},
        {u'™', 0x99}, {u'џ', 0x9F},  {0xA0, 0xA0}, {u'Ё', 0xA8}, {u'©', 0xA9},
        {u'°', 0xB0}, {u'і', 0xB3},  {u'ё', 0xB8}, {u'№', 0xB9}, {u'ї', 0xBF},
        {u'А', 0xC0}, {u'Я', 0xDF},  {u'а', 0xE0}, {u'я', 0xFF},
    };
    for (const TCharCase& c : cases) {
        const std::string got = platform::WideToWindows1251(std::u16string(1, c.Char));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(static_cast<unsigned char>(got[0]), c.Expected)
            << "U+" << std::hex << static_cast<int>(c.Char);
    }
}

TEST(CodePage, CharactersItLacksBecomeQuestionMarks) {
    // U+0098 is a control character, not the unassigned byte 98.
    const std::u16string lacking = {0x0098, 0x00C0, 0x4E2D, 0xD800, 0xFFFD, 0xFFFF};
    EXPECT_EQ(platform::WideToWindows1251(lacking), std::string(lacking.size(), '?'));
}

// Every byte but the unassigned 98 has exactly one character, and no two characters share one.
TEST(CodePage, CoversEveryAssignedByteOnce) {
    std::set<unsigned char> bytes;
    int mapped = 0;
    for (int c = 0; c <= 0xFFFF; ++c) {
        const std::string got =
            platform::WideToWindows1251(std::u16string(1, static_cast<char16_t>(c)));
        ASSERT_EQ(got.size(), 1u);
        if (got[0] == '?' && c != u'?')
            continue;
        ++mapped;
        bytes.insert(static_cast<unsigned char>(got[0]));
    }
    EXPECT_EQ(mapped, 255);
    EXPECT_EQ(bytes.size(), 255u);
    EXPECT_EQ(bytes.count(0x98), 0u);
}

// Long texts are converted several characters at a time where they hold only ASCII and Russian
// letters: every character, at every position in such a block, gives its own byte.
TEST(CodePage, LongTextsGiveEachCharactersOwnByte) {
    std::u16string all;
    std::string expected;
    for (int c = 0; c <= 0xFFFF; ++c) {
        all += static_cast<char16_t>(c);
        expected += platform::WideToWindows1251(std::u16string(1, static_cast<char16_t>(c)));
    }
    for (std::size_t skip = 0; skip < 8; ++skip)
        ASSERT_EQ(platform::WideToWindows1251(std::u16string_view(all).substr(skip)),
                  expected.substr(skip))
            << "from U+" << std::hex << skip;
    // Letters with one character that breaks the block at each place.
    const std::u16string letters = u"абвгдежзийклмноп";
    for (std::size_t at = 0; at < letters.size(); ++at) {
        std::u16string text = letters;
        text[at] = u'€';
        std::string bytes = "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF";
        bytes[at] = '\x88';
        EXPECT_EQ(platform::WideToWindows1251(text), bytes) << "euro sign at " << at;
    }
}

TEST(CodePage, KeepsOneBytePerCharacter) {
    EXPECT_EQ(platform::WideToWindows1251(u""), "");
    EXPECT_EQ(platform::WideToWindows1251(u"Да\r\n€"), "\xC4\xE0\r\n\x88");
}

} // namespace
} // namespace vorn
