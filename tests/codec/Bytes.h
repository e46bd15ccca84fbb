// Byte strings written as lists of hexadecimal values, for readable tables of cases.
#pragma once

#include <initializer_list>
#include <string>

namespace vorn::test {

inline std::string Bytes(std::initializer_list<int> values) {
    std::string text;
    for (const int v : values)
        text += static_cast<char>(v);
    return text;
}

} // namespace vorn::test
