// The vectorised variants this processor offers, for tests that compare each with the Scalar
// path (comparing the Scalar path with itself could not fail).
#pragma once

#include <vector>

#include "codec/FastPath.h"

namespace vorn::test {

inline std::vector<TFastPath> VectorPaths() {
    std::vector<TFastPath> paths = AvailableFastPaths();
    std::erase(paths, TFastPath::Scalar);
    return paths;
}

} // namespace vorn::test
