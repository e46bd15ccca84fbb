// The transfer encodings of mail bodies on arbitrary bytes: the decoders give in pieces what they
// give whole, never more bytes than the text has; the encoders' lines are at most 76 long, and
// what they write decodes back, with nothing skipped or malformed.
#include "codec/Base64.h"
#include "codec/QuotedPrintable.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

template <class TDecoder>
void CheckPieces(std::string_view text, std::size_t cut, const std::string& whole,
                 std::size_t count) {
    TDecoder decoder;
    std::string out;
    decoder.Feed(text.substr(0, cut), out);
    decoder.Feed(text.substr(cut), out);
    VORN_FUZZ_CHECK(decoder.Finish(out) == count);
    VORN_FUZZ_CHECK(out == whole);
}

void CheckLines(std::string_view text, std::size_t longest) {
    std::size_t column = 0;
    for (const char c : text) {
        column = c == '\n' ? 0 : column + 1;
        VORN_FUZZ_CHECK(column <= longest + 1); // the CR of CR LF
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);

    std::string base64;
    const std::size_t skipped = vorn::DecodeBase64Body(text, base64);
    VORN_FUZZ_CHECK(base64.size() <= size);
    CheckPieces<vorn::TBase64BodyDecoder>(text, cut, base64, skipped);
    std::string quoted;
    const std::size_t malformed = vorn::DecodeQuotedPrintableBody(text, quoted);
    VORN_FUZZ_CHECK(quoted.size() <= size);
    CheckPieces<vorn::TQuotedPrintableBodyDecoder>(text, cut, quoted, malformed);

    for (const vorn::TLineEnd lineEnd : {vorn::TLineEnd::CRLF, vorn::TLineEnd::LF}) {
        const std::string encoded = vorn::EncodeBase64Body(text, lineEnd);
        CheckLines(encoded, vorn::kBase64BodyLineLength);
        std::string back;
        VORN_FUZZ_CHECK(vorn::DecodeBase64Body(encoded, back) == 0);
        VORN_FUZZ_CHECK(back == text);

        const std::string quotedText = vorn::EncodeQuotedPrintableBody(text, lineEnd);
        CheckLines(quotedText, vorn::kQuotedPrintableLineLength);
        VORN_FUZZ_CHECK(vorn::DecodeQuotedPrintableBody(quotedText, back) == 0);
        // The text's line ends come back as lineEnd, every other byte as it was.
        std::string expected;
        for (std::size_t i = 0; i < size; ++i) {
            if (text[i] == '\n')
                expected += vorn::LineEndBytes(lineEnd);
            else if (!(text[i] == '\r' && i + 1 < size && text[i + 1] == '\n'))
                expected += text[i];
        }
        VORN_FUZZ_CHECK(back == expected);
    }
    return 0;
}
