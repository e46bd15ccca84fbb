#include "cli/Spool.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

namespace vorn::cli {

namespace {

constexpr std::size_t kCopyBlock = 1 << 20;

std::string SpoolPath() {
    std::random_device random;
    const auto tag = std::to_string(random()) + std::to_string(random());
    return (std::filesystem::temp_directory_path() / ("vorn-stdin-" + tag + ".tmp")).string();
}

} // namespace

TSpooledInput::TSpooledInput(platform::TByteSource& stream) : FPath(SpoolPath()) {
    {
        // Other users of the temporary folder must not read the message.
        platform::TAtomicFileWriter writer(FPath, platform::TAtomicFileWriter::TNewFile::OwnerOnly);
        std::vector<char> buffer(kCopyBlock);
        while (const std::size_t n = stream.Read(buffer.data(), buffer.size()))
            writer.Write(buffer.data(), n);
        writer.Commit();
    }
    try {
        FSource = std::make_unique<platform::TFileSource>(FPath);
    } catch (...) {
        std::remove(FPath.c_str());
        throw;
    }
}

TSpooledInput::~TSpooledInput() {
    FSource.reset();
    std::remove(FPath.c_str());
}

} // namespace vorn::cli
