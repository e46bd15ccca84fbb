#include "platform/CodePage.h"

#include <algorithm>
#include <climits>

#include <windows.h>

namespace vorn::platform {

std::string WideToAnsi(std::u16string_view text) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    std::string result;
    // The API counts in int, the output too, which can take three bytes a character when the
    // ANSI code page is UTF-8; longer texts go in pieces.
    constexpr std::size_t kMaxPiece = INT_MAX / 4;
    while (!text.empty()) {
        const std::size_t piece = std::min(text.size(), kMaxPiece);
        const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
        const int wideCount = static_cast<int>(piece);
        const int needed =
            WideCharToMultiByte(CP_ACP, 0, wide, wideCount, nullptr, 0, nullptr, nullptr);
        if (needed > 0) {
            const std::size_t start = result.size();
            result.resize(start + static_cast<std::size_t>(needed));
            const int written = WideCharToMultiByte(
                CP_ACP, 0, wide, wideCount, result.data() + start, needed, nullptr, nullptr);
            result.resize(start + static_cast<std::size_t>(std::max(written, 0)));
        }
        text.remove_prefix(piece);
    }
    return result;
}

bool AnsiIsSingleByte() {
    CPINFO info;
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1;
}

std::size_t WideToAnsiInto(std::u16string_view text, char* out) {
    std::size_t written = 0;
    constexpr std::size_t kMaxPiece = INT_MAX;
    while (!text.empty()) {
        std::size_t piece = std::min(text.size(), kMaxPiece);
        // A piece must not end between the halves of a surrogate pair.
        if (piece < text.size() && text[piece - 1] >= 0xD800 && text[piece - 1] <= 0xDBFF)
            --piece;
        const int count = static_cast<int>(piece);
        const int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(text.data()),
                                          count, out + written, count, nullptr, nullptr);
        written += static_cast<std::size_t>(std::max(n, 0));
        text.remove_prefix(piece);
    }
    return written;
}

} // namespace vorn::platform
