#include "mime/MessageFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace vorn {

TLines SplitLines(std::string_view text) {
    TLines lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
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

namespace {

struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

[[noreturn]] void RaiseFileError(const char* what, const std::string& path, int err) {
    throw std::runtime_error(std::string(what) + " \"" + path + "\": " + std::strerror(err));
}

} // namespace

TLines ReadMessageFile(const std::string& path) {
    TFile f(std::fopen(path.c_str(), "rb"));
    if (!f)
        RaiseFileError("Cannot open file", path, errno);
    std::string text;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0)
        text.append(buffer, n);
    if (std::ferror(f.get()))
        RaiseFileError("Cannot read file", path, errno);
    return SplitLines(text);
}

void WriteMessageFile(const std::string& path, const TLines& lines) {
    const std::string text = JoinLines(lines);
    TFile f(std::fopen(path.c_str(), "wb"));
    if (!f)
        RaiseFileError("Cannot create file", path, errno);
    if (std::fwrite(text.data(), 1, text.size(), f.get()) != text.size())
        RaiseFileError("Cannot write file", path, errno);
    if (std::fclose(f.release()) != 0)
        RaiseFileError("Cannot write file", path, errno);
}

} // namespace vorn
