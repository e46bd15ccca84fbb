// Every byte of a buffer replaced through a 256-byte table: the loop under the code-table
// conversions, in a portable scalar form and in vectorised forms picked by TFastPath.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/FastPath.h"

namespace vorn {

// out[i] = table[in[i]] for i < n, table holding 256 bytes; in == out is allowed, other overlaps
// are not.
void LookupBytes(const std::uint8_t* in, std::uint8_t* out, std::size_t n,
                 const std::uint8_t* table);

// The same through one given path, which must be available; the Scalar path is the reference.
void LookupBytesWith(TFastPath path, const std::uint8_t* in, std::uint8_t* out, std::size_t n,
                     const std::uint8_t* table);

} // namespace vorn
