// Every vectorised variant against the Scalar path on arbitrary bytes: the code tables, UTF-8,
// Base64 and quoted-printable (encoded words, the window's and mail bodies') give the same bytes
// (or raise the same message) whichever variant runs; transliteration gives each byte's table entry
// in turn.
#include "codec/Base64.h"
#include "codec/Encodings.h"
#include "codec/FastPath.h"
#include "codec/QuotedPrintable.h"
#include "codec/Translit.h"
#include "codec/UTF8.h"
#include "plugin/ModuleStartup.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Base64(std::string_view text) {
    return vorn::DecodeBase64(text);
}

std::string QuotedPrintable(std::string_view text) {
    return vorn::DecodeQuotedPrintable(text);
}

// The body decoders' bytes and count together.
std::string Base64Body(std::string_view text) {
    std::string out;
    const std::size_t skipped = vorn::DecodeBase64Body(text, out);
    return out + "|" + std::to_string(skipped);
}

std::string QuotedPrintableBody(std::string_view text) {
    std::string out;
    const std::size_t malformed = vorn::DecodeQuotedPrintableBody(text, out);
    return out + "|" + std::to_string(malformed);
}

std::string Base64BodyEncoding(std::string_view data) {
    return vorn::EncodeBase64Body(data);
}

std::string QuotedPrintableBodyEncoding(std::string_view data) {
    return vorn::EncodeQuotedPrintableBody(data);
}

using TOperation = std::string (*)(std::string_view);
constexpr TOperation kOperations[] = {vorn::Win2KOI,
                                      vorn::KOI2Win,
                                      vorn::DecodeUTF8,
                                      Base64,
                                      QuotedPrintable,
                                      Base64Body,
                                      QuotedPrintableBody,
                                      Base64BodyEncoding,
                                      QuotedPrintableBodyEncoding};

// The bytes, or the message raised, marked so that neither passes for the other.
std::string Outcome(TOperation operation, std::string_view text) {
    try {
        return "decoded:" + operation(text);
    } catch (const std::exception& e) {
        return std::string("raised:") + e.what();
    }
}

const std::vector<vorn::TFastPath>& Paths() {
    static const std::vector<vorn::TFastPath> paths = [] {
        vorn::BuildTables();
        return vorn::AvailableFastPaths();
    }();
    return paths;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<vorn::TFastPath>& paths = Paths();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const TOperation operation : kOperations) {
        std::string expected;
        {
            vorn::TForcedFastPath scalar(vorn::TFastPath::Scalar);
            expected = Outcome(operation, text);
        }
        for (const vorn::TFastPath path : paths) {
            vorn::TForcedFastPath force(path);
            VORN_FUZZ_CHECK(Outcome(operation, text) == expected);
        }
    }
    std::string latin;
    for (const char c : text)
        latin += vorn::TranslitTable[static_cast<unsigned char>(c)];
    VORN_FUZZ_CHECK(vorn::Transliterate(text) == latin);
    return 0;
}
