/*
 * Reads and writes single typed values below one base key, turning failures into a default or into
 * nothing done. The typed methods are thin: they hand small lambdas to ReadValue or WriteValue,
 * which hold the common sequence of choosing the root, opening the section, accessing the value
 * and closing. All of them work through the one Registry object, whose root and open key change
 * with each call, so an operation must not be started inside another's lambda.
 */
#include "settings/RegSupp.h"

namespace vorn {

namespace {

// Closes the section on every way out of an operation, the exceptional ones included.
class TSectionCloser {
public:
    explicit TSectionCloser(TRegistryStorage& storage) : FStorage(storage) {}
    // Must not throw: a destructor is noexcept by default, so an exception here would end the
    // process before the callers' catch could see it.
    ~TSectionCloser() { FStorage.CloseSection(); }
    TSectionCloser(const TSectionCloser&) = delete;
    TSectionCloser& operator=(const TSectionCloser&) = delete;

private:
    TRegistryStorage& FStorage;
};

// The reader's steps for any kind; read and write are the accessor's calls for that kind.
template <typename T, typename TRead, typename TWrite>
T ReadValue(TRegistryStorage& storage, const std::string& section, const std::string& name,
            const T& defaultValue, bool create, std::uint8_t root, TRead read, TWrite write) {
    // Holds the default from the start, so the paths for a missing section and a missing value
    // need no assignment.
    T result = defaultValue;
    try {
        // The root comes first because the section's path is resolved below it.
        storage.SelectRoot(root);
        if (!storage.OpenSection(section, create))
            return result;
        // Created only once the section is open, so a failed open is not followed by a close.
        TSectionCloser closer(storage);
        // Asking first separates a missing value from an unreadable one. Only the missing one may
        // be filled with the default; when the read throws, the stored data stays as it is and the
        // caller gets the default.
        if (storage.Registry->ValueExists(name))
            result = read(*storage.Registry);
        else if (create)
            write(*storage.Registry, defaultValue);
    } catch (...) {
        // Any failure leaves the default.
        result = defaultValue;
    }
    return result;
}

template <typename T, typename TWrite>
void WriteValue(TRegistryStorage& storage, const std::string& section, const T& value,
                std::uint8_t root, TWrite write) {
    try {
        storage.SelectRoot(root);
        // Passing true lets the first write create the section. The result is not tested, since
        // the write below fails by itself when no key is open.
        storage.OpenSection(section, true);
        TSectionCloser closer(storage);
        // Without an open key the accessor throws, so nothing lands outside the section.
        write(*storage.Registry, value);
    } catch (...) {
        // A failed write is lost silently.
    }
}

} // namespace

// Opens nothing yet. The version is part of the path, so values stored under one version are not
// found by a storage built with another.
TRegistryStorage::TRegistryStorage(const std::string& company, const std::string& product,
                                   const std::string& version)
    : Registry(std::make_unique<platform::TRegistry>()),
      BasePath("\\Software\\" + company + "\\" + product + "\\" + version + "\\") {}

TRegistryStorage::~TRegistryStorage() = default;

// With an unknown selector the operation goes on under the root that the previous one chose.
void TRegistryStorage::SelectRoot(std::uint8_t root) {
    if (root == kRootCurrentUser)
        Registry->SetRootKey(platform::TRegRoot::CurrentUser);
    else if (root == kRootLocalMachine)
        Registry->SetRootKey(platform::TRegRoot::LocalMachine);
}

// A successful open must be matched by CloseSection; ReadValue and WriteValue leave that to
// TSectionCloser.
bool TRegistryStorage::OpenSection(const std::string& section, bool create) {
    return Registry->OpenKey(BasePath + section, create);
}

void TRegistryStorage::CloseSection() {
    Registry->CloseKey();
}

std::string TRegistryStorage::ReadString(const std::string& section, const std::string& name,
                                         const std::string& defaultValue, bool create,
                                         std::uint8_t root) {
    // The value's name reaches the accessor only through the lambdas' captures. Capturing by
    // reference is enough, because ReadValue calls them before it returns.
    return ReadValue<std::string>(
        *this, section, name, defaultValue, create, root,
        [&](platform::TRegistry& registry) { return registry.ReadString(name); },
        [&](platform::TRegistry& registry, const std::string& value) {
            registry.WriteString(name, value);
        });
}

void TRegistryStorage::WriteString(const std::string& section, const std::string& name,
                                   const std::string& value, std::uint8_t root) {
    WriteValue<std::string>(*this, section, value, root,
                            [&](platform::TRegistry& registry, const std::string& text) {
                                registry.WriteString(name, text);
                            });
}

std::int32_t TRegistryStorage::ReadInteger(const std::string& section, const std::string& name,
                                           std::int32_t defaultValue, bool create,
                                           std::uint8_t root) {
    return ReadValue<std::int32_t>(
        *this, section, name, defaultValue, create, root,
        [&](platform::TRegistry& registry) { return registry.ReadInteger(name); },
        [&](platform::TRegistry& registry, const std::int32_t& value) {
            registry.WriteInteger(name, value);
        });
}

void TRegistryStorage::WriteInteger(const std::string& section, const std::string& name,
                                    std::int32_t value, std::uint8_t root) {
    WriteValue<std::int32_t>(*this, section, value, root,
                             [&](platform::TRegistry& registry, const std::int32_t& number) {
                                 registry.WriteInteger(name, number);
                             });
}

bool TRegistryStorage::ReadBool(const std::string& section, const std::string& name,
                                bool defaultValue, bool create, std::uint8_t root) {
    // The conversion sits in the lambdas, so a default of false stored by create is written as 0,
    // just as WriteBool would write it.
    return ReadValue<bool>(
        *this, section, name, defaultValue, create, root,
        [&](platform::TRegistry& registry) { return registry.ReadInteger(name) != 0; },
        [&](platform::TRegistry& registry, const bool& value) {
            registry.WriteInteger(name, value ? 1 : 0);
        });
}

void TRegistryStorage::WriteBool(const std::string& section, const std::string& name, bool value,
                                 std::uint8_t root) {
    WriteValue<bool>(*this, section, value, root,
                     [&](platform::TRegistry& registry, const bool& flag) {
                         registry.WriteInteger(name, flag ? 1 : 0);
                     });
}

bool TRegistryStorage::ValueExists(const std::string& section, const std::string& name,
                                   std::uint8_t root) {
    // The first lambda runs only after the accessor has found the value, so it can answer true
    // without reading, whatever the type. The default false covers a missing section, a missing
    // value and a failure. With create false the second lambda is not called; it is there because
    // the template needs a writer.
    return ReadValue<bool>(
        *this, section, name, false, false, root, [](platform::TRegistry&) { return true; },
        [](platform::TRegistry&, const bool&) {});
}

} // namespace vorn
