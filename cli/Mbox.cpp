#include "cli/Mbox.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/Spool.h"
#include "platform/Mailbox.h"

namespace vorn::cli {

namespace {

// A separator line is short; a longer line is never one and is read in pieces.
constexpr std::size_t kLongestSeparator = 4096;
constexpr std::size_t kReadBlock = std::size_t{1} << 16;
// A message up to this size is kept in memory, a larger one in a scratch file.
constexpr std::size_t kMessageInMemory = std::size_t{1} << 20;
// The header fields looked at for Content-Length: a larger header keeps its field as it is.
constexpr std::size_t kMostHeader = std::size_t{1} << 16;

// The bytes of one message, written, then read from the start as often as needed. Writes come
// a line at a time: a large message goes to its scratch file in blocks.
class TMessageSpool final : public platform::TByteSource, public platform::TByteSink {
public:
    void Write(const char* data, std::size_t size) override {
        if (!FFile && FMemory.size() + size > kMessageInMemory) {
            FFile = std::make_unique<platform::TScratchFile>();
            FFile->Write(FMemory.data(), FMemory.size());
            FMemory.clear();
        }
        FMemory.append(data, size);
        FSize += size;
        if (FFile && FMemory.size() >= kWriteBlock)
            Flush();
    }
    void Commit() override {}
    std::size_t Read(char* buffer, std::size_t size) override {
        if (FFile)
            return FFile->Read(buffer, size); // after Rewind, which wrote the rest

        const std::size_t n = std::min(size, FMemory.size() - FAt);
        std::memcpy(buffer, FMemory.data() + FAt, n);
        FAt += n;
        return n;
    }
    void Rewind() override {
        if (FFile) {
            Flush();
            FFile->Rewind();
        }
        FAt = 0;
    }
    std::uint64_t Size() const { return FSize; }
    // The first bytes, up to size.
    std::string Head(std::size_t size) {
        Rewind();
        std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(size, FSize)), '\0');
        std::size_t got = 0;
        while (got < head.size()) {
            const std::size_t n = Read(head.data() + got, head.size() - got);
            if (n == 0)
                break;
            got += n;
        }
        head.resize(got);
        Rewind();
        return head;
    }

private:
    static constexpr std::size_t kWriteBlock = std::size_t{1} << 16;

    // With a scratch file, FMemory holds what is not yet written to it.
    void Flush() {
        FFile->Write(FMemory.data(), FMemory.size());
        FMemory.clear();
    }

    std::string FMemory;
    std::size_t FAt = 0;
    std::unique_ptr<platform::TScratchFile> FFile;
    std::uint64_t FSize = 0;
};

