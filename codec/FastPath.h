// Which vectorised variant the codec's loops take: the best the processor offers, chosen once at
// run time, or one that a test forces so that every variant the machine has can be compared with
// the portable scalar loop.
#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

enum class TFastPath : std::uint8_t {
    Scalar, // the portable loop, also the reference the others are tested against
    SSSE3,  // 16-byte shuffles
    AVX2,   // 32-byte shuffles
    AVX512, // 64-byte registers with byte permutes across all 64 (BW, VBMI, VBMI2)
};

const char* FastPathName(TFastPath path);

// The environment variable that picks the path a process starts with, by its name (any case);
// a name this processor cannot run is ignored.
inline constexpr const char* kFastPathVariable = "VORN_FAST_PATH";

// The variants this processor (and its operating system) can run, Scalar first.
std::vector<TFastPath> AvailableFastPaths();

// The variant the loops take now: at first the one VORN_FAST_PATH names, else the best.
TFastPath ActiveFastPath();

// Makes every loop take path (which must be available) until the next call; returns the one
// taken before. For tests and benchmarks.
TFastPath ForceFastPath(TFastPath path);

// Forces a path for the life of the object.
class TForcedFastPath {
public:
    explicit TForcedFastPath(TFastPath path) : previous_(ForceFastPath(path)) {}
    ~TForcedFastPath() { ForceFastPath(previous_); }
    TForcedFastPath(const TForcedFastPath&) = delete;
    TForcedFastPath& operator=(const TForcedFastPath&) = delete;

private:
    TFastPath previous_;
};

} // namespace vorn
