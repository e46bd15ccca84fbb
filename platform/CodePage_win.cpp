#include "platform/CodePage.h"

#include <algorithm>
#include <climits>

#include <windows.h>

namespace vorn::platform {

namespace {

// Named, not CP_ACP: on an English or any other non-Cyrillic Windows the system's code page
// would turn every Russian letter into "?".
constexpr UINT kWindows1251 = 1251;

} // namespace

std::string WideToWindows1251(std::u16string_view text) {
    std::string result(text.size(), '\0');
    result.resize(WideToWindows1251Into(text, result.data()));
    return result;
}

std::size_t WideToWindows1251Into(std::u16string_view text, char* out) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    std::size_t written = 0;
    constexpr std::size_t kMaxPiece = INT_MAX;
    while (!text.empty()) {
        std::size_t piece = std::min(text.size(), kMaxPiece);
        // A piece must not end between the halves of a surrogate pair.
        if (piece < text.size() && text[piece - 1] >= 0xD800 && text[piece - 1] <= 0xDBFF)
            --piece;
        const int count = static_cast<int>(piece);
        const int n =
            WideCharToMultiByte(kWindows1251, 0, reinterpret_cast<const wchar_t*>(text.data()),
                                count, out + written, count, nullptr, nullptr);
        written += static_cast<std::size_t>(std::max(n, 0));
        text.remove_prefix(piece);
    }
    return written;
}

} // namespace vorn::platform
