// The portable registry's test interface: one process-wide in-memory tree per root.
#pragma once

#include "platform/Registry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn::platform {

struct TRegValue {
    TRegDataType Type = TRegDataType::String;
    std::string Text;         // String and ExpandString; may hold NULs
    std::uint32_t Number = 0; // Integer

    bool operator==(const TRegValue&) const = default;
};

inline TRegValue RegSz(std::string text) {
    return {TRegDataType::String, std::move(text), 0};
}
inline TRegValue RegExpandSz(std::string text) {
    return {TRegDataType::ExpandString, std::move(text), 0};
}
inline TRegValue RegDword(std::uint32_t number) {
    return {TRegDataType::Integer, {}, number};
}

namespace memreg {

// Removes every key and value of both roots.
void Reset();
// Creates the key and its parents as needed, then stores the value.
void SetValue(TRegRoot root, const std::string& keyPath, const std::string& name,
              const TRegValue& value);
std::optional<TRegValue> GetValue(TRegRoot root, const std::string& keyPath,
                                  const std::string& name);
bool KeyExists(TRegRoot root, const std::string& keyPath);
std::vector<std::string> ValueNames(TRegRoot root, const std::string& keyPath);
std::vector<std::string> SubKeyNames(TRegRoot root, const std::string& keyPath);
// Creates the key; from then on it and everything beneath it can be neither opened nor created.
void DenyAccess(TRegRoot root, const std::string& keyPath);
// Every key and value of both roots, one per line, in name order.
std::string Dump();

} // namespace memreg

} // namespace vorn::platform
