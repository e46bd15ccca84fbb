// The code conversions and transliteration on arbitrary bytes: the two conversions are inverse,
// keep the length and every byte below 0x80; transliteration leaves no Russian letter, keeps
// every other byte, gives one to four characters a letter, and works on any split of the text.
#include "codec/Encodings.h"
#include "codec/Translit.h"
#include "plugin/ModuleStartup.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool IsRussianLetter(unsigned char b) {
    return b >= 0xC0 || b == 0xA8 || b == 0xB8;
}

void Setup() {
    static const bool done = [] {
        vorn::BuildTables();
        return true;
    }();
    static_cast<void>(done);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto convert : {vorn::Win2KOI, vorn::KOI2Win}) {
        const std::string once = convert(text);
        VORN_FUZZ_CHECK(once.size() == text.size());
        for (std::size_t i = 0; i < size; ++i)
            if (data[i] < 0x80)
                VORN_FUZZ_CHECK(once[i] == text[i]);
        const auto back = convert == vorn::Win2KOI ? vorn::KOI2Win : vorn::Win2KOI;
        VORN_FUZZ_CHECK(back(once) == text);
        std::string inPlace(text);
        vorn::RecodeBuffer(inPlace.data(), inPlace.data(), inPlace.size(),
                           convert == vorn::Win2KOI ? vorn::Win2KOITable : vorn::KOI2WinTable);
        VORN_FUZZ_CHECK(inPlace == once);
    }

    const std::string latin = vorn::Transliterate(text);
    std::size_t letters = 0;
    for (std::size_t i = 0; i < size; ++i)
        letters += IsRussianLetter(data[i]) ? 1 : 0;
    for (const char c : latin)
        VORN_FUZZ_CHECK(!IsRussianLetter(static_cast<unsigned char>(c)));
    VORN_FUZZ_CHECK(latin.size() >= size && latin.size() <= size + 3 * letters);
    // Byte by byte: a letter gives one to four characters, any other byte itself; and the text
    // is the bytes' results one after the other, wherever it is cut.
    for (const char c : text) {
        const std::string one = vorn::Transliterate(std::string_view(&c, 1));
        if (IsRussianLetter(static_cast<unsigned char>(c)))
            VORN_FUZZ_CHECK(!one.empty() && one.size() <= 4);
        else
            VORN_FUZZ_CHECK(one == std::string_view(&c, 1));
    }
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    VORN_FUZZ_CHECK(
        vorn::Transliterate(text.substr(0, cut)) + vorn::Transliterate(text.substr(cut)) == latin);
    return 0;
}
