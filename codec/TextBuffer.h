// A new text filled in place: one allocation of the size the caller gives, written once, without
// the zero-fill that std::string(n, '\0') would make first (a whole extra pass over memory that
// is often touched for the first time).
#pragma once

#include <cstddef>
#include <string>

namespace vorn {

// fill(char* data, std::size_t size) writes the text and returns how many bytes it kept (at most
// size); the text is cut to that length without a second allocation.
template <class TFill> std::string MakeText(std::size_t size, TFill fill) {
    std::string text;
#if defined(__cpp_lib_string_resize_and_overwrite)
    // The size handed to the operation can be the whole capacity, so pass our own.
    text.resize_and_overwrite(size, [&](char* data, std::size_t) { return fill(data, size); });
#else
    text.resize(size);
    text.resize(fill(text.data(), size));
#endif
    return text;
}

} // namespace vorn
