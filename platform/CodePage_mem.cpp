#include "platform/CodePage.h"

#include "platform/Windows1251.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn::platform {

namespace {

// The byte of every 16-bit character, so that converting costs one lookup and no branch. Built
// at the first conversion from the table of the code page.
const std::array<char, 65536>& ByteOfEveryChar() {
    static const std::array<char, 65536> table = [] {
        std::array<char, 65536> bytes{};
        for (std::size_t c = 0; c < bytes.size(); ++c) {
            const int byte = Windows1251Byte(static_cast<char16_t>(c));
            bytes[c] = byte < 0 ? '?' : static_cast<char>(byte);
        }
        return bytes;
    }();
    return table;
}

} // namespace

std::string WideToWindows1251(std::u16string_view text) {
    std::string result(text.size(), '\0');
    WideToWindows1251Into(text, result.data());
    return result;
}

std::size_t WideToWindows1251Into(std::u16string_view text, char* out) {
    const std::array<char, 65536>& table = ByteOfEveryChar();
    const std::size_t n = text.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Eight characters at once while each is ASCII or one of the Russian letters U+0410 to U+044F,
    // which Windows-1251 holds in the same order from C0: nearly all of Russian text.
    const __m128i letterBase = _mm_set1_epi16(0x0410);
    const __m128i letterToByte = _mm_set1_epi16(0x0410 - 0xC0);
    while (i + 8 <= n) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i ascii = _mm_cmpeq_epi16(
            _mm_and_si128(c, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128());
        const __m128i letter = _mm_cmpeq_epi16(
            _mm_and_si128(_mm_sub_epi16(c, letterBase), _mm_set1_epi16(static_cast<short>(0xFFC0))),
            _mm_setzero_si128());
        if (_mm_movemask_epi8(_mm_or_si128(ascii, letter)) == 0xFFFF) {
            const __m128i bytes = _mm_or_si128(
                _mm_and_si128(ascii, c), _mm_and_si128(letter, _mm_sub_epi16(c, letterToByte)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(bytes, bytes));
            i += 8;
            continue;
        }
        for (const std::size_t end = i + 8; i < end; ++i)
            out[i] = table[text[i]];
    }
#endif
    for (; i < n; ++i)
        out[i] = table[text[i]];
    return n;
}

} // namespace vorn::platform
