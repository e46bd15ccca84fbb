// The registry accessor the settings storage builds on.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace vorn::platform {

enum class TRegRoot { CurrentUser, LocalMachine };

// Unknown: no such value, or a type the plug-in never writes (binary, multi-string, ...).
enum class TRegDataType { Unknown, String, ExpandString, Integer };

class ERegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One open key at a time under a selectable root (HKEY_CURRENT_USER at first), opened with
// full access. Key paths are taken from the root; leading and trailing backslashes are ignored.
// Names and texts are Windows-1251 bytes. Reads and writes report every failure by throwing
// ERegistryError; OpenKey answers with false instead.
class TRegistry {
public:
    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Closes the open key, if any.
    void SetRootKey(TRegRoot root);
    TRegRoot RootKey() const;

    // Closes the key open before. With create, a missing key and its missing parents are made.
    bool OpenKey(const std::string& path, bool create);
    void CloseKey();
    bool HasOpenKey() const;

    bool ValueExists(const std::string& name) const;
    TRegDataType GetDataType(const std::string& name) const;

    // REG_SZ or REG_EXPAND_SZ (not expanded), up to the first NUL.
    std::string ReadString(const std::string& name) const;
    // REG_DWORD only.
    std::int32_t ReadInteger(const std::string& name) const;
    // Both replace a value of the same name whatever its type.
    void WriteString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, std::int32_t value);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace vorn::platform
