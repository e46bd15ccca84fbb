// The MIME walk on small messages, well formed and not: the tree of parts with their places,
// types, charsets, transfer encodings, bodies and defects, the same whatever pieces the bytes
// come in, and every byte handed on once, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mime/MimeWalk.h"

namespace vorn {
namespace {

// Records the walk: one line per part in the order parts begin, and every byte handed on.
class TRecorder : public TMimeWalkHandler {
public:
    // Keeps a view, not a copy: the message must outlive the recorder.
    explicit TRecorder(std::string_view message) : FMessage(message) {}

    // At this point FAll holds what was handed on before the part, so its size must be the part's
    // offset. The check has to come before the headers are added. The header bytes include the
    // empty line that ends them, which is why BodyBegin follows from their length.
    void PartBegin(const TMimePart& part, std::string_view headers) override {
        EXPECT_EQ(part.Begin, FAll.size());
        EXPECT_EQ(part.BodyBegin, part.Begin + headers.size());
        FAll += headers;
        // Taken before the two vectors grow, the size is the index of the new entry. The line
        // stays empty until PartEnd, so a parent keeps its place above its children though it ends
        // after them.
        FOpen.push_back(FLines.size());
        FLines.emplace_back();
        FBodies.emplace_back();
    }
    // May come many times for one part, so the bytes are gathered. They go to the innermost open
    // part.
    void PartBody(const TMimePart&, std::string_view bytes) override {
        FAll += bytes;
        FBodies[FOpen.back()] += bytes;
    }
    // The line is built here and not in PartBegin because the body and defects such as a missing
    // closing boundary are known only once the part is over. Parts must end innermost first, or
    // the line would land on another part's index.
    void PartEnd(const TMimePart& part) override {
        const std::size_t index = FOpen.back();
        FOpen.pop_back();
        // A multipart at the top has an empty place, so its line starts with a blank, as in "
        // multipart/mixed"; a single part at the top is "1".
        std::string line = part.Place + " " + part.Type;
        if (!part.Charset.empty())
            line += ";" + part.Charset;
        if (!part.EncodingName.empty())
            line += " " + part.EncodingName;
        if (part.Signed)
            line += " signed";
        // Containers show no body, since their content appears in the lines of their children. A
        // multipart without a boundary has no children and is expected with its body quoted, so
        // Multipart must be false for it.
        if (!part.Multipart && !part.Message) {
            line += " \"" + FBodies[index] + "\"";
            // The body's range in the message holds the same bytes.
            EXPECT_EQ(FMessage.substr(part.BodyBegin, part.BodyEnd - part.BodyBegin),
                      FBodies[index]);
        }
        for (const TMimeDefect defect : part.Defects)
            line += " !" + std::to_string(static_cast<int>(defect));
        FLines[index] = line;
    }
    // These bytes count toward the whole message but enter no part's body, so a boundary line
    // wrongly taken for body shows up in the tree.
    void Structure(std::string_view bytes) override { FAll += bytes; }

