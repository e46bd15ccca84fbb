#include "platform/FileStream.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::platform {

namespace {

[[noreturn]] void RaiseFileError(const char* what, const std::string& path, int err) {
    throw std::runtime_error(std::string(what) + " \"" + path + "\": " + std::strerror(err));
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::size_t ReadSome(int fd, char* buffer, std::size_t size, const std::string& path) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            RaiseFileError("Cannot read file", path, errno);
    }
}

void WriteAll(int fd, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseFileError("Cannot write file", path, errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace

struct TFileSource::TImpl {
    int Fd = -1;
};

TFileSource::TFileSource(const std::string& path) : FImpl(std::make_unique<TImpl>()), FPath(path) {
    FImpl->Fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (FImpl->Fd < 0)
        RaiseFileError("Cannot open file", path, errno);
}

TFileSource::~TFileSource() {
    Close();
}

std::size_t TFileSource::Read(char* buffer, std::size_t size) {
    if (FImpl->Fd < 0)
        throw std::logic_error("Read from a closed file");
    return ReadSome(FImpl->Fd, buffer, size, FPath);
}

void TFileSource::Rewind() {
    if (FImpl->Fd < 0 || ::lseek(FImpl->Fd, 0, SEEK_SET) != 0)
        RaiseFileError("Cannot read file", FPath, FImpl->Fd < 0 ? EBADF : errno);
}

std::uint64_t TFileSource::Size() const {
    struct stat status {};
    if (FImpl->Fd < 0 || ::fstat(FImpl->Fd, &status) != 0)
        RaiseFileError("Cannot read file", FPath, FImpl->Fd < 0 ? EBADF : errno);
    return static_cast<std::uint64_t>(status.st_size);
}

void TFileSource::Close() {
    if (FImpl->Fd >= 0)
        ::close(FImpl->Fd);
    FImpl->Fd = -1;
}

struct TAtomicFileWriter::TImpl {
    int Fd = -1;
    off_t Written = 0;
    off_t Flushed = 0;
    std::string TempPath;
    bool Committed = false;

    // Also runs when the constructor fails after the temporary file was made.
    ~TImpl() {
        if (Fd >= 0)
            ::close(Fd);
        if (!Committed && !TempPath.empty())
            ::unlink(TempPath.c_str());
    }
};

TAtomicFileWriter::TAtomicFileWriter(const std::string& targetPath)
    : FImpl(std::make_unique<TImpl>()), FTargetPath(targetPath) {
    std::string name = FolderOf(targetPath) + "/.~vorn-XXXXXX";
    FImpl->Fd = ::mkstemp(name.data());
    if (FImpl->Fd < 0)
        RaiseFileError("Cannot create file", targetPath, errno);
    FImpl->TempPath = name;
    // mkstemp makes the file private; a replaced file keeps its permissions, a new one gets
    // what creating it would have given under the user's umask.
    struct stat existing {};
    mode_t mode;
    if (::stat(targetPath.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(FImpl->Fd, mode) != 0)
        RaiseFileError("Cannot create file", targetPath, errno);
}

TAtomicFileWriter::~TAtomicFileWriter() = default;

void TAtomicFileWriter::Write(const char* data, std::size_t size) {
    if (FImpl->Fd < 0)
        throw std::logic_error("Write to a closed file");
    WriteAll(FImpl->Fd, data, size, FTargetPath);
    FImpl->Written += static_cast<off_t>(size);
#ifdef __linux__
    // Start writing back what is there while the rest is made, so that the final fsync has
    // little left to wait for.
    constexpr off_t kWriteBehind = off_t{8} << 20;
    if (FImpl->Written - FImpl->Flushed >= kWriteBehind) {
        // Advisory: a write that fails shows again in the fsync of Commit.
        static_cast<void>(::sync_file_range(
            FImpl->Fd, FImpl->Flushed, FImpl->Written - FImpl->Flushed, SYNC_FILE_RANGE_WRITE));
        FImpl->Flushed = FImpl->Written;
    }
#endif
}

void TAtomicFileWriter::Commit() {
    if (FImpl->Fd < 0)
        throw std::logic_error("Commit of a closed file");
    const int fd = FImpl->Fd;
    FImpl->Fd = -1;
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        RaiseFileError("Cannot write file", FTargetPath, err);
    }
    if (::close(fd) != 0)
        RaiseFileError("Cannot write file", FTargetPath, errno);
    if (::rename(FImpl->TempPath.c_str(), FTargetPath.c_str()) != 0)
        RaiseFileError("Cannot replace file", FTargetPath, errno);
    FImpl->Committed = true;
}

struct TScratchFile::TImpl {
    int Fd = -1;
    std::string Path; // for messages; the name is gone once the file is made
};

TScratchFile::TScratchFile() : FImpl(std::make_unique<TImpl>()) {
    std::string name = (std::filesystem::temp_directory_path() / "vorn-scratch-XXXXXX").string();
    FImpl->Fd = ::mkstemp(name.data());
    if (FImpl->Fd < 0)
        RaiseFileError("Cannot create a temporary file", name, errno);
    // Without a name nobody else can open it, and it goes with this process.
    ::unlink(name.c_str());
    FImpl->Path = name;
}

TScratchFile::~TScratchFile() {
    ::close(FImpl->Fd);
}

void TScratchFile::Write(const char* data, std::size_t size) {
    WriteAll(FImpl->Fd, data, size, FImpl->Path);
}

void TScratchFile::Commit() {}

std::size_t TScratchFile::Read(char* buffer, std::size_t size) {
    return ReadSome(FImpl->Fd, buffer, size, FImpl->Path);
}

void TScratchFile::Rewind() {
    if (::lseek(FImpl->Fd, 0, SEEK_SET) != 0)
        RaiseFileError("Cannot read file", FImpl->Path, errno);
}

} // namespace vorn::platform