std::string_view WithoutLineEnd(std::string_view line) {
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// Writes to sink with ">" before every line that a reader of the mbox would take for the start
// of a message. Only such a line is quoted: it cannot have come in the message (the mbox was
// split there), so the rewrite made it. A body line that merely begins with "From " ("From the
// start, ...") is written as it came.
class TFromQuotingSink final : public platform::TByteSink {
public:
    explicit TFromQuotingSink(platform::TByteSink& sink) : FSink(sink) {}
    void Write(const char* data, std::size_t size) override {
        std::size_t i = 0;
        while (i < size) {
            if (FAtLineStart) {
                while (i < size && FHeld.size() < kFrom.size() && data[i] == kFrom[FHeld.size()])
                    FHeld += data[i++];
                if (FHeld.size() < kFrom.size()) {
                    if (i == size)
                        return; // undecided until the next bytes come
                    Release(false);
                    continue;
                }
                // A "From " line is held to its end, where it can be judged; a longer line than a
                // separator can be is judged by its beginning.
                const void* end = std::memchr(data + i, '\n', size - i);
                const std::size_t stop =
                    end ? static_cast<std::size_t>(static_cast<const char*>(end) - data) + 1 : size;
                FHeld.append(data + i, stop - i);
                i = stop;
                if (end) {
                    Release(IsSeparator());
                    FAtLineStart = true;
                } else if (FHeld.size() > kLongestSeparator) {
                    Release(IsSeparator());
                }
                continue;
            }
            const void* end = std::memchr(data + i, '\n', size - i);
            const std::size_t stop =
                end ? static_cast<std::size_t>(static_cast<const char*>(end) - data) + 1 : size;
            FSink.Write(data + i, stop - i);
            i = stop;
            FAtLineStart = end != nullptr;
        }
    }
    void Commit() override {
        if (FAtLineStart)
            Release(IsSeparator());
    }

private:
    static constexpr std::string_view kFrom = "From ";

    bool IsSeparator() const { return platform::IsMboxSeparator(FHeld); }
    // Writes what is held of the line, quoted or not; the rest of the line follows unjudged.
    void Release(bool quote) {
        if (quote)
            FSink.Write(">", 1);
        FSink.Write(FHeld.data(), FHeld.size());
        FHeld.clear();
        FAtLineStart = false;
    }

    platform::TByteSink& FSink;
    bool FAtLineStart = true;
    std::string FHeld;
};

// The input in pieces of lines: a line shorter than kLongestSeparator comes whole.
class TLineReader {
public:
    explicit TLineReader(platform::TByteSource& source) : FSource(source), FBuffer(kReadBlock) {}

    // The next piece; false at the end. starts: it begins a line; ends: it ends one (or the
    // input).
    bool Next(std::string_view& piece, bool& starts, bool& ends) {
        for (;;) {
            const char* begin = FBuffer.data() + FBegin;
            const char* end = FBuffer.data() + FEnd;
            const auto* newline = static_cast<const char*>(
                std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
            if (newline) {
                // Lines that can be neither a separator nor the empty line before one come
                // together, as one piece.
                const char* stop = newline + 1;
                if (FLineStart && !MayMatter(begin, stop)) {
                    for (;;) {
                        const auto* next = static_cast<const char*>(
                            std::memchr(stop, '\n', static_cast<std::size_t>(end - stop)));
                        if (!next || MayMatter(stop, next + 1))
                            break;
                        stop = next + 1;
                    }
                }
                return Give(piece, starts, ends, static_cast<std::size_t>(stop - begin), true);
            }
            // Short and unfinished: read on, so that a short line comes whole.
            if (!FAtEnd && (FEnd - FBegin < kLongestSeparator || FBegin == FEnd)) {
                Fill();
                continue;
            }
            if (FBegin == FEnd)
                return false;
            return Give(piece, starts, ends, FEnd - FBegin, FAtEnd);
        }
    }

private:
    // A whole line [begin, end) that begins with F or is empty.
    static bool MayMatter(const char* begin, const char* end) {
        return begin[0] == 'F' || begin[0] == '\n' || (begin[0] == '\r' && end - begin == 2);
    }

    bool Give(std::string_view& piece, bool& starts, bool& ends, std::size_t size, bool ending) {
        piece = std::string_view(FBuffer.data() + FBegin, size);
        FBegin += size;
        starts = FLineStart;
        ends = ending;
        FLineStart = ending;
        return true;
    }
    void Fill() {
        if (FBegin > 0) {
            std::memmove(FBuffer.data(), FBuffer.data() + FBegin, FEnd - FBegin);
            FEnd -= FBegin;
            FBegin = 0;
        }
        if (FEnd == FBuffer.size())
            FBuffer.resize(FBuffer.size() * 2);
        const std::size_t n = FSource.Read(FBuffer.data() + FEnd, FBuffer.size() - FEnd);
        FEnd += n;
        FAtEnd = n == 0;
    }

    platform::TByteSource& FSource;
    std::vector<char> FBuffer;
    std::size_t FBegin = 0;
    std::size_t FEnd = 0;
    bool FAtEnd = false;
    bool FLineStart = true;
};

bool IsEmptyLine(std::string_view line) {
    return line == "\n" || line == "\r\n";
}

// Where a message's header ends (after the empty line) and where its Content-Length value is.
struct THeaderFacts {
    std::size_t BodyStart = 0;
    std::optional<std::uint64_t> ContentLength;
    std::size_t ValueBegin = 0; // the digits
    std::size_t ValueEnd = 0;
};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Nothing when the header does not end within head.
std::optional<THeaderFacts> ReadHeader(std::string_view head) {
    THeaderFacts facts;
    std::size_t at = 0;
    while (at < head.size()) {
        const std::size_t newline = head.find('\n', at);
        if (newline == std::string_view::npos)
            return std::nullopt;
        const std::string_view line = head.substr(at, newline + 1 - at);
        if (IsEmptyLine(line)) {
            facts.BodyStart = newline + 1;
            return facts;
        }
        constexpr std::string_view kName = "content-length:";
        if (StartsWithNoCase(line, kName) && !facts.ContentLength) {
            std::size_t digits = kName.size();
            while (digits < line.size() && (line[digits] == ' ' || line[digits] == '\t'))
                ++digits;
            std::size_t end = digits;
            while (end < line.size() && line[end] >= '0' && line[end] <= '9' && end - digits < 18)
                ++end;
            const std::string_view rest = WithoutLineEnd(line.substr(end));
            if (end > digits && rest.find_first_not_of(" \t") == std::string_view::npos) {
                facts.ContentLength = std::stoull(std::string(line.substr(digits, end - digits)));
                facts.ValueBegin = at + digits;
                facts.ValueEnd = at + end;
            }
        }
        at = newline + 1;
    }
    return std::nullopt;
}

// One message of the mbox at a time: its bytes, what the operation made of them, and the output.
class TMessageRun {
public:
    TMessageRun(const TInput& input, const TOperation& operation, platform::TByteSink& sink,
                bool report)
        : FInput(input), FOperation(operation), FSink(sink), FReport(report) {}

    TOutcome Run(TLineReader& lines) {
        std::string_view piece;
        bool starts = false;
        bool ends = false;
        std::string separator;
        // An empty line held back: it ends the message when a separator follows.
        std::string heldEmpty;
        auto message = std::make_unique<TMessageSpool>();
        while (lines.Next(piece, starts, ends)) {
            const bool wholeLine = starts && ends;
            // As mail readers split: at every From line, after an empty line or not.
            if (wholeLine && platform::IsMboxSeparator(piece)) {
                if (!separator.empty() || message->Size() > 0 || !heldEmpty.empty())
                    Finish(separator, *message, heldEmpty, false);
                separator.assign(piece);
                heldEmpty.clear();
                message = std::make_unique<TMessageSpool>();
                continue;
            }
            if (!heldEmpty.empty()) {
                message->Write(heldEmpty.data(), heldEmpty.size());
                heldEmpty.clear();
            }
            if (wholeLine && IsEmptyLine(piece)) {
                heldEmpty.assign(piece);
                continue;
            }
            message->Write(piece.data(), piece.size());
        }
        Finish(separator, *message, heldEmpty, true);
        if (FWritten)
            return FNoVerdict ? TOutcome::WrittenNoVerdict : TOutcome::Written;
        return FNoVerdict ? TOutcome::NoVerdict : TOutcome::Unchanged;
    }

private:
    void Finish(const std::string& separator, TMessageSpool& message, const std::string& trailer,
                bool last) {
        if (FReport) {
            if (!separator.empty())
                RunReport(message, last && FNumber == 0);
            return;
        }
        FSink.Write(separator.data(), separator.size());
        if (!separator.empty())
            RunOne(message);
        else
            CopyFrom(message, FSink); // bytes before the first separator: none in an mbox
        FSink.Write(trailer.data(), trailer.size());
    }

    void RunOne(TMessageSpool& message) {
        ++FNumber;
        message.Rewind();
        std::vector<std::string> notes;
        // Quoted as it is written, so that the lengths below are those of the bytes written.
        TMessageSpool result;
        TFromQuotingSink quoted(result);
        const TInput one{
            FInput.Name, message, true, FInput.InPlace, FInput.Notes ? &notes : nullptr, FNumber};
        const TOutcome outcome = Operate(one, quoted);
        quoted.Commit();
        if (FInput.Notes)
            for (const std::string& note : notes)
                FInput.Notes->push_back("message " + std::to_string(FNumber) + ": " + note);
        FNoVerdict =
            FNoVerdict || outcome == TOutcome::NoVerdict || outcome == TOutcome::WrittenNoVerdict;
        if (outcome != TOutcome::Written && outcome != TOutcome::WrittenNoVerdict) {
            CopyFrom(message, FSink);
            return;
        }
        FWritten = true;
        WriteResult(message, result);
    }

    // The operation on one message; what stops it is told of that message.
    TOutcome Operate(const TInput& one, platform::TByteSink& sink) {
        try {
            return FOperation(one, sink);
        } catch (const std::exception& e) {
            if (one.Message == 0)
                throw;
            throw std::runtime_error("message " + std::to_string(one.Message) + ": " + e.what());
        }
    }

    // What the operation tells of the message goes to the sink as it comes.
    void RunReport(TMessageSpool& message, bool alone) {
        ++FNumber;
        message.Rewind();
        std::vector<std::string> notes;
        const TInput one{FInput.Name,        message, true, false, FInput.Notes ? &notes : nullptr,
                         alone ? 0 : FNumber};
        const TOutcome outcome = Operate(one, FSink);
        if (FInput.Notes)
            for (const std::string& note : notes)
                FInput.Notes->push_back(alone ? note
                                              : "message " + std::to_string(FNumber) + ": " + note);
        FNoVerdict =
            FNoVerdict || outcome == TOutcome::NoVerdict || outcome == TOutcome::WrittenNoVerdict;
        FWritten =
            FWritten || outcome == TOutcome::Written || outcome == TOutcome::WrittenNoVerdict;
    }

    // The result with its Content-Length moved by as much as the body's length moved.
    void WriteResult(TMessageSpool& message, TMessageSpool& result) {
        platform::TByteSink& out = FSink;
        const std::optional<THeaderFacts> before = ReadHeader(message.Head(kMostHeader));
        const std::string head = result.Head(kMostHeader);
        const std::optional<THeaderFacts> after = ReadHeader(head);
        result.Rewind();
        if (before && after && before->ContentLength &&
            after->ContentLength == before->ContentLength) {
            const auto oldBody = static_cast<std::int64_t>(message.Size() - before->BodyStart);
            const auto newBody = static_cast<std::int64_t>(result.Size() - after->BodyStart);
            const std::int64_t length =
                static_cast<std::int64_t>(*before->ContentLength) + newBody - oldBody;
            if (length >= 0 && newBody != oldBody) {
                const std::string value = std::to_string(length);
                out.Write(head.data(), after->ValueBegin);
                out.Write(value.data(), value.size());
                out.Write(head.data() + after->ValueEnd, head.size() - after->ValueEnd);
                // The rest of the result, after the head already written.
                std::vector<char> skip(head.size());
                std::size_t skipped = 0;
                while (skipped < head.size()) {
                    const std::size_t n = result.Read(skip.data(), head.size() - skipped);
                    if (n == 0)
                        throw std::runtime_error("a message's result ended early");
                    skipped += n;
                }
                Copy(result, out);
                return;
            }
        }
        Copy(result, out);
    }

    void CopyFrom(TMessageSpool& message, platform::TByteSink& sink) {
        message.Rewind();
        Copy(message, sink);
    }

    // CopyAll with one buffer for all the messages.
    void Copy(platform::TByteSource& source, platform::TByteSink& sink) {
        FBuffer.resize(kReadBlock);
        while (const std::size_t n = source.Read(FBuffer.data(), FBuffer.size()))
            sink.Write(FBuffer.data(), n);
    }

    const TInput& FInput;
    const TOperation& FOperation;
    platform::TByteSink& FSink;
    std::vector<char> FBuffer;
    const bool FReport;
    std::size_t FNumber = 0;
    bool FWritten = false;
    bool FNoVerdict = false;
};

// The input's first bytes read ahead, then the rest of it, so that they are not read twice (and
// a pipe, which cannot go back, loses none). Back at the start, the input is read anew.
class TPeekedSource final : public platform::TByteSource {
public:
    TPeekedSource(platform::TByteSource& source, std::string peeked)
        : FSource(source), FPeeked(std::move(peeked)) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        if (FAt < FPeeked.size()) {
            const std::size_t n = std::min(size, FPeeked.size() - FAt);
            std::memcpy(buffer, FPeeked.data() + FAt, n);
            FAt += n;
            return n;
        }
        return FSource.Read(buffer, size);
    }
    void Rewind() override {
        FSource.Rewind();
        FAt = FPeeked.size();
    }

private:
    platform::TByteSource& FSource;
    std::string FPeeked;
    std::size_t FAt = 0;
};

// The input's first bytes, read until they hold a line end or kLongestSeparator bytes: one read
// for most messages, which are shorter.
std::string Peek(platform::TByteSource& source) {
    std::string head(kLongestSeparator, '\0');
    std::size_t got = 0;
    while (got < head.size() && !std::memchr(head.data(), '\n', got)) {
        const std::size_t n = source.Read(head.data() + got, head.size() - got);
        if (n == 0)
            break;
        got += n;
    }
    head.resize(got);
    return head;
}

} // namespace

TOperation MessageByMessage(TOperation operation, TPerMessage way) {
    const bool report = way == TPerMessage::Report;
    return [operation, report](const TInput& input, platform::TByteSink& sink) {
        std::string first = Peek(input.Source);
        const std::size_t newline = first.find('\n');
        const bool mbox =
            newline != std::string::npos && platform::IsMboxSeparator(first.substr(0, newline + 1));
        TPeekedSource source(input.Source, std::move(first));
        if (!mbox) {
            const TInput whole{input.Name,    source,      input.CanRewind,
                               input.InPlace, input.Notes, input.Message};
            return operation(whole, sink);
        }
        TLineReader lines(source);
        if (input.InPlace) {
            TMessageRun run(input, operation, sink, report);
            return run.Run(lines);
        }
        // Not a byte of it goes out before every message is done.
        platform::TScratchFile result;
        TMessageRun run(input, operation, result, report);
        const TOutcome outcome = run.Run(lines);
        result.Rewind();
        CopyAll(result, sink);
        return outcome;
    };
}

} // namespace vorn::cli
