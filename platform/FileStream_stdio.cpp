#include "platform/FileStream.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace vorn::platform {

namespace {

// Line ends and every other byte pass as they are, also where the C runtime would translate.
void SetBinaryMode(std::FILE* stream) {
#ifdef _WIN32
    if (_setmode(_fileno(stream), _O_BINARY) == -1)
        throw std::runtime_error("Cannot set a standard stream to binary mode");
#else
    static_cast<void>(stream);
#endif
}

[[noreturn]] void RaiseStreamError(const char* what, int err) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(err));
}

} // namespace

TStdioSource::TStdioSource(std::FILE* stream) : FStream(stream) {
    SetBinaryMode(stream);
}

std::size_t TStdioSource::Read(char* buffer, std::size_t size) {
    // A terminal gives an end of file at every Ctrl+D: the first one ends the input.
    if (std::feof(FStream))
        return 0;
    const std::size_t n = std::fread(buffer, 1, size, FStream);
    if (n == 0 && std::ferror(FStream))
        RaiseStreamError("Cannot read the input", errno);
    return n;
}

void TStdioSource::Rewind() {
    throw std::runtime_error("The input cannot be read twice");
}

TStdioSink::TStdioSink(std::FILE* stream) : FStream(stream) {
    SetBinaryMode(stream);
}

void TStdioSink::Write(const char* data, std::size_t size) {
    if (std::fwrite(data, 1, size, FStream) != size)
        RaiseStreamError("Cannot write the output", errno);
}

void TStdioSink::Commit() {
    if (std::fflush(FStream) != 0 || std::ferror(FStream))
        RaiseStreamError("Cannot write the output", errno);
}

} // namespace vorn::platform
