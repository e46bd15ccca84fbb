/*
 * Copies in blocks of up to 1 MiB until a read gives 0; the spooled input fills its scratch file
 * this way, then rewinds it.
 */
#include "cli/Spool.h"

#include <vector>

namespace vorn::cli {

namespace {

constexpr std::size_t kCopyBlock = 1 << 20;

} // namespace

void CopyAll(platform::TByteSource& source, platform::TByteSink& sink) {
    std::vector<char> buffer(kCopyBlock);
    while (const std::size_t n = source.Read(buffer.data(), buffer.size()))
        sink.Write(buffer.data(), n);
}

TSpooledInput::TSpooledInput(platform::TByteSource& stream) {
    CopyAll(stream, FFile);
    FFile.Rewind();
}

} // namespace vorn::cli
