/*
 * Serves a regular file's bytes out of one read-only mapping at a time. Both openers pass a
 * descriptor to MapDescriptor, which turns away all but regular files; Read then copies from the
 * current window and maps another once the position passes its end. The size is taken once, at
 * opening, so bytes appended later are not read.
 */
#include "cli/MappedSource.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::cli {

namespace {

// Mapped at a time: small beside the address space, large enough that mapping costs little.
constexpr off_t kWindowSize = off_t{8} << 20;

class TMappedSource final : public platform::TByteSource {
public:
    TMappedSource(int fd, bool ownsFd, off_t size, std::string name)
        : FFd(fd), FOwnsFd(ownsFd), FSize(size), FName(std::move(name)) {}
    ~TMappedSource() override {
        Unmap();
        // Standard input comes with FOwnsFd false and stays open.
        if (FOwnsFd)
            close(FFd);
    }
    TMappedSource(const TMappedSource&) = delete;
    TMappedSource& operator=(const TMappedSource&) = delete;

    std::size_t Read(char* buffer, std::size_t size) override {
        // An empty file ends here, before mmap, which refuses a length of zero.
        if (FAt >= FSize || size == 0)
            return 0;
        if (!FWindow || FAt >= FWindowStart + FWindowLength)
            MapWindowAt(FAt - FAt % kWindowSize);
        const auto inWindow = static_cast<std::size_t>(FWindowStart + FWindowLength - FAt);
        // A read stops at the window's end: with 100 bytes left in it, a request for 4096 gives
        // 100.
        const std::size_t n = std::min(size, inWindow);
        std::memcpy(buffer, FWindow + (FAt - FWindowStart), n);
        FAt += static_cast<off_t>(n);
        return n;
    }
    void Rewind() override { FAt = 0; }

private:
    // start is a multiple of kWindowSize, since mmap needs an offset on a page boundary. In a 20
    // MiB file, position 17 MiB gives start 16 MiB and a last window of 4 MiB.
    void MapWindowAt(off_t start) {
        Unmap();
        // A page beyond the file's end would kill the process when touched: refuse a file that
        // shrank while it was read, as a read error.
        struct stat st {};
        const off_t length = std::min(kWindowSize, FSize - start);
        if (fstat(FFd, &st) != 0 || st.st_size < start + length)
            throw std::runtime_error("Cannot read file " + FName + ": it shrank while it was read");
        void* window =
            mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_PRIVATE, FFd, start);
        if (window == MAP_FAILED)
            throw std::runtime_error("Cannot read file " + FName + ": " + std::strerror(errno));
        madvise(window, static_cast<std::size_t>(length), MADV_SEQUENTIAL);
        FWindow = static_cast<const char*>(window);
        FWindowStart = start;
        FWindowLength = length;
    }
    void Unmap() {
        if (FWindow)
            munmap(const_cast<char*>(FWindow), static_cast<std::size_t>(FWindowLength));
        // Stays null when the next mapping fails, so the destructor does not unmap the old window
        // again.
        FWindow = nullptr;
    }

    int FFd;
    bool FOwnsFd;
    off_t FSize;
    std::string FName;
    off_t FAt = 0;
    const char* FWindow = nullptr;
    off_t FWindowStart = 0;
    off_t FWindowLength = 0;
};

std::unique_ptr<platform::TByteSource> MapDescriptor(int fd, bool ownsFd, const std::string& name) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (ownsFd)
            close(fd);
        return nullptr;
    }
    return std::make_unique<TMappedSource>(fd, ownsFd, st.st_size, name);
}

} // namespace

std::unique_ptr<platform::TByteSource> OpenMappedFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return MapDescriptor(fd, true, path);
}

std::unique_ptr<platform::TByteSource> MapStandardInput() {
    // On a pipe lseek gives -1; an offset above 0 means bytes were already taken, which a mapping
    // from byte 0 would repeat.
    if (lseek(STDIN_FILENO, 0, SEEK_CUR) != 0)
        return nullptr;
    return MapDescriptor(STDIN_FILENO, false, "standard input");
}

} // namespace vorn::cli
