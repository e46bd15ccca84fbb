#include "codec/FastPath.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vorn {

namespace {

#if defined(__i386__) || defined(__x86_64__)
bool CpuHas(TFastPath path) {
    // The runtime reads the processor's features in a constructor, which may not have run yet when
    // another constructor gets here; reading them again costs nothing.
    __builtin_cpu_init();
    // Each check includes the operating system's support for the wider registers.
    switch (path) {
    case TFastPath::Scalar:
        return true;
    case TFastPath::SSSE3:
        return __builtin_cpu_supports("ssse3");
    case TFastPath::AVX2:
        return __builtin_cpu_supports("avx2");
    case TFastPath::AVX512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
               __builtin_cpu_supports("popcnt");
    }
    return false;
}
#else
bool CpuHas(TFastPath path) {
    return path == TFastPath::Scalar;
}
#endif

TFastPath BestPath() {
    if (CpuHas(TFastPath::AVX512))
        return TFastPath::AVX512;
    if (CpuHas(TFastPath::AVX2))
        return TFastPath::AVX2;
    if (CpuHas(TFastPath::SSSE3))
        return TFastPath::SSSE3;
    return TFastPath::Scalar;
}

constexpr TFastPath kAllPaths[] = {TFastPath::Scalar, TFastPath::SSSE3, TFastPath::AVX2,
                                   TFastPath::AVX512};

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The path named by VORN_FAST_PATH when this processor can run it, so that a whole test suite
// (the plug-in's under Wine too) can run on each; else the best one.
TFastPath StartingPath() {
    if (const char* name = std::getenv(kFastPathVariable))
        for (TFastPath path : kAllPaths)
            if (SameName(name, FastPathName(path)) && CpuHas(path))
                return path;
    return BestPath();
}

// Read by every call of the loops, possibly on several threads while a test forces another.
std::atomic<TFastPath>& Active() {
    static std::atomic<TFastPath> active{StartingPath()};
    return active;
}

} // namespace

const char* FastPathName(TFastPath path) {
    switch (path) {
    case TFastPath::Scalar:
        return "Scalar";
    case TFastPath::SSSE3:
        return "SSSE3";
    case TFastPath::AVX2:
        return "AVX2";
    case TFastPath::AVX512:
        return "AVX512";
    }
    return "?";
}

std::vector<TFastPath> AvailableFastPaths() {
    std::vector<TFastPath> paths;
    for (TFastPath path : kAllPaths)
        if (CpuHas(path))
            paths.push_back(path);
    return paths;
}

TFastPath ActiveFastPath() {
    return Active().load(std::memory_order_relaxed);
}

TFastPath ForceFastPath(TFastPath path) {
    if (!CpuHas(path))
        throw std::invalid_argument(std::string("this processor cannot run the ") +
                                    FastPathName(path) + " path");
    return Active().exchange(path, std::memory_order_relaxed);
}

} // namespace vorn
