/*
 * Moves message text from a byte source to a byte sink in blocks of fixed size, with the state
 * that must survive a block border kept in small objects. The normalizer remembers a trailing CR
 * and an open line between calls, and needs its finishing call after the last block. The line
 * reader refills one block through a single helper and keeps its position as offsets into it. The
 * buffered sink gathers small writes and must be committed before its owner commits the sink
 * below. Rewriting a file wraps any such body between opening both files and committing the
 * output.
 */
#include "mime/MessageStream.h"

#include "codec/ByteScan.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace vorn {

std::size_t TCrLfNormalizer::Feed(const char* in, std::size_t n, char* out,
                                  const TCodeTable* table) {
    std::size_t i = 0;
    std::size_t o = 0;
    // The CR that ended the previous block has already been written as CR LF, so its LF is skipped
    // here.
    if (FAfterCr && n > 0 && in[0] == '\n')
        i = 1;
    FAfterCr = false;
    // Everything between line ends is copied (or converted) in one piece.
    const char* const end = in + n;
    while (i < n) {
        const char* const from = in + i;
        const char* const lineEnd = FindLineEnd(from, end);
        const auto span = static_cast<std::size_t>(lineEnd - from);
        if (span > 0) {
            if (table)
                RecodeBuffer(from, out + o, span, *table);
            else
                std::memcpy(out + o, from, span);
            o += span;
            FLineOpen = true;
        }
        if (lineEnd == end)
            break;
        // One input byte can become two, so a block of n lone LFs fills all 2 * n bytes of out.
        out[o++] = '\r';
        out[o++] = '\n';
        FLineOpen = false;
        i += span + 1;
        // Fed "a\r" and then "\nb", the first call writes "a\r\n" and sets the flag at i == n; the
        // second skips the LF and writes "b".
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
            // Recoding is byte for byte, so the block can serve as both input and output.
            RecodeBuffer(block.get(), block.get(), n, table);
            output.Write(block.get(), n);
        }
        return;
    }
    const auto normalized = std::make_unique_for_overwrite<char[]>(2 * blockSize);
    TCrLfNormalizer lines;
    // The code tables keep CR and LF, so the lines are converted as they are copied.
    while (const std::size_t n = input.Read(block.get(), blockSize))
        output.Write(normalized.get(), lines.Feed(block.get(), n, normalized.get(), &table));
    // Feed's last output is already with the sink, so the buffer is free for the two bytes that
    // may follow.
    output.Write(normalized.get(), lines.Finish(normalized.get()));
}

TLineReader::TLineReader(TByteSource& source, std::size_t blockSize, std::size_t lineCap)
    : FSource(source), FBlock(std::make_unique_for_overwrite<char[]>(blockSize)),
      FBlockSize(blockSize), FCap(lineCap) {
    if (blockSize == 0 || lineCap == 0)
        throw std::invalid_argument("Block size 0");
}

// True while unread bytes remain. A refill overwrites the block and resets the offsets, so
// pointers and offsets taken before the call are stale once the block was used up.
bool TLineReader::Fill() {
    if (FAt < FEnd)
        return true;
    FAt = 0;
    FEnd = FSource.Read(FBlock.get(), FBlockSize);
    return FEnd > 0;
}

std::size_t TLineReader::NextLineEnd() {
    return static_cast<std::size_t>(FindLineEnd(FBlock.get() + FAt, FBlock.get() + FEnd) -
                                    FBlock.get());
}

void TLineReader::EndLine(char end) {
    FLineEnd = end == '\n' ? "\n" : "\r";
    // When the CR was the block's last byte, this reads the next block to look for its LF. That is
    // why the callers copy the end byte out of the block first.
    if (end == '\r' && Fill() && FBlock[FAt] == '\n') {
        ++FAt;
        FLineEnd = "\r\n";
    }
}

bool TLineReader::Next() {
    // Without this, the unread rest of a truncated line would come back as a line of its own.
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
        // Less than room means that a CR or LF stopped the copy, and FAt is on it. Equal to room
        // means that the block ran out or the cap was reached, which the code below tells apart.
        if (n < room) {
            const char end = FBlock[FAt++];
            EndLine(end);
            return true;
        }
        // With a cap of 4, "abcd\r\n" yields "abcd" with its line end taken, while "abcdef\n"
        // yields "abcd" as truncated and leaves "ef\n" unread.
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
    // The source ended inside the line: it still counts as a line, and its line end stays empty.
    return true;
}

void TLineReader::PassRest(TByteSink* sink) {
    if (!FRestPending)
        return;
    FRestPending = false;
    while (Fill()) {
        const char* begin = FBlock.get() + FAt;
        // May be 0, when a refilled block starts with the line end.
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
    // With a block size of 10 and 8 bytes held, a write of 5 sends the 8 on and holds the 5; a
    // write of 12 sends the 8 and then the 12 directly. Held bytes go first so that the order is
    // kept.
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
    // The input is closed before the commit because both paths may name the same file, which the
    // commit then replaces.
    file.Close();
    output.Commit();
}

} // namespace vorn
