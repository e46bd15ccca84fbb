// Text in the charsets that mail names, recoded from one to another: for encoded words, whose
// charset is their own and not the message's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

enum class TTextCharset : std::uint8_t { UsAscii, Iso8859_1, Koi8R, Windows1251, Utf8 };

// A charset name as mail writes it, in any letter case, with RFC 2231's "*language" after it
// ignored; nothing for a charset we cannot recode.
std::optional<TTextCharset> TextCharsetOf(std::string_view name);

// Every character that the target lacks becomes "?", and so does every byte that is no
// character of the source (8-bit in us-ascii, a malformed UTF-8 sequence, 98 in Windows-1251).
// Between Vorn-R and Windows-1251 nothing is lost: the code tables are one-to-one.
std::string RecodeCharset(std::string_view text, TTextCharset from, TTextCharset to);

} // namespace vorn
