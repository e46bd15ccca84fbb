// Our bytes as the wide-character editor holds them, and back: Windows-1251 by our own table,
// so that Cyrillic shows whatever the system's code page is, and byte-transparent, so that a
// text saved without edits leaves exactly as it came.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

// An edit control ends its text at a NUL, which would lose every byte after it: a NUL byte is
// shown as the first character of the private-use area and becomes a NUL byte again. Not the
// symbol for NUL (U+2400): a user can type or paste that one, and it must not turn into a NUL
// byte; it is a character Windows-1251 lacks, as any other.
inline constexpr char16_t kNulStandIn = 0xE000;
// The byte 98, which Windows-1251 leaves unassigned, travels as the control character U+0098.
inline constexpr char16_t kByte98Char = 0x0098;

std::u16string EditorTextFromBytes(std::string_view bytes);

// Characters that Windows-1251 lacks (typed or pasted by the user) become "?".
std::string BytesFromEditorText(std::u16string_view text);

} // namespace vorn
