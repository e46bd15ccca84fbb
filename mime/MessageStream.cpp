#include "mime/MessageStream.h"

#include <cstring>
#include <memory>
#include <stdexcept>

namespace vorn {

std::size_t TCrLfNormalizer::Feed(const char* in, std::size_t n, char* out) {
    std::size_t i = 0;
    std::size_t o = 0;
    if (FAfterCr && n > 0 && in[0] == '\n')
        i = 1;
    FAfterCr = false;
    while (i < n) {
        std::size_t end = i;
        while (end < n && in[end] != '\r' && in[end] != '\n')
            ++end;
        if (end > i) {
            std::memcpy(out + o, in + i, end - i);
            o += end - i;
            FLineOpen = true;
        }
        if (end == n)
            break;
        out[o++] = '\r';
        out[o++] = '\n';
        FLineOpen = false;
        if (in[end] == '\r') {
            if (end + 1 == n)
                FAfterCr = true;
            else if (in[end + 1] == '\n')
                ++end;
        }
        i = end + 1;
    }
    return o;
}

std::size_t TCrLfNormalizer::Finish(char* out) {
    FAfterCr = false;
    if (!FLineOpen)
        return 0;
    FLineOpen = false;
    out[0] = '\r';
    out[1] = '\n';
    return 2;
}

void RecodeStream(TByteSource& input, TByteSink& output, const TCodeTable& table,
                  TLineEnds lineEnds, std::size_t blockSize) {
    if (blockSize == 0)
        throw std::invalid_argument("Block size 0");
    const auto block = std::make_unique<char[]>(blockSize);
    if (lineEnds == TLineEnds::Keep) {
        while (const std::size_t n = input.Read(block.get(), blockSize)) {
            RecodeBuffer(block.get(), block.get(), n, table);
            output.Write(block.get(), n);
        }
        return;
    }
    const auto normalized = std::make_unique<char[]>(2 * blockSize);
    TCrLfNormalizer lines;
    // The code tables keep CR and LF, so converting first and finding line ends after is the
    // same as the other way round.
    while (const std::size_t n = input.Read(block.get(), blockSize)) {
        RecodeBuffer(block.get(), block.get(), n, table);
        output.Write(normalized.get(), lines.Feed(block.get(), n, normalized.get()));
    }
    output.Write(normalized.get(), lines.Finish(normalized.get()));
}

void RewriteFile(const std::string& inputPath, const std::string& outputPath,
                 const TStreamBody& body) {
    platform::TFileSource input(inputPath);
    platform::TAtomicFileWriter output(outputPath);
    body(input, output);
    input.Close();
    output.Commit();
}

} // namespace vorn
