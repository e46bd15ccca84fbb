// SetMessageCharset on arbitrary messages: it must never raise, keep the number of lines, and
// change a line only by putting the new name in place of its first "iso-8859-1".
#include "mime/MimeParse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

vorn::TLines SplitAtLF(std::string_view text) {
    vorn::TLines lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void CheckRewrite(const vorn::TLines& original, std::string_view charsetName) {
    constexpr std::string_view kOld = "iso-8859-1";
    vorn::TLines message = original;
    vorn::SetMessageCharset(message, charsetName);
    Check(message.size() == original.size());
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] == original[i])
            continue;
        const std::size_t at = original[i].find(kOld);
        Check(at != std::string::npos);
        std::string expected = original[i];
        expected.replace(at, kOld.size(), charsetName);
        Check(message[i] == expected);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vorn::TLines message =
        SplitAtLF(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckRewrite(message, "koi8-r");
    CheckRewrite(message, "windows-1251");
    return 0;
}
