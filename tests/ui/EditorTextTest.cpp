// The editor's wide text of our bytes: Windows-1251 by our own table, every byte back unchanged.
#include "ui/EditorText.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

std::string AllBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

TEST(EditorText, EveryByteComesBackUnchanged) {
    const std::string bytes = AllBytes() + AllBytes();
    const std::u16string shown = EditorTextFromBytes(bytes);
    ASSERT_EQ(shown.size(), bytes.size());
    EXPECT_EQ(shown.find(u'\0'), std::u16string::npos) << "a NUL would end the control's text";
    EXPECT_EQ(BytesFromEditorText(shown), bytes);
}

TEST(EditorText, ShowsWindows1251Characters) {
    struct TCase {
        unsigned char Byte;
        char16_t Shown;
    };
    const TCase cases[] = {
        {'A', u'A'},         {'\t', u'\t'},  {'\r', u'\r'},       {0x7F, 0x7F}, {0xC0, u'А'},
        {0xFF, u'я'},        {0xA8, u'Ё'},   {0xB8, u'ё'},        {0xB9, u'№'}, {0x88, u'€'},
        {0x80, u'Ђ'},        {0xA0, 0x00A0}, {0x00, kNulStandIn}, // shown as the stand-in for NUL
        {0x98, kByte98Char},                                      // unassigned in Windows-1251
    };
    for (const TCase& c : cases)
        EXPECT_EQ(EditorTextFromBytes(std::string(1, static_cast<char>(c.Byte))),
                  std::u16string(1, c.Shown))
            << "byte " << static_cast<int>(c.Byte);
}

TEST(EditorText, TypedCharactersOutsideTheCodePageBecomeQuestionMarks) {
    const std::u16string typed = u"Да\u4E2D\u00C0\uFFFD!";
    EXPECT_EQ(BytesFromEditorText(typed), "\xC4\xE0???"
                                          "!");
}

TEST(EditorText, OnlyTheEditorsOwnStandInBecomesANul) {
    // The symbol for NUL, typed or pasted, is a character Windows-1251 lacks, not a NUL byte.
    EXPECT_EQ(BytesFromEditorText(u"a\u2400b"), "a?b");
    EXPECT_EQ(BytesFromEditorText(EditorTextFromBytes(std::string("a\0b", 3)) + u"\u2400"),
              std::string("a\0b?", 4));
    EXPECT_EQ(EditorTextFromBytes(std::string(1, '\0')).find(u'\u2400'), std::u16string::npos);
}

} // namespace
} // namespace vorn
