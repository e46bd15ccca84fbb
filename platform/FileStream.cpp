/*
 * Counts the bytes of each pass against the size taken at construction, which Rewind keeps.
 */
#include "platform/FileStream.h"

#include <stdexcept>

namespace vorn::platform {

TSizeCheckedSource::TSizeCheckedSource(TFileSource& file) : FFile(file), FSize(file.Size()) {}

std::size_t TSizeCheckedSource::Read(char* buffer, std::size_t size) {
    const std::size_t read = FFile.Read(buffer, size);
    FAt += read;
    // With FSize 100, reaching 101 raises, and so does an end met at 90.
    if (FAt > FSize || (read == 0 && size > 0 && FAt != FSize))
        RaiseChanged();
    // Having read all FSize bytes is not enough for CheckWhole: one more nonzero request must
    // return 0.
    FEnded = read == 0 && size > 0;
    return read;
}

void TSizeCheckedSource::Rewind() {
    FFile.Rewind();
    FAt = 0;
    FEnded = false;
}

void TSizeCheckedSource::CheckWhole() const {
    // Bytes added after the last read met the end show only here.
    if (!FEnded || FFile.Size() != FSize)
        RaiseChanged();
}

void TSizeCheckedSource::RaiseChanged() const {
    throw std::runtime_error("The file \"" + FFile.Path() + "\" changed while it was read");
}

} // namespace vorn::platform
