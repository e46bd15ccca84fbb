/*
 * Finds the module that contains this code, asks for its path and reads the fixed version from
 * that file's resource. OwnModuleFileVersion chains the three steps, and a failure in one of them
 * gives an empty result, not an exception.
 */
#include "platform/ModuleInfo_win.h"
#include "platform/ModuleInfo.h"

#include <vector>

namespace vorn::platform {

namespace {
// Its address tells GetModuleHandleExW which module holds this code.
const char kModuleAnchor = 0;
// Beyond the longest path the system supports (32767 characters).
constexpr std::size_t kMaxPathCapacity = 65536;
} // namespace

std::wstring ModuleFileName(HMODULE module, std::size_t initialCapacity) {
    // At least 1, since doubling a capacity of 0 would never grow it.
    std::vector<wchar_t> buffer(initialCapacity < 1 ? 1 : initialCapacity);
    while (buffer.size() <= kMaxPathCapacity) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(module, buffer.data(), size);
        if (length == 0)
            return {};
        // A path that fills the whole buffer may have been cut short.
        if (length < size)
            return std::wstring(buffer.data(), length);
        // From 260 the sizes run 520, 1040 and on to 33280; the next, 66560, is over the limit and
        // ends the loop.
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

std::optional<TFileVersion> FileVersionOf(const std::wstring& path) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0)
        return std::nullopt;
    std::vector<BYTE> data(static_cast<std::size_t>(size) + 1);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data()))
        return std::nullopt;
    void* fixed = nullptr;
    UINT fixedSize = 0;
    // The backslash asks for the root block. The pointer it returns lies inside data, so the
    // numbers are copied out before data is freed.
    if (!VerQueryValueW(data.data(), L"\\", &fixed, &fixedSize) || fixed == nullptr ||
        fixedSize < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    return TFileVersion{info->dwFileVersionMS, info->dwFileVersionLS};
}

HMODULE OwnModule() {
    HMODULE module = nullptr;
    // The reference count is left unchanged, so the caller must not free the returned module.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&kModuleAnchor), &module);
    return module;
}

std::optional<TFileVersion> OwnModuleFileVersion() {
    const HMODULE module = OwnModule();
    if (!module)
        return std::nullopt;
    const std::wstring path = ModuleFileName(module);
    if (path.empty())
        return std::nullopt;
    return FileVersionOf(path);
}

} // namespace vorn::platform
