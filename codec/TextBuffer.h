// Texts filled in place: one allocation of the size the caller gives (none when a reused text
// already has the room), written once, without the zero-fill that std::string(n, '\0') would make
// first (a whole extra pass over memory that is often touched for the first time).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/FreshMemory.h"

namespace vorn {

// Makes text size bytes long and lets fill(char* data, std::size_t size) write them; fill returns
// how many it kept (at most size), and the text is cut to that length without a second
// allocation. The text's old bytes are not kept.
template <class TFill> void FillText(std::string& text, std::size_t size, TFill fill) {
    const bool fresh = text.capacity() < size; // a new allocation, not yet touched
    text.clear();                              // so that growing it copies nothing
#if defined(__cpp_lib_string_resize_and_overwrite)
    // The size handed to the operation can be the whole capacity, so pass our own.
    text.resize_and_overwrite(size, [&](char* data, std::size_t) {
        if (fresh)
            platform::PrepareFreshMemory(data, size);
        return fill(data, size);
    });
#else
    text.resize(size);
    text.resize(fill(text.data(), size));
#endif
}

// Lets write(char* end) append at most most bytes to text and return the end of what it wrote; the
// room grows as a vector's does, so that many small appends copy the text a bounded number of
// times.
template <class TWrite> void AppendText(std::string& text, std::size_t most, TWrite write) {
    const std::size_t start = text.size();
    if (text.capacity() < start + most)
        text.reserve(std::max(start + most, 2 * text.capacity()));
#if defined(__cpp_lib_string_resize_and_overwrite)
    text.resize_and_overwrite(start + most, [&](char* data, std::size_t) {
        return static_cast<std::size_t>(write(data + start) - data);
    });
#else
    text.resize(start + most);
    text.resize(static_cast<std::size_t>(write(text.data() + start) - text.data()));
#endif
}

template <class TFill> std::string MakeText(std::size_t size, TFill fill) {
    std::string text;
    FillText(text, size, fill);
    return text;
}

} // namespace vorn
