#include "codec/FastPath.h"

#include <stdexcept>
#include <string>

namespace vorn {

namespace {

#if defined(__i386__) || defined(__x86_64__)
bool CpuHas(TFastPath path) {
    // The runtime reads the processor's features in a constructor, which may not have run yet when
    // another constructor gets here; reading them again costs nothing.
    __builtin_cpu_init();
    // Both checks include the operating system's support for the wider registers.
    switch (path) {
    case TFastPath::Scalar:
        return true;
    case TFastPath::SSSE3:
        return __builtin_cpu_supports("ssse3");
    case TFastPath::AVX2:
        return __builtin_cpu_supports("avx2");
    }
    return false;
}
#else
bool CpuHas(TFastPath path) {
    return path == TFastPath::Scalar;
}
#endif

TFastPath BestPath() {
    if (CpuHas(TFastPath::AVX2))
        return TFastPath::AVX2;
    if (CpuHas(TFastPath::SSSE3))
        return TFastPath::SSSE3;
    return TFastPath::Scalar;
}

TFastPath& Active() {
    static TFastPath active = BestPath();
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
    }
    return "?";
}

std::vector<TFastPath> AvailableFastPaths() {
    std::vector<TFastPath> paths;
    for (TFastPath path : {TFastPath::Scalar, TFastPath::SSSE3, TFastPath::AVX2})
        if (CpuHas(path))
            paths.push_back(path);
    return paths;
}

TFastPath ActiveFastPath() {
    return Active();
}

TFastPath ForceFastPath(TFastPath path) {
    if (!CpuHas(path))
        throw std::invalid_argument(std::string("this processor cannot run the ") +
                                    FastPathName(path) + " path");
    const TFastPath previous = Active();
    Active() = path;
    return previous;
}

} // namespace vorn
