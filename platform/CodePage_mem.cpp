#include "platform/CodePage.h"

#include "platform/Windows1251.h"

#include <algorithm>

namespace vorn::platform {

std::string WideToAnsi(std::u16string_view text) {
    std::string result(text.size(), '\0');
    std::transform(text.begin(), text.end(), result.begin(), [](char16_t c) {
        const int byte = Windows1251Byte(c);
        return byte < 0 ? '?' : static_cast<char>(byte);
    });
    return result;
}

} // namespace vorn::platform
