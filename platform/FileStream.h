// Byte sources and sinks for message files: a file read from start to end, standard input and
// output, and the one checked writer through which every message file is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::platform {

// A file the system refused to open, read or write: what() says what was tried, on which file
// and the system's message; SystemError is its error number (errno, or GetLastError on
// Windows).
class EFileError : public std::runtime_error {
public:
    EFileError(const std::string& what, int systemError)
        : std::runtime_error(what), SystemError(systemError) {}
    int SystemError;
};

class TByteSource {
public:
    virtual ~TByteSource() = default;
    // Up to size bytes into buffer; 0 only at the end. Raises std::runtime_error on a read error.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
    // Back to the first byte, for work that reads its input twice. Raises std::runtime_error
    // where the source cannot go back (a pipe).
    virtual void Rewind() = 0;
};

class TByteSink {
public:
    virtual ~TByteSink() = default;
    // Raises std::runtime_error unless every byte was written.
    virtual void Write(const char* data, std::size_t size) = 0;
    // Makes the output final; raises std::runtime_error when it cannot. A sink given up
    // without Commit leaves no output.
    virtual void Commit() = 0;
};

// A file opened for reading; others may read, write, rename or delete it meanwhile, so that an
// output replacing it can be put in place once this is closed.
class TFileSource final : public TByteSource {
public:
    // Raises std::runtime_error "Cannot open file ..." when the file cannot be opened.
    explicit TFileSource(const std::string& path);
    ~TFileSource() override;
    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;

    std::size_t Read(char* buffer, std::size_t size) override;
    void Rewind() override;
    // Releases the file early, before an output takes its place.
    void Close();
    // The open file's size now; raises std::runtime_error when the system cannot tell it.
    std::uint64_t Size() const;
    const std::string& Path() const { return FPath; }

private:
    friend bool IsSameFile(const TFileSource& source, std::FILE* stream);
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    std::string FPath;
};

// A file read as it was when this was made: raises std::runtime_error "The file ... changed
// while it was read" when a read ends before the size the file had then, or goes past it, so
// that a message cut short or written to meanwhile is never passed on as complete.
class TSizeCheckedSource final : public TByteSource {
public:
    explicit TSizeCheckedSource(TFileSource& file);
    std::size_t Read(char* buffer, std::size_t size) override;
    void Rewind() override;
    // Raises the same unless the last pass read the whole file and the file still has its size.
    void CheckWhole() const;

private:
    [[noreturn]] void RaiseChanged() const;

    TFileSource& FFile;
    std::uint64_t FSize;
    std::uint64_t FAt = 0;
    bool FEnded = false;
};

// Writes a file so that it is either complete or not there at all: the bytes go to a new
// temporary file in the target's folder, every write, the flush and the close are checked, and
// only Commit puts the file in the target's place, replacing any file there. Without a
// successful Commit (a failure, or the writer destroyed early) the temporary file is removed
// and the target is left as it was, also when it is the file being read.
class TAtomicFileWriter final : public TByteSink {
public:
    // Raises std::runtime_error "Cannot create file ..." when the temporary file cannot be made.
    explicit TAtomicFileWriter(const std::string& targetPath);
#ifdef _WIN32
    // A name in wide characters, as the system's file dialogs give it.
    explicit TAtomicFileWriter(const std::wstring& targetPath);
#endif
    ~TAtomicFileWriter() override;
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    void Write(const char* data, std::size_t size) override;
    // Close every source reading the target before this, or the replacement may be refused.
    void Commit() override;

private:
    struct TImpl;
#ifdef _WIN32
    void Open();
#endif

    std::unique_ptr<TImpl> FImpl;
    std::string FTargetPath;
};

