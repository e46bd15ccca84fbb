// A byte source and sink in memory, for tests and fuzz targets of streamed messages.
#pragma once

#include "platform/FileStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace vorn::test {

// Hands out at most MaxRead bytes a call, so that a reader meets every block boundary.
class TMemorySource final : public platform::TByteSource {
public:
    explicit TMemorySource(std::string bytes, std::size_t maxRead = SIZE_MAX)
        : FBytes(std::move(bytes)), FMaxRead(maxRead) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        const std::size_t n = std::min({size, FMaxRead, FBytes.size() - FAt});
        std::memcpy(buffer, FBytes.data() + FAt, n);
        FAt += n;
        return n;
    }
    void Rewind() override { FAt = 0; }

private:
    std::string FBytes;
    std::size_t FMaxRead;
    std::size_t FAt = 0;
};

class TMemorySink final : public platform::TByteSink {
public:
    void Write(const char* data, std::size_t size) override { Bytes.append(data, size); }
    void Commit() override { Committed = true; }
    std::string Bytes;
    bool Committed = false;
};

} // namespace vorn::test
