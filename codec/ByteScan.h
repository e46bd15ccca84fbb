// Finding line ends in a block: the scan under the streams' line-end handling, vectorised where
// the processor has it (the C library's memchr is a plain loop in some runtimes, Wine's among
// them, and two scans for CR and LF read the block twice).
#pragma once

#include "codec/FastPath.h"

namespace vorn {

// The first CR or LF in [from, end), or end.
const char* FindLineEnd(const char* from, const char* end);

// The same through one given path, which must be available; the Scalar path is the reference.
const char* FindLineEndWith(TFastPath path, const char* from, const char* end);

} // namespace vorn
