// Line ends of the command's outputs.
#pragma once

#include "platform/FileStream.h"

namespace vorn::cli {

// True when the text's first line end is a bare LF: a Unix file, whose output should keep LF.
// Reads one block of the source and goes back to its start.
bool HasUnixLineEnds(platform::TByteSource& source);

// Passes the bytes on with every CR LF written as LF, also when a block ends between the two.
class TLfSink final : public platform::TByteSink {
public:
    explicit TLfSink(platform::TByteSink& output) : FOutput(output) {}
    void Write(const char* data, std::size_t size) override;
    // Writes a CR still held back; does not commit the output, its owner does.
    void Commit() override;

private:
    platform::TByteSink& FOutput;
    bool FPendingCr = false;
};

} // namespace vorn::cli
