/*
 * Tells whether a source's first line end is a bare LF, and turns CR LF into LF on the way to
 * another sink. Both parts remember a CR from one block to the next, since a pair may be split
 * between two.
 */
#include "cli/LineEnds.h"

#include <string>
#include <vector>

namespace vorn::cli {

namespace {

constexpr std::size_t kPeekBlock = 1 << 16;

} // namespace

bool HasUnixLineEnds(platform::TByteSource& source) {
    std::vector<char> buffer(kPeekBlock);
    bool bareLf = false;
    char previous = 0;
    bool decided = false;
    while (!decided) {
        const std::size_t n = source.Read(buffer.data(), buffer.size());
        if (n == 0)
            break;
        for (std::size_t i = 0; i < n && !decided; ++i) {
            if (previous == '\r') {
                decided = true; // CR LF or a lone CR: not a Unix file
            } else if (buffer[i] == '\n') {
                bareLf = decided = true;
            }
            previous = buffer[i];
        }
    }
    // The caller reads the source again from its start, so it has to be one that can rewind.
    source.Rewind();
    return bareLf;
}

// A CR is held back until the next byte shows whether it belongs to a CR LF: "\r\r\n" comes out as
// "\r\n".
void TLfSink::Write(const char* data, std::size_t size) {
    std::string out;
    // One byte more than the input, for a CR held from the call before.
    out.reserve(size + 1);
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (FPendingCr && c != '\n')
            out += '\r';
        FPendingCr = c == '\r';
        if (!FPendingCr)
            out += c;
    }
    FOutput.Write(out.data(), out.size());
}

// A CR that ended the data has no next byte to release it, so it is written here.
void TLfSink::Commit() {
    if (FPendingCr)
        FOutput.Write("\r", 1);
    FPendingCr = false;
}

} // namespace vorn::cli
