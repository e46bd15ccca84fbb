// Typed values under the plug-in's own registry key, grouped in sections (sub-keys).
#pragma once

#include "platform/Registry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vorn {

// Root selector: any other value leaves the root as it was.
constexpr std::uint8_t kRootCurrentUser = 0;
constexpr std::uint8_t kRootLocalMachine = 1;

// Every operation selects its root, opens its section, does one thing and closes the key again.
// Failures never leave the storage: a reader then yields its default, a writer does nothing.
class TRegistryStorage {
public:
    TRegistryStorage(const std::string& company, const std::string& product,
                     const std::string& version);
    ~TRegistryStorage();
    TRegistryStorage(const TRegistryStorage&) = delete;
    TRegistryStorage& operator=(const TRegistryStorage&) = delete;

    void SelectRoot(std::uint8_t root);
    // With create, a missing key and its missing parents are created first.
    bool OpenSection(const std::string& section, bool create);
    void CloseSection();

    // A reader with create stores its default when the value is missing.
    std::string ReadString(const std::string& section, const std::string& name,
                           const std::string& defaultValue, bool create, std::uint8_t root);
    void WriteString(const std::string& section, const std::string& name, const std::string& value,
                     std::uint8_t root);
    std::int32_t ReadInteger(const std::string& section, const std::string& name,
                             std::int32_t defaultValue, bool create, std::uint8_t root);
    void WriteInteger(const std::string& section, const std::string& name, std::int32_t value,
                      std::uint8_t root);
    // Stored as the integer 1 or 0; any nonzero integer reads as true.
    bool ReadBool(const std::string& section, const std::string& name, bool defaultValue,
                  bool create, std::uint8_t root);
    void WriteBool(const std::string& section, const std::string& name, bool value,
                   std::uint8_t root);
    // Whether the section holds the value, of any type; a failure answers false.
    bool ValueExists(const std::string& section, const std::string& name, std::uint8_t root);

    std::unique_ptr<platform::TRegistry> Registry;
    // "\Software\<company>\<product>\<version>\": absolute from the root, ready for a section.
    std::string BasePath;
};

} // namespace vorn
