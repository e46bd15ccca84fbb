// Texts whose conversions the plug-in's own tests fix.
#pragma once

#include <string>

namespace vorn::test {

using namespace std::string_literals;

// Привет
inline const std::string kPrivetWin = "\xCF\xF0\xE8\xE2\xE5\xF2";
inline const std::string kPrivetKoi = "\xF0\xD2\xC9\xD7\xC5\xD4";
inline const std::string kPrivetUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";

// "Мы сидели за столом и говорили о новостях." in Windows-1251, even in length.
inline const std::string kSentenceWin =
    "\xCC\xFB \xF1\xE8\xE4\xE5\xEB\xE8 \xE7\xE0 \xF1\xF2\xEE\xEB\xEE\xEC \xE8 \xE3\xEE\xE2\xEE"
    "\xF0\xE8\xEB\xE8 \xEE \xED\xEE\xE2\xEE\xF1\xF2\xFF\xF5.\n";

inline std::string AllBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

} // namespace vorn::test
