// The line end an encoder writes: mail on the wire has CR LF, a mailbox file on Unix LF.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorn {

enum class TLineEnd : std::uint8_t { CRLF, LF };

constexpr std::string_view LineEndBytes(TLineEnd lineEnd) {
    return lineEnd == TLineEnd::CRLF ? std::string_view("\r\n") : std::string_view("\n");
}

} // namespace vorn
