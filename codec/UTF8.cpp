#include "codec/UTF8.h"

#include "platform/CodePage.h"

namespace vorn {

namespace {
constexpr char16_t kReplacement = u'?';

bool IsContinuation(std::uint8_t c) {
    return (c & 0xC0) == 0x80;
}
} // namespace

std::optional<TUTF8Char> DecodeUTF8Char(std::string_view bytes) {
    if (bytes.empty())
        return std::nullopt;
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    std::uint32_t value = lead;
    for (std::size_t k = 1; k <= UTF8Forms.size(); ++k) {
        const TUTF8Form& form = UTF8Forms[k - 1];
        if ((lead & form.LeadMask) == form.LeadValue) {
            value &= form.ValueMask;
            if (value < form.LeastValue)
                return std::nullopt;
            const char16_t c = value > 0xFFFF ? kReplacement : static_cast<char16_t>(value);
            return TUTF8Char{c, k};
        }
        // No form is left for FE, FF or a stray continuation byte.
        if (k == UTF8Forms.size())
            return std::nullopt;
        if (bytes.size() <= k) // cut off
            return std::nullopt;
        const auto next = static_cast<std::uint8_t>(bytes[k]);
        if (!IsContinuation(next))
            return std::nullopt;
        value = (value << 6) | (next & 0x3Fu);
    }
    return std::nullopt;
}

std::string DecodeUTF8(std::string_view text) {
    // Every character takes at least one byte, so the buffer never grows.
    std::u16string wide(text.size(), u'\0');
    std::size_t count = 0;
    while (!text.empty()) {
        if (const auto decoded = DecodeUTF8Char(text)) {
            wide[count++] = decoded->Char;
            text.remove_prefix(decoded->Length);
        } else {
            wide[count++] = kReplacement;
            text.remove_prefix(1);
        }
    }
    wide.resize(count);
    return platform::WideToAnsi(wide);
}

} // namespace vorn
