#include "cli/Spool.h"

#include <vector>

namespace vorn::cli {

namespace {

constexpr std::size_t kCopyBlock = 1 << 20;

} // namespace

TSpooledInput::TSpooledInput(platform::TByteSource& stream) {
    std::vector<char> buffer(kCopyBlock);
    while (const std::size_t n = stream.Read(buffer.data(), buffer.size()))
        FFile.Write(buffer.data(), n);
    FFile.Rewind();
}

} // namespace vorn::cli
