// The encoded-word decoder and the quoted-printable decoder on arbitrary bytes: neither may
// raise; a decoded word lies inside its line; quoted-printable output never grows.
#include "mime/rfc1522Headers.h"

#include "codec/Base64.h"
#include "codec/QuotedPrintable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    vorn::T1522DecodedHeader header;
    if (vorn::DecodeEncodedWord(text, header)) {
        Check(header.Position >= 1 && header.Length >= 9); // "=?c?q?x?=" is the shortest word
        const auto first = static_cast<std::size_t>(header.Position - 1);
        const auto length = static_cast<std::size_t>(header.Length);
        Check(first + length <= text.size());
        Check(text.substr(first, 2) == "=?" && text.substr(first + length - 2, 2) == "?=");
    }

    const std::string decoded = vorn::DecodeQuotedPrintable(text);
    Check(decoded.size() <= text.size());

    // The word decoders may raise, but only their plain runtime errors.
    try {
        vorn::DecodeQText(text);
    } catch (const std::runtime_error&) {
    }
    try {
        vorn::DecodeBase64(text);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
