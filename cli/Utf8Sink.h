// A sink that takes Windows-1251 bytes and passes them on as UTF-8, for `vorn convert --to utf-8`.
#pragma once

#include <string>

#include "platform/FileStream.h"

namespace vorn::cli {

class TUtf8Sink final : public platform::TByteSink {
public:
    explicit TUtf8Sink(platform::TByteSink& output) : FOutput(output) {}
    // The byte 98, which Windows-1251 leaves unassigned, becomes U+FFFD.
    void Write(const char* data, std::size_t size) override;
    // Does not commit the output: its owner does.
    void Commit() override {}

private:
    platform::TByteSink& FOutput;
    std::string FBuffer;
};

} // namespace vorn::cli
