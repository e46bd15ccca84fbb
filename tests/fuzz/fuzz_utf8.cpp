// The UTF-8 decoder on arbitrary bytes: it never fails, a sequence never claims bytes that are
// not there, and every ASCII byte that a sequence starts with comes back in its place.
#include "codec/UTF8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string decoded = vorn::DecodeUTF8(text);
    Check(decoded.size() <= text.size());

    // The walk DecodeUTF8 makes: a decoded sequence, or one byte for "?".
    std::size_t steps = 0;
    bool asciiOnly = true;
    for (std::size_t at = 0; at < text.size(); ++steps) {
        const std::string_view rest = text.substr(at);
        const auto lead = static_cast<unsigned char>(rest[0]);
        asciiOnly = asciiOnly && lead < 0x80;
        const auto sequence = vorn::DecodeUTF8Char(rest);
        if (lead < 0x80)
            Check(sequence && sequence->Length == 1 && sequence->Char == lead);
        if (!sequence) {
            ++at;
            continue;
        }
        Check(sequence->Length >= 1 && sequence->Length <= rest.size());
        for (std::size_t i = 1; i < sequence->Length; ++i)
            Check(IsContinuation(static_cast<unsigned char>(rest[i])));
        // Without its last byte the same sequence is cut off.
        Check(!vorn::DecodeUTF8Char(rest.substr(0, sequence->Length - 1)));
        if (lead < 0x80)
            Check(steps < decoded.size() && decoded[steps] == rest[0]);
        at += sequence->Length;
    }
    // The portable code-page conversion writes one byte per character.
    Check(decoded.size() == steps);
    if (asciiOnly)
        Check(decoded == text);
    Check(!vorn::DecodeUTF8Char(std::string_view()));
    return 0;
}
