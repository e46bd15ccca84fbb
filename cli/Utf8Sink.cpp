/*
 * Turns each Windows-1251 byte into one to three UTF-8 bytes through a table built at compile
 * time. Write gathers a whole block in FBuffer and passes it on in one call; no state carries over
 * between blocks, as every input byte is a full character.
 */
#include "cli/Utf8Sink.h"

#include <array>
#include <cstdint>

#include "platform/Windows1251.h"

namespace vorn::cli {

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

struct TUtf8Bytes {
    std::array<char, 3> Bytes; // every character of Windows-1251 takes at most three
    std::uint8_t Length;
};

// U+0410 takes the two-byte form: 0xC0 | 0x10 gives D0, 0x80 | 0x10 gives 90.
constexpr TUtf8Bytes EncodeUtf8(char16_t c) {
    if (c < 0x80)
        return {{static_cast<char>(c), 0, 0}, 1};
    if (c < 0x800)
        return {{static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F)), 0}, 2};
    return {{static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
             static_cast<char>(0x80 | (c & 0x3F))},
            3};
}

constexpr std::array<TUtf8Bytes, 256> MakeUtf8Table() {
    std::array<TUtf8Bytes, 256> table{};
    for (std::size_t b = 0; b < 0x80; ++b)
        table[b] = EncodeUtf8(static_cast<char16_t>(b));
    for (std::size_t i = 0; i < platform::kWindows1251UpperHalf.size(); ++i) {
        const char16_t c = platform::kWindows1251UpperHalf[i];
        table[0x80 + i] =
            EncodeUtf8(c == platform::kWindows1251Unassigned ? kReplacementCharacter : c);
    }
    return table;
}

constexpr std::array<TUtf8Bytes, 256> kUtf8Table = MakeUtf8Table();

} // namespace

void TUtf8Sink::Write(const char* data, std::size_t size) {
    FBuffer.clear();
    // Three bytes each is the most a character takes, so the appends never reallocate.
    FBuffer.reserve(size * 3);
    for (std::size_t i = 0; i < size; ++i) {
        // Without the cast, a byte from 0x80 up could be a negative index where char is signed.
        const TUtf8Bytes& utf8 = kUtf8Table[static_cast<unsigned char>(data[i])];
        FBuffer.append(utf8.Bytes.data(), utf8.Length);
    }
    FOutput.Write(FBuffer.data(), FBuffer.size());
}

} // namespace vorn::cli
