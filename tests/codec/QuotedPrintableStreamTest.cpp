// The quoted-printable decoder that takes a text in pieces, on every path: what the whole text
// decodes to, wherever the cuts fall.
#include <gtest/gtest.h>

#include <string>

#include "codec/FastPath.h"
#include "codec/QuotedPrintable.h"
#include "tests/support/VectorPaths.h"

namespace vorn {
namespace {

// Texts where a cut falls inside escapes, soft breaks and runs of blanks after an "=".
const char* const kQuotedPrintable[] = {
    "=41=42=\r\n=43 x",     "a=\r\nb=3D=C1\r\n",
    "==41=4=ZZ=\r=\n=\r\n", "=    \t  \r\n=  \t x= \r \r\nend=",
    "=0D=A\r\n=\n=\r",
};

void ExpectPiecesDecodeAsTheWhole() {
    for (const std::string text : kQuotedPrintable) {
        const std::string whole = DecodeQuotedPrintable(text);
        for (std::size_t i = 0; i <= text.size(); ++i) {
            for (std::size_t j = i; j <= text.size(); ++j) {
                TQuotedPrintableStream stream;
                std::string out;
                stream.Write(std::string_view(text).substr(0, i), out);
                stream.Write(std::string_view(text).substr(i, j - i), out);
                stream.Write(std::string_view(text).substr(j), out);
                stream.Finish(out);
                ASSERT_EQ(out, whole) << text << " cut at " << i << " and " << j;
            }
        }
    }
    // a run of blanks after "=" longer than any piece is not held whole
    TQuotedPrintableStream stream;
    std::string out;
    stream.Write("a=", out);
    for (int i = 0; i < 1000; ++i)
        stream.Write(std::string(1000, ' '), out);
    stream.Write("\r\nb", out);
    stream.Finish(out);
    EXPECT_EQ(out, "ab");
}

TEST(TQuotedPrintableStream, PiecesDecodeAsTheWholeOnTheScalarPath) {
    TForcedFastPath scalar(TFastPath::Scalar);
    ExpectPiecesDecodeAsTheWhole();
}

class QuotedPrintableStreamPaths : public ::testing::TestWithParam<TFastPath> {
protected:
    TForcedFastPath force_{GetParam()};
};

TEST_P(QuotedPrintableStreamPaths, PiecesDecodeAsTheWhole) {
    ExpectPiecesDecodeAsTheWhole();
}

INSTANTIATE_TEST_SUITE_P(Mime, QuotedPrintableStreamPaths, ::testing::ValuesIn(test::VectorPaths()),
                         [](const auto& row) { return std::string(FastPathName(row.param)); });

} // namespace
} // namespace vorn
