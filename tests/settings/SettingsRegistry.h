// The plug-in's settings in the in-memory registry, as tests seed and inspect them.
#pragma once

#include "platform/Registry_mem.h"

#include <optional>
#include <string>
#include <vector>

namespace vorn::test {

// Has no backslash at its end; Seed and Stored add the one before the section name.
inline const std::string kSettingsKey = "Software\\Oru\\Vorn Plug-in\\2.0";

struct TStoredValue {
    std::string Section;
    std::string Name;
    platform::TRegValue Value;
};

// Adds to what the registry already holds, since nothing is emptied here; a test that needs a
// known start resets memreg first.
inline void Seed(const std::vector<TStoredValue>& values) {
    for (const TStoredValue& v : values)
        platform::memreg::SetValue(platform::TRegRoot::CurrentUser, kSettingsKey + "\\" + v.Section,
                                   v.Name, v.Value);
}

inline std::optional<platform::TRegValue> Stored(const std::string& section,
                                                 const std::string& name) {
    return platform::memreg::GetValue(platform::TRegRoot::CurrentUser,
                                      kSettingsKey + "\\" + section, name);
}

} // namespace vorn::test
