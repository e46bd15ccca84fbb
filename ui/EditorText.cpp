/*
 * Converts between bytes and the editor's 16-bit characters through two lookup tables, the second
 * being the first one inverted. One byte makes one character and the reverse, so an offset in
 * either form fits the other.
 */
#include "ui/EditorText.h"

#include "platform/Windows1251.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vorn {

namespace {

constexpr std::array<char16_t, 256> MakeCharOfByte() {
    std::array<char16_t, 256> table{};
    for (std::size_t b = 0; b < 0x80; ++b)
        table[b] = static_cast<char16_t>(b);
    // The upper half comes from the platform table; the two special entries are written after both
    // loops, so that they override what the loops put there.
    for (std::size_t b = 0x80; b < 0x100; ++b)
        table[b] = platform::kWindows1251UpperHalf[b - 0x80];
    table[0x00] = kNulStandIn;
    table[0x98] = kByte98Char;
    return table;
}

constexpr std::array<char16_t, 256> kCharOfByte = MakeCharOfByte();

// Every 16-bit character's byte, built once: a 20 MB text is converted in one table pass.
const std::array<std::uint8_t, 0x10000>& ByteOfChar() {
    static const auto table = [] {
        auto t = std::make_unique<std::array<std::uint8_t, 0x10000>>();
        t->fill('?');
        for (std::size_t b = 0; b < 256; ++b)
            (*t)[kCharOfByte[b]] = static_cast<std::uint8_t>(b);
        return t;
    }();
    return *table;
}

} // namespace

std::u16string EditorTextFromBytes(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    // The cast to unsigned char matters where char is signed: byte 0xE0 must index entry 224, not
    // a negative one.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[i] = kCharOfByte[static_cast<unsigned char>(bytes[i])];
    return text;
}

std::string BytesFromEditorText(std::u16string_view text) {
    const auto& byteOf = ByteOfChar();
    std::string bytes(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<char>(byteOf[text[i]]);
    return bytes;
}

} // namespace vorn
