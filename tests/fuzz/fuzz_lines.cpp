// Message lines on arbitrary bytes: splitting and joining again turns every line end (CR LF, lone
// CR, lone LF) into CR LF and ends a non-empty text with one; no line keeps a CR or an LF.
#include "mime/MessageFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The text as it is written back: every line end one LF first, then each LF a CR LF.
std::string Normalised(std::string_view text) {
    std::string lf = ReplaceAll(ReplaceAll(std::string(text), "\r\n", "\n"), "\r", "\n");
    if (!lf.empty() && lf.back() != '\n')
        lf += '\n';
    return ReplaceAll(lf, "\n", "\r\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const vorn::TLines lines = vorn::SplitLines(text);
    for (const std::string& line : lines)
        Check(line.find_first_of("\r\n") == std::string::npos);

    const std::string joined = vorn::JoinLines(lines);
    Check(joined == Normalised(text));
    // Lines without line ends survive a join and a split.
    Check(vorn::SplitLines(joined) == lines);
    return 0;
}
