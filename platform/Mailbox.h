// What marks a mail store's files: the "From " line that begins each message of an mbox, and the
// sizes a Maildir file name carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::platform {

// Whether line (with its line end, LF or CR LF, or without) is an mbox separator as mail readers
// take one: "From ", the envelope sender, and a date with its time ("From a@b.c Thu Dec 24
// 10:00:00 2026"). A body line that merely begins with "From " ("From the start, ...") is none.
bool IsMboxSeparator(std::string_view line);

// A Maildir file name (the last part of a path) with the sizes it carries set anew: ",S=" the
// size in bytes, ",W=" the size with every line end as CR LF, both in the part before the
// flags (":2,..."). Nothing when the name carries no ",S=".
std::optional<std::string> MaildirNameWithSizes(std::string_view name, std::uint64_t size,
                                                std::uint64_t crlfSize);

} // namespace vorn::platform
