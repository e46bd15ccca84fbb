#include "mime/MessageStream.h"

#include <algorithm>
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
    // Mail is mostly CR LF: find the next CR and the next LF with memchr, which is fast on long
    // runs, and copy everything between line ends in one piece.
    const char* const end = in + n;
    const char* nextCr = nullptr;
    const char* nextLf = nullptr;
    const auto find = [end](const char* from, char c, const char*& cached) {
        if (cached == end || (cached != nullptr && cached >= from))
            return cached;
        const void* hit = std::memchr(from, c, static_cast<std::size_t>(end - from));
        cached = hit ? static_cast<const char*>(hit) : end;
        return cached;
    };
    while (i < n) {
        const char* const from = in + i;
        const char* const cr = find(from, '\r', nextCr);
        const char* const lf = find(from, '\n', nextLf);
        const char* const lineEnd = cr < lf ? cr : lf;
        const auto span = static_cast<std::size_t>(lineEnd - from);
        if (span > 0) {
            std::memcpy(out + o, from, span);
            o += span;
            FLineOpen = true;
        }
        if (lineEnd == end)
            break;
        out[o++] = '\r';
        out[o++] = '\n';
        FLineOpen = false;
        i += span + 1;
        if (*lineEnd == '\r') {
            if (i == n)
                FAfterCr = true;
            else if (in[i] == '\n')
                ++i;
        }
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
    const auto block = std::make_unique_for_overwrite<char[]>(blockSize);
    if (lineEnds == TLineEnds::Keep) {
        while (const std::size_t n = input.Read(block.get(), blockSize)) {
            RecodeBuffer(block.get(), block.get(), n, table);
            output.Write(block.get(), n);
        }
        return;
    }
    const auto normalized = std::make_unique_for_overwrite<char[]>(2 * blockSize);
    TCrLfNormalizer lines;
    // The code tables keep CR and LF, so converting first and finding line ends after is the
    // same as the other way round.
    while (const std::size_t n = input.Read(block.get(), blockSize)) {
        RecodeBuffer(block.get(), block.get(), n, table);
        output.Write(normalized.get(), lines.Feed(block.get(), n, normalized.get()));
    }
    output.Write(normalized.get(), lines.Finish(normalized.get()));
}

TLineReader::TLineReader(TByteSource& source, std::size_t blockSize, std::size_t lineCap)
    : FSource(source), FBlock(std::make_unique_for_overwrite<char[]>(blockSize)),
      FBlockSize(blockSize), FCap(lineCap) {
    if (blockSize == 0 || lineCap == 0)
        throw std::invalid_argument("Block size 0");
}

bool TLineReader::Fill() {
    if (FAt < FEnd)
        return true;
    FAt = 0;
    FEnd = FSource.Read(FBlock.get(), FBlockSize);
    FNextCr = FNextLf = 0;
    FCrSearched = FLfSearched = false;
    return FEnd > 0;
}

std::size_t TLineReader::NextLineEnd() {
    // Each search runs from where the last one found its byte, so that a block of lone LF or
    // lone CR line ends is still searched once.
    const auto next = [this](char c, std::size_t& found, bool& searched) {
        if (!searched || found < FAt) {
            const void* hit = std::memchr(FBlock.get() + FAt, c, FEnd - FAt);
            found =
                hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - FBlock.get()) : FEnd;
            searched = true;
        }
        return found;
    };
    return std::min(next('\r', FNextCr, FCrSearched), next('\n', FNextLf, FLfSearched));
}

void TLineReader::EndLine(char end) {
    FLineEnd = end == '\n' ? "\n" : "\r";
    if (end == '\r' && Fill() && FBlock[FAt] == '\n') {
        ++FAt;
        FLineEnd = "\r\n";
    }
}

bool TLineReader::Next() {
    if (FRestPending)
        PassRest(nullptr);
    FLine.clear();
    FLineEnd = {};
    if (!Fill())
        return false;
    do {
        const char* begin = FBlock.get() + FAt;
        const std::size_t room = std::min(FEnd - FAt, FCap - FLine.size());
        const std::size_t n = std::min(NextLineEnd() - FAt, room);
        FLine.append(begin, n);
        FAt += n;
        if (n < room) {
            const char end = FBlock[FAt++];
            EndLine(end);
            return true;
        }
        if (FLine.size() == FCap) {
            // Exactly lineCap bytes and then a line end is not truncated.
            if (Fill() && FBlock[FAt] != '\r' && FBlock[FAt] != '\n') {
                FRestPending = true;
                return true;
            }
            if (FAt < FEnd) {
                const char end = FBlock[FAt++];
                EndLine(end);
            }
            return true;
        }
    } while (Fill());
    return true;
}

void TLineReader::PassRest(TByteSink* sink) {
    if (!FRestPending)
        return;
    FRestPending = false;
    while (Fill()) {
        const char* begin = FBlock.get() + FAt;
        const std::size_t n = NextLineEnd() - FAt;
        if (sink)
            sink->Write(begin, n);
        FAt += n;
        if (FAt < FEnd) {
            const char end = FBlock[FAt++];
            EndLine(end);
            return;
        }
    }
}

bool TLineReader::AtEnd() {
    return !FRestPending && !Fill();
}

TBufferedSink::TBufferedSink(TByteSink& sink, std::size_t blockSize)
    : FSink(sink), FBlockSize(blockSize) {
    FBuffer.reserve(blockSize);
}

void TBufferedSink::Write(const char* data, std::size_t size) {
    if (FBuffer.size() + size > FBlockSize) {
        FSink.Write(FBuffer.data(), FBuffer.size());
        FBuffer.clear();
        if (size >= FBlockSize) {
            FSink.Write(data, size);
            return;
        }
    }
    FBuffer.append(data, size);
}

void TBufferedSink::Commit() {
    FSink.Write(FBuffer.data(), FBuffer.size());
    FBuffer.clear();
}

void RewriteFile(const std::string& inputPath, const std::string& outputPath,
                 const TStreamBody& body) {
    platform::TFileSource file(inputPath);
    platform::TSizeCheckedSource input(file);
    platform::TAtomicFileWriter output(outputPath);
    body(input, output);
    input.CheckWhole();
    file.Close();
    output.Commit();
}

} // namespace vorn
