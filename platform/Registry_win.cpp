/*
 * Implements TRegistry on the Windows registry through the wide-character API. Names and texts are
 * widened from Windows-1251 on the way in and narrowed on the way out. One HKEY in TImpl is the
 * shared state: OpenKey sets it, the value methods use it, and CloseKey releases it. Reads and
 * writes turn an API error code into an ERegistryError through Fail, whereas OpenKey, ValueExists
 * and GetDataType report such an error in their return value.
 */
#include "platform/Registry.h"

#include <windows.h>

#include <climits>
#include <cwchar>
#include <vector>

namespace vorn::platform {

namespace {

// Names and texts are Windows-1251 whatever the system's ANSI code page, so that Cyrillic
// custom headers come back as they were stored.
constexpr UINT kTextCodePage = 1251;

// Converts in two calls, the first to learn the length and the second to fill the string. The
// length is passed explicitly, so NULs inside the text are converted too and no terminator is
// counted.
std::wstring Widen(const std::string& text) {
    // The API treats a zero length as an error, so an empty text must not reach it.
    if (text.empty())
        return {};
    if (text.size() > INT_MAX)
        throw ERegistryError("Registry text too long");
    const int length = static_cast<int>(text.size());
    const int wide = MultiByteToWideChar(kTextCodePage, 0, text.data(), length, nullptr, 0);
    if (wide <= 0)
        throw ERegistryError("Registry text cannot be converted");
    std::wstring out(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(kTextCodePage, 0, text.data(), length, out.data(), wide);
    return out;
}

// The reverse of Widen, with the same two calls and the same special case for empty text. A
// character that Windows-1251 lacks is replaced by a substitute and does not make the call fail.
std::string Narrow(const wchar_t* text, std::size_t size) {
    if (size == 0)
        return {};
    if (size > INT_MAX)
        throw ERegistryError("Registry text too long");
    const int length = static_cast<int>(size);
    const int narrow =
        WideCharToMultiByte(kTextCodePage, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0)
        throw ERegistryError("Registry text cannot be converted");
    std::string out(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(kTextCodePage, 0, text, length, out.data(), narrow, nullptr, nullptr);
    return out;
}

HKEY RootHandle(TRegRoot root) {
    return root == TRegRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Backslashes inside the path are kept. A path of nothing but backslashes becomes empty.
std::string TrimBackslashes(const std::string& path) {
    const std::size_t first = path.find_first_not_of('\\');
    if (first == std::string::npos)
        return {};
    // For "\A\B\" first is 1 and the last other character is at 3, so 3 characters are taken:
    // "A\B".
    return path.substr(first, path.find_last_not_of('\\') - first + 1);
}

// Puts the system error code in the message, such as 2 for a value that is not found. Being
// noreturn, it lets ReadString end without a return statement.
[[noreturn]] void Fail(const std::string& what, const std::string& name, LONG code) {
    throw ERegistryError(what + " \"" + name + "\" failed (" + std::to_string(code) + ")");
}

} // namespace

struct TRegistry::TImpl {
    TRegRoot Root = TRegRoot::CurrentUser;
    // Owned by this object and closed by CloseKey; null means that no key is open.
    HKEY Key = nullptr;

    HKEY OpenKey() const {
        if (Key == nullptr)
            throw ERegistryError("No registry key is open");
        return Key;
    }
};

TRegistry::TRegistry() : FImpl(std::make_unique<TImpl>()) {}

TRegistry::~TRegistry() {
    // HKEY is a plain handle that unique_ptr knows nothing about, so it has to be closed before
    // TImpl goes.
    CloseKey();
}

void TRegistry::SetRootKey(TRegRoot root) {
    // The open handle lies under the old root, so it may not outlive the change.
    CloseKey();
    FImpl->Root = root;
}

TRegRoot TRegistry::RootKey() const {
    return FImpl->Root;
}

bool TRegistry::OpenKey(const std::string& path, bool create) {
    // Done before anything can fail, so after a false result no key is open.
    CloseKey();
    std::wstring wide;
    try {
        wide = Widen(TrimBackslashes(path));
    } catch (const ERegistryError&) {
        // A path that cannot be converted counts as a key that cannot be opened, which keeps the
        // promise to answer with false.
        return false;
    }
    HKEY key = nullptr;
    // Both calls ask for full access, so a key the user may only read fails to open even if
    // nothing is to be written. That is common under HKEY_LOCAL_MACHINE without administrator
    // rights.
    const LONG result =
        create ? RegCreateKeyExW(RootHandle(FImpl->Root), wide.c_str(), 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr)
               : RegOpenKeyExW(RootHandle(FImpl->Root), wide.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (result != ERROR_SUCCESS)
        return false;
    FImpl->Key = key;
    return true;
}

void TRegistry::CloseKey() {
    if (FImpl->Key != nullptr) {
        RegCloseKey(FImpl->Key);
        // Clearing the handle makes a second call harmless, which matters as OpenKey, SetRootKey
        // and the destructor all call this whether or not a key is open.
        FImpl->Key = nullptr;
    }
}

bool TRegistry::HasOpenKey() const {
    return FImpl->Key != nullptr;
}

bool TRegistry::ValueExists(const std::string& name) const {
    if (FImpl->Key == nullptr)
        return false;
    const std::wstring wide = Widen(name);
    // No type or data is asked for, just the status. Any error, not only a missing value, gives
    // false.
    return RegQueryValueExW(FImpl->Key, wide.c_str(), nullptr, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

TRegDataType TRegistry::GetDataType(const std::string& name) const {
    if (FImpl->Key == nullptr)
        return TRegDataType::Unknown;
    const std::wstring wide = Widen(name);
    // Only the type is fetched, so the size of the data does not matter.
    DWORD type = REG_NONE;
    if (RegQueryValueExW(FImpl->Key, wide.c_str(), nullptr, &type, nullptr, nullptr) !=
        ERROR_SUCCESS)
        return TRegDataType::Unknown;
    switch (type) {
    case REG_SZ:
        return TRegDataType::String;
    case REG_EXPAND_SZ:
        return TRegDataType::ExpandString;
    case REG_DWORD:
        return TRegDataType::Integer;
    default:
        return TRegDataType::Unknown;
    }
}

// Asks for type and size first, then reads into a buffer of that size, and repeats while the value
// has outgrown the buffer. The loop is left by returning the text, by throwing on a wrong type, or
// by an error code that goes to Fail.
std::string TRegistry::ReadString(const std::string& name) const {
    const HKEY key = FImpl->OpenKey();
    const std::wstring wide = Widen(name);
    DWORD type = REG_NONE;
    DWORD bytes = 0;
    LONG result = RegQueryValueExW(key, wide.c_str(), nullptr, &type, nullptr, &bytes);
    std::vector<wchar_t> buffer;
    // The value may grow between the two calls; ask again with the new size.
    while (result == ERROR_SUCCESS) {
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw ERegistryError("Registry value \"" + name + "\" is not a string");
        // One spare character terminates a value stored without its NUL.
        buffer.assign(bytes / sizeof(wchar_t) + 2, L'\0');
        // The last element is held back from the call and stays NUL. For "ab" stored with its NUL,
        // bytes is 6, the buffer has 5 characters and 4 of them, 8 bytes, are offered.
        DWORD got = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
        result = RegQueryValueExW(key, wide.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(buffer.data()), &got);
        if (result == ERROR_MORE_DATA) {
            // On ERROR_MORE_DATA the call has put the size now needed into got, so the next round
            // allocates from that.
            bytes = got;
            result = ERROR_SUCCESS;
            continue;
        }
        if (result != ERROR_SUCCESS)
            break;
        // Checked again because another process may have replaced the value with one of a
        // different type since the first query.
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw ERegistryError("Registry value \"" + name + "\" is not a string");
        // The text ends at the first NUL or at the length actually read, whichever comes first, so
        // a stored terminator is not returned.
        return Narrow(buffer.data(), wcsnlen(buffer.data(), got / sizeof(wchar_t)));
    }
    Fail("Reading registry value", name, result);
}

// Reads straight into a DWORD. Data longer than 4 bytes makes the call itself fail, and that is
// reported through Fail with its code.
std::int32_t TRegistry::ReadInteger(const std::string& name) const {
    const HKEY key = FImpl->OpenKey();
    const std::wstring wide = Widen(name);
    DWORD type = REG_NONE;
    DWORD number = 0;
    DWORD bytes = sizeof(number);
    const LONG result = RegQueryValueExW(key, wide.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(&number), &bytes);
    // A successful call may still have delivered another type or fewer than 4 bytes, which would
    // leave number partly filled.
    if (result == ERROR_SUCCESS && (type != REG_DWORD || bytes != sizeof(number)))
        throw ERegistryError("Registry value \"" + name + "\" is not an integer");
    if (result != ERROR_SUCCESS)
        Fail("Reading registry value", name, result);
    return static_cast<std::int32_t>(number);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    const HKEY key = FImpl->OpenKey();
    const std::wstring wideName = Widen(name);
    const std::wstring wideValue = Widen(value);
    // REG_SZ data is stored with its terminator, so that is counted: "ab" takes (2 + 1) * 2 = 6
    // bytes.
    const std::size_t bytes = (wideValue.size() + 1) * sizeof(wchar_t);
    // The API takes the size as a DWORD, and the cast below would silently cut a larger one.
    if (bytes > MAXDWORD)
        throw ERegistryError("Registry text too long");
    const LONG result =
        RegSetValueExW(key, wideName.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(wideValue.c_str()), static_cast<DWORD>(bytes));
    if (result != ERROR_SUCCESS)
        Fail("Writing registry value", name, result);
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
    const HKEY key = FImpl->OpenKey();
    const std::wstring wide = Widen(name);
    // Negative numbers keep their bits: -1 is stored as 0xFFFFFFFF and ReadInteger casts it back.
    const DWORD number = static_cast<DWORD>(value);
    const LONG result = RegSetValueExW(key, wide.c_str(), 0, REG_DWORD,
                                       reinterpret_cast<const BYTE*>(&number), sizeof(number));
    if (result != ERROR_SUCCESS)
        Fail("Writing registry value", name, result);
}

} // namespace vorn::platform