    // A part that began and never ended leaves an empty line here, which fails the comparison.
    std::string Tree() const {
        std::string tree;
        for (const std::string& line : FLines)
            tree += line + "\n";
        return tree;
    }
    const std::string& All() const { return FAll; }

private:
    std::string_view FMessage;
    std::string FAll;
    std::vector<std::string> FLines;
    // Runs parallel to FLines, one entry per part.
    std::vector<std::string> FBodies;
    // A stack of indexes into FLines and FBodies, the innermost open part last.
    std::vector<std::size_t> FOpen;
};

// The piece size must not be zero, or the loop would not advance; substr shortens the last piece.
// The tree is read after Finish, because a part still open at the end of the input gets its line
// only when it ends.
std::string Walk(std::string_view message, std::size_t piece) {
    TRecorder recorder(message);
    TMimeWalk walk(recorder);
    for (std::size_t at = 0; at < message.size(); at += piece)
        walk.Feed(message.substr(at, piece));
    walk.Finish();
    EXPECT_EQ(recorder.All(), message) << "every byte once, in order";
    return recorder.Tree();
}

// Defects are compared by their numbers, taken from the enumerators, so reordering the enum does
// not break the expected trees.
constexpr int kNoSeparator = static_cast<int>(TMimeDefect::MissingHeaderBodySeparator);
constexpr int kNoStart = static_cast<int>(TMimeDefect::StartBoundaryNotFound);
constexpr int kNoClose = static_cast<int>(TMimeDefect::CloseBoundaryNotFound);
constexpr int kNoBoundary = static_cast<int>(TMimeDefect::NoBoundaryInMultipart);
constexpr int kBadType = static_cast<int>(TMimeDefect::InvalidContentType);

// Must write a defect exactly as TRecorder::PartEnd does.
std::string Defect(int defect) {
    return " !" + std::to_string(defect);
}

TEST(MimeWalk, ReadsTheTreeAsMailReadersDo) {
    struct TCase {
        const char* Name;
        std::string Message;
        std::string Tree;
    };
    // In the expected trees a child's place adds its number to its parent's: part 1 of part 1 is
    // 1.1, and children of a top multipart are 1, 2 and so on. Only one line end goes with a
    // boundary: "<p>x</p>" followed by two of them keeps the first in its body, while "plain"
    // followed by one keeps none.
    const TCase kCases[] = {
        {"one text part",
         "Subject: a\nContent-Type: text/plain; charset=KOI8-R\nContent-Transfer-Encoding: "
         "8bit\n\nbody\n",
         "1 text/plain;koi8-r 8bit \"body\n\"\n"},
        {"a bare text has no header block", "Just text\n\nmore\n",
         "1 text/plain \"Just text\n\nmore\n\"\n"},
        {"alternatives: the line end before a boundary is the boundary's",
         "Content-Type: multipart/alternative; boundary=b\n\npreamble\n--b\nContent-Type: "
         "text/plain\n\nplain\n--b\nContent-Type: text/html; charset=\"utf-8\"\n\n<p>x</p>\n\n--"
         "b--\nepilogue\n",
         " multipart/alternative\n1 text/plain \"plain\"\n2 text/html;utf-8 \"<p>x</p>\n\"\n"},
        {"nested, an attachment in base64",
         "Content-Type: multipart/mixed; boundary=\"o\"\n\n--o\nContent-Type: "
         "multipart/alternative; boundary=i\n\n--i\n\nplain\n--i\nContent-Type: text/html\n\nhtml\n"
         "--i--\n--o\nContent-Type: application/pdf\nContent-Transfer-Encoding: BASE64\n\nAAAA\n"
         "--o--\n",
         " multipart/mixed\n1 multipart/alternative\n1.1 text/plain \"plain\"\n1.2 text/html "
         "\"html\"\n2 application/pdf base64 \"AAAA\"\n"},
        {"a message/rfc822 part walked into",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nintro\n--b\nContent-Type: "
         "message/rfc822\n\nSubject: inner\nContent-Type: text/plain; charset=koi8-r\n\ninner "
         "body\n--b--\n",
         " multipart/mixed\n1 text/plain \"intro\"\n2 message/rfc822\n2.1 text/plain;koi8-r "
         "\"inner body\"\n"},
        {"parameters folded, quoted, in any case",
         "Content-Type: Multipart/Mixed;\n\tBOUNDARY=\"a b\" (comment)\n\n--a b\nContent-Type: "
         "TEXT/Plain;\n charset = \"Windows-1251\"\n\nx\n--a b--\n",
         " multipart/mixed\n1 text/plain;windows-1251 \"x\"\n"},
        {"boundary lines with trailing blanks; a line that only begins like one is body",
         "Content-Type: multipart/mixed; boundary=b\n\n--b \t\n\n--bX\n-- b\n--b--  \n",
         " multipart/mixed\n1 text/plain \"--bX\n-- b\"\n"},
        {"CR LF line ends",
         "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
         "one\r\ntwo\r\n--b--\r\n",
         " multipart/mixed\n1 text/plain \"one\r\ntwo\"\n"},
        {"no empty line after the headers",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\nbody line\n"
         "--b--\n",
         " multipart/mixed\n1 text/plain \"body line\"" + Defect(kNoSeparator) + "\n"},
        {"parts without Content-Type: text/plain, in a digest message/rfc822",
         "Content-Type: multipart/digest; boundary=d\n\n--d\n\nSubject: s\n\ndigest text\n--d--\n",
         " multipart/digest\n1 message/rfc822\n1.1 text/plain \"digest text\"\n"},
        {"a missing final boundary",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nlast part\n",
         " multipart/mixed" + Defect(kNoClose) + "\n1 text/plain \"last part\n\"\n"},
        {"an outer boundary ends an inner multipart left open",
         "Content-Type: multipart/mixed; boundary=o\n\n--o\nContent-Type: multipart/alternative; "
         "boundary=i\n\n--i\n\na\n--o\n\nb\n--o--\n",
         " multipart/mixed\n1 multipart/alternative" + Defect(kNoClose) +
             "\n1.1 text/plain \"a\"\n"
             "2 text/plain \"b\"\n"},
        {"a boundary that never comes",
         "Content-Type: multipart/mixed; boundary=b\n\nno parts here\n",
         " multipart/mixed" + Defect(kNoStart) + "\n"},
        {"a multipart without a boundary is one opaque part",
         "Content-Type: multipart/mixed\n\n--x\nbody\n",
         "1 multipart/mixed \"--x\nbody\n\"" + Defect(kNoBoundary) + "\n"},
        {"a type without a subtype reads as text/plain",
         "Content-Type: text\nContent-Transfer-Encoding: x-uuencode\n\nbegin 644\n",
         "1 text/plain x-uuencode \"begin 644\n\"" + Defect(kBadType) + "\n"},
        {"signed parts",
         "Content-Type: multipart/signed; boundary=s\n\n--s\n\nsigned text\n--s\n"
         "Content-Type: application/pgp-signature\n\nsig\n--s--\n",
         " multipart/signed signed\n1 text/plain signed \"signed text\"\n2 "
         "application/pgp-signature signed \"sig\"\n"},
        {"headers end at a boundary",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n--b--\n",
         " multipart/mixed\n1 text/plain \"\"\n"},
        {"an mbox line before the fields", "From a@b Sat Jan  2 10:00:00 2027\nSubject: s\n\nx\n",
         "1 text/plain \"x\n\"\n"},
    };
    // The whole message at once is the plain case. Pieces of one to seven bytes cut boundary
    // lines, header names and CR LF pairs at varying points, and the tree must not depend on
    // where.
    for (const TCase& c : kCases) {
        for (const std::size_t piece : {c.Message.size(), std::size_t{1}, std::size_t{2},
                                        std::size_t{3}, std::size_t{7}, std::size_t{64}})
            EXPECT_EQ(Walk(c.Message, piece), c.Tree) << c.Name << ", pieces of " << piece;
    }
}

TEST(MimeWalk, LongLinesPassInPiecesAndStillEndAtABoundary) {
    const std::string longLine(5000, 'A');
    // Reads like a boundary line with trailing blanks for 3003 bytes, until the final "x" makes it
    // body. The walk must not settle on a boundary before it sees the rest of the line, nor lose
    // the blanks it has passed.
    const std::string longDashes = "--b" + std::string(3000, ' ') + "x";
    // The last long line ends in CR CR LF. Only the CR LF belongs to the boundary after it, so the
    // expected body ends in a lone CR.
    const std::string message = "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\n" +
                                longLine + "\r\n" + longDashes + "\r\n" + longLine +
                                "\r\r\n--b--\r\n";
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{100}, std::size_t{4096}, message.size()})
        EXPECT_EQ(Walk(message, piece), " multipart/mixed\n1 text/plain \"" + longLine + "\r\n" +
                                            longDashes + "\r\n" + longLine + "\r\"\n")
            << piece;
}

