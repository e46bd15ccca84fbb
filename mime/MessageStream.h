// Whole messages block by block, in memory that does not grow with the message: the line rules
// of the list of lines applied on the fly, and files rewritten through the checked writer.
#pragma once

#include "codec/Encodings.h"
#include "platform/FileStream.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vorn {

using platform::TByteSink;
using platform::TByteSource;

// Large enough that a file is read and written in few calls, small beside a 32-bit address
// space: a conversion holds this block and an output block twice its size.
inline constexpr std::size_t kMessageBlockSize = std::size_t{1} << 20;

enum class TLineEnds {
    Keep, // every byte as it comes
    CrLf, // CR LF, lone CR and lone LF become CR LF, and a last line without one gets one
};

// Turns line ends into CR LF across blocks, so that the output is what splitting the whole text
// into lines and writing them would give: a CR at the end of one block and an LF at the start of
// the next are one line end, and a final line end adds no empty line.
class TCrLfNormalizer {
public:
    // The n bytes at in, written to out, which takes up to 2 * n bytes; returns the count. With
    // a table (which must keep CR and LF) every other byte b is written as table[b].
    std::size_t Feed(const char* in, std::size_t n, char* out, const TCodeTable* table = nullptr);
    // The end of the text: CR LF after a last line that has none (out takes 2 bytes).
    std::size_t Finish(char* out);

private:
    bool FAfterCr = false;  // the last byte fed was a CR, so an LF next belongs to it
    bool FLineOpen = false; // bytes of a line have been written without its line end
};

// Copies input to output with every byte b replaced by table[b] and, with TLineEnds::CrLf, line
// ends as above. Does not Commit the output. blockSize is the read size (tests use tiny ones).
void RecodeStream(TByteSource& input, TByteSink& output, const TCodeTable& table,
                  TLineEnds lineEnds, std::size_t blockSize = kMessageBlockSize);

// Reads a source line by line under the list-of-lines rules, holding no more of a line than
// lineCap bytes: the rest of a longer line stays in the source until PassRest.
class TLineReader {
public:
    explicit TLineReader(TByteSource& source, std::size_t blockSize = kMessageBlockSize,
                         std::size_t lineCap = kMessageBlockSize);

    // The next line without its line end, false at the end of the text. Passes over what
    // remains of a truncated line first.
    bool Next();
    // The line, or its first lineCap bytes when Truncated.
    const std::string& Line() const { return FLine; }
    bool Truncated() const { return FRestPending; }
    // The rest of a truncated line (and its line end) to sink, or dropped with null.
    void PassRest(TByteSink* sink);
    // No line follows the one read (call after PassRest for a truncated line).
    bool AtEnd();
    // The line end of the line read: "\r\n", "\n", "\r", or "" for a last line without one
    // (of a truncated line, known once PassRest has passed its rest).
    std::string_view LineEnd() const { return FLineEnd; }

private:
    bool Fill();
    // After a CR or LF at FAt - 1: takes the LF of a CR LF pair.
    void EndLine(char end);
    // Offset of the block's next CR or LF at or after FAt; FEnd when there is none.
    std::size_t NextLineEnd();

    TByteSource& FSource;
    std::unique_ptr<char[]> FBlock;
    std::size_t FBlockSize;
    std::size_t FCap;
    std::size_t FAt = 0;
    std::size_t FEnd = 0;
    std::string FLine;
    std::string_view FLineEnd;
    bool FRestPending = false;
};

// Collects small writes into blocks for a sink below. Commit writes out what is collected; the
// sink below is its owner's to commit.
class TBufferedSink final : public TByteSink {
public:
    explicit TBufferedSink(TByteSink& sink, std::size_t blockSize = kMessageBlockSize);
    void Write(const char* data, std::size_t size) override;
    void Commit() override;

private:
    TByteSink& FSink;
    std::string FBuffer;
    std::size_t FBlockSize;
};

using TStreamBody = std::function<void(TByteSource& input, TByteSink& output)>;

// Opens inputPath, runs body from it into a TAtomicFileWriter for outputPath, closes the input
// and commits. The two paths may name the same file: it is replaced only when the new one is
// complete. The body must read the input to its end; an input that does not end where its size
// at the open said (cut short or written to meanwhile, as by a host still writing it) raises
// std::runtime_error, so that half a message never passes as the whole. On any failure the
// exception passes on, no output or temporary file is left and the input is untouched.
void RewriteFile(const std::string& inputPath, const std::string& outputPath,
                 const TStreamBody& body);

} // namespace vorn
