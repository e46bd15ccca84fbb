// A message's head split into fields and the body's start; texts that are no message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mime/MessageHead.h"

namespace vorn {
namespace {

// Splits small messages and compares what SplitMessage returns with the bytes each case expects,
// then feeds it texts that must give no result. The offsets in the result point into the original
// text, so the checks cut that text with them rather than compare numbers. In the LF case the
// first field is bytes 0 to 12 with its value from 8, the second 12 to 20 with its value from 15,
// and the body starts at 21, past the empty line.
TEST(MessageHead, SplitsFieldsAndFindsTheBody) {
    struct TCase {
        const char* Name;
        std::string Text;
        std::vector<std::string> Fields; // each field's bytes
        std::vector<std::string> Values; // after each colon
        std::vector<bool> EightBit;
        std::string Body;
    };
    const TCase kCases[] = {
        {"LF",
         "Subject: hi\nTo: a@b\n\nbody\n",
         {"Subject: hi\n", "To: a@b\n"},
         {" hi\n", " a@b\n"},
         {false, false},
         "body\n"},
        {"CR LF", "Subject: hi\r\n\r\nbody", {"Subject: hi\r\n"}, {" hi\r\n"}, {false}, "body"},
        {"a folded field is one field",
         "Subject: a\n\tb\nX-A: \xE1\n\n",
         {"Subject: a\n\tb\n", "X-A: \xE1\n"},
         {" a\n\tb\n", " \xE1\n"},
         {false, true},
         ""},
        {"8-bit in a continuation line",
         "Subject: a\n \xC1\n\nx",
         {"Subject: a\n \xC1\n"},
         {" a\n \xC1\n"},
         {true},
         "x"},
        {"an mbox line first stays a field of its own",
         "From a@b Sat Jan  2 10:00:00 2027\nSubject: s\n\n",
         {"From a@b Sat Jan  2 10:00:00 2027\n", "Subject: s\n"},
         {"From a@b Sat Jan  2 10:00:00 2027\n", " s\n"},
         {false, false},
         ""},
    };
    // ASSERT rather than EXPECT for the result and the field count: the lines below dereference
    // the one and index by the other.
    for (const TCase& c : kCases) {
        const auto head = SplitMessage(c.Text);
        ASSERT_TRUE(head) << c.Name;
        ASSERT_EQ(head->Fields.size(), c.Fields.size()) << c.Name;
        for (std::size_t f = 0; f < c.Fields.size(); ++f) {
            const THeaderField& field = head->Fields[f];
            // End is one past the field's line end, continuation lines included. For the mbox
            // line, which has no name, ValueBegin equals Begin.
            EXPECT_EQ(c.Text.substr(field.Begin, field.End - field.Begin), c.Fields[f]) << c.Name;
            EXPECT_EQ(c.Text.substr(field.ValueBegin, field.End - field.ValueBegin), c.Values[f])
                << c.Name;
            EXPECT_EQ(field.EightBit, c.EightBit[f]) << c.Name;
        }
        // With no body, BodyStart equals the text's size, which substr accepts and answers with an
        // empty string.
        EXPECT_EQ(c.Text.substr(head->BodyStart), c.Body) << c.Name;
    }
}

TEST(MessageHead, ATextThatIsNoMessageHasNoHead) {
    // The last text is nine bytes over kMostHeaderBytes before its first line end, so its
    // well-formed end must not be found.
    const std::string kCases[] = {
        "Just a line of text\n\nand more\n", // the first line is no field
        "Subject: a header that never ends\n",
        "\nSubject: after an empty line\n\n",
        " continued: first\n\n",
        "Subject: a\nnot a field\n\n",
        ": no name\n\n",
        "Subject: " + std::string(kMostHeaderBytes, 'x') + "\n\n", // past the head's reach
    };
    for (const std::string& text : kCases)
        EXPECT_FALSE(SplitMessage(text)) << text.substr(0, 40);
}

} // namespace
} // namespace vorn