// The loop includes kMostMimeDepth itself, so one more multipart is nested than that number. Each
// has a boundary of its own, so no inner line can be taken for an outer one; "--b10" is not "--b1"
// with blanks after it.
TEST(MimeWalk, NestingPastTheLimitIsReadAsOnePart) {
    std::string message;
    for (int depth = 0; depth <= kMostMimeDepth; ++depth)
        message += "Content-Type: multipart/mixed; boundary=b" + std::to_string(depth) + "\n\n--b" +
                   std::to_string(depth) + "\n";
    message += "\ntext\n";
    const std::string tree = Walk(message, 4096);
    // Looks just for the defect's mark somewhere in the tree, as the parts left open add marks of
    // their own.
    EXPECT_NE(tree.find(" !" + std::to_string(static_cast<int>(TMimeDefect::TooDeep))),
              std::string::npos)
        << tree;
}

TEST(MimeWalk, TransferEncodingsByName) {
    struct TCase {
        const char* Name;
        TTransferEncoding Encoding;
    };
    // An absent encoding, given as an empty name, means 7bit. Case and surrounding blanks do not
    // matter, but the name must match in full: "base-64" is Unknown, not Base64 and not the 7bit
    // default.
    const TCase kCases[] = {
        {"", TTransferEncoding::SevenBit},
        {" 7BIT ", TTransferEncoding::SevenBit},
        {"8bit", TTransferEncoding::EightBit},
        {"Binary", TTransferEncoding::Binary},
        {"Quoted-Printable", TTransferEncoding::QuotedPrintable},
        {"base64", TTransferEncoding::Base64},
        {"x-uuencode", TTransferEncoding::Unknown},
        {"base-64", TTransferEncoding::Unknown},
    };
    for (const TCase& c : kCases)
        EXPECT_EQ(TransferEncodingOf(c.Name), c.Encoding) << c.Name;
}

} // namespace
} // namespace vorn