// A regular file rewritten where it lies (-i): read through Source(), its replacement written
// through this sink. The replacement is a new file beside it, made at the first byte written that
// differs from the original (or at Finish when the result is shorter): a result that repeats the
// original whole, or none at all, makes no temporary file and leaves the file untouched. Before the
// replacement takes the file's place it carries the original's owner, group, permissions, ACL and
// extended attributes, set on its open descriptor; where the owner cannot be kept (not run as
// root) the set-user-ID and set-group-ID bits are dropped. The original is replaced only when it
// did not change since it was opened: the same file under the name, of the same size and
// modification and change times, checked just before the rename. Without a successful Replace,
// and when the process ends on SIGINT, SIGTERM, SIGHUP or SIGPIPE, the temporary file is removed
// and the original stays as it is. A file that begins with "From " (an mbox) is read and replaced
// under its dotlock, NAME.lock, as mail readers and delivery agents take it. On Windows the
// replacement goes through ReplaceFile and keeps the read-only, hidden and system attributes,
// with the archive bit set; an mbox is refused there.
class TInPlaceFile final : public TByteSink {
public:
    // Raises std::runtime_error without opening the file when it is no regular file (a FIFO, a
    // device, a socket, a folder), when it cannot be opened, or when its dotlock stays taken. A
    // symbolic link is read through; its replacement is a regular file in the link's place.
    explicit TInPlaceFile(const std::string& path);
    ~TInPlaceFile() override;
    TInPlaceFile(const TInPlaceFile&) = delete;
    TInPlaceFile& operator=(const TInPlaceFile&) = delete;

    TByteSource& Source();
    void Write(const char* data, std::size_t size) override;
    // Finish, Sync, Replace and Close.
    void Commit() override;
    // The steps of Commit, for several files at once: Finish each, Sync them side by side, then
    // Replace each, then Close them side by side, so that the waits for the disk overlap.
    // Finish sends the replacement's data on its way to the disk; Sync returns once it is there;
    // Replace checks that the original did not change and puts the replacement in its place;
    // Close lets the original go (freeing a replaced file's space takes the file system a
    // while). Each raises std::runtime_error when it fails, and the original then stays.
    void Finish();
    void Sync();
    void Replace();
    void Close();
    // Whether both were opened on one and the same file (named twice, or by two links).
    bool IsSameFileAs(const TInPlaceFile& other) const;
    // Whether the file is an mbox, rewritten over itself under its locks: it is best committed
    // at once, as its locks hold off mail delivery meanwhile.
    bool IsMailbox() const;
    // What the rewrite has to tell besides its errors (a stale lock taken over), each once.
    std::vector<std::string> TakeNotices();
    // step on each file, side by side where the system allows; errors[i] is the message of a
    // failed step on files[i], else empty.
    static void SideBySide(const std::vector<TInPlaceFile*>& files, void (TInPlaceFile::*step)(),
                           std::vector<std::string>& errors);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// Whether the open source and stream are one and the same regular file, as with
// `vorn convert f >> f`, which would read its own output until the disk is full.
bool IsSameFile(const TFileSource& source, std::FILE* stream);
bool IsSameFile(std::FILE* a, std::FILE* b);

// Puts /dev/null on each of the standard descriptors 0, 1 and 2 that is closed, opened the other
// way round (read-only for 1 and 2, write-only for 0): the next file opened cannot take the
// descriptor and receive the command's output or messages, and using the closed stream still
// fails as it would have. Call first thing in main. Nothing to do on Windows.
void OccupyClosedStandardDescriptors();

// A file of the system's temporary folder for data that must be read more than once: written,
// then read from its start as often as needed, and gone when this is destroyed, also after a
// crash where the system allows. Only this process can open it, and nothing of it is forced to
// disk. Commit does nothing.
class TScratchFile final : public TByteSource, public TByteSink {
public:
    // Raises std::runtime_error "Cannot create a temporary file ..." when it cannot be made.
    TScratchFile();
    ~TScratchFile() override;
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;

    void Write(const char* data, std::size_t size) override;
    void Commit() override;
    std::size_t Read(char* buffer, std::size_t size) override;
    void Rewind() override;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// Standard input or any open stdio stream, read in binary mode; cannot rewind.
class TStdioSource final : public TByteSource {
public:
    explicit TStdioSource(std::FILE* stream = stdin);
    std::size_t Read(char* buffer, std::size_t size) override;
    void Rewind() override;

private:
    std::FILE* FStream;
};

// Standard output or any open stdio stream, written in binary mode; Commit flushes it and
// raises when a write or the flush failed.
class TStdioSink final : public TByteSink {
public:
    explicit TStdioSink(std::FILE* stream = stdout);
    void Write(const char* data, std::size_t size) override;
    void Commit() override;

private:
    std::FILE* FStream;
};

} // namespace vorn::platform
