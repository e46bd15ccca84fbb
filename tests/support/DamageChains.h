// Damage chains written out in tests: the charset a text was written in and its wrong readings.
#pragma once

#include <vector>

#include "analysis/Damage.h"

namespace vorn::test {

inline TDamageChain Chain(TCharsetId original, const std::vector<TReading>& readings = {}) {
    TDamageChain chain;
    chain.Original = original;
    for (const TReading& r : readings)
        chain.Readings[chain.Count++] = r;
    return chain;
}

} // namespace vorn::test
