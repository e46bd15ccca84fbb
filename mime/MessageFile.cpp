/*
 * Turns text into a list of lines and back: line ends are dropped on the way in, and CR LF is put
 * after each line on the way out, so mixed line ends come back uniform. Reading gathers the file
 * before splitting it, so a CR LF pair that straddles two reads still counts as one. Writing ends
 * with a commit, which an exception from an earlier write skips.
 */
#include "mime/MessageFile.h"

#include "platform/FileStream.h"

#include <vector>

namespace vorn {

TLines SplitLines(std::string_view text) {
    TLines lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // A CR directly before an LF is one end of two bytes: "a\r\n\r\nb" gives "a", "" and
            // "b".
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string JoinLines(const TLines& lines) {
    std::size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

TLines ReadMessageFile(const std::string& path) {
    platform::TFileSource file(path);
    std::string text;
    std::vector<char> buffer(65536);
    while (const std::size_t n = file.Read(buffer.data(), buffer.size()))
        text.append(buffer.data(), n);
    return SplitLines(text);
}

void WriteMessageFile(const std::string& path, const TLines& lines) {
    platform::TAtomicFileWriter file(path);
    // Block by block, so that the whole text is never joined in memory once more.
    constexpr std::size_t kBlock = 65536;
    std::string block;
    block.reserve(kBlock);
    for (const auto& line : lines) {
        block += line;
        block += "\r\n";
        // Tested after a whole line is added, so a block may run past kBlock by part of a line.
        if (block.size() >= kBlock) {
            file.Write(block.data(), block.size());
            block.clear();
        }
    }
    file.Write(block.data(), block.size());
    file.Commit();
}

} // namespace vorn
