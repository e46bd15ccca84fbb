#include "cli/FileLoop.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/Mbox.h"

namespace vorn::cli {

namespace {

constexpr const char* kStandardStream = "-";

// Rewritten files wait here for their data to reach the disk together: each is synced before
// it replaces its original, but one wait serves many. The bounds keep the files held open and
// the data not yet on disk small.
constexpr std::size_t kBatchFiles = 64;

struct TPending {
    std::string Name;
    std::unique_ptr<platform::TInPlaceFile> File;
    std::vector<std::string> Notes;
};

void Tell(const std::string& name, const std::vector<std::string>& notes) {
    for (const std::string& note : notes)
        Report(name, note);
}

// Standard output, which after its first failed write takes no more: the failure is told once,
// with the input it happened on, and the inputs after it are not read.
class TStandardOutput final : public platform::TByteSink {
public:
    void Write(const char* data, std::size_t size) override {
        try {
            FOutput.Write(data, size);
        } catch (...) {
            FFailed = true;
            throw;
        }
    }
    void Commit() override {
        if (!FFailed)
            FOutput.Commit();
    }
    bool Failed() const { return FFailed; }

private:
    platform::TStdioSink FOutput{stdout};
    bool FFailed = false;
};

class TInPlaceBatch {
public:
    // Files still waiting when this goes keep their originals.
    explicit TInPlaceBatch(bool& failed) : FFailed(failed) {}
    TInPlaceBatch(const TInPlaceBatch&) = delete;
    TInPlaceBatch& operator=(const TInPlaceBatch&) = delete;

    // Runs the operation on one file; a result that differs from the file waits in the batch.
    TOutcome Run(const std::string& path, const TOperation& operation) {
        auto file = std::make_unique<platform::TInPlaceFile>(path);
        // A file named again reads what the first rewrite made of it.
        for (const TPending& pending : FPending) {
            if (file->IsSameFileAs(*pending.File)) {
                file.reset();
                Flush();
                file = std::make_unique<platform::TInPlaceFile>(path);
                break;
            }
        }
        Tell(path, file->TakeNotices());
        std::vector<std::string> notes;
        const TOutcome outcome = operation({path, file->Source(), true, true, &notes}, *file);
        // Any other outcome keeps the file: what was written is dropped with its writer.
        if (outcome == TOutcome::Written || outcome == TOutcome::WrittenNoVerdict) {
            file->Finish();
            const bool mailbox = file->IsMailbox();
            FPending.push_back({path, std::move(file), std::move(notes)});
            // A mailbox's locks hold off its mail meanwhile: it does not wait for the others.
            if (FPending.size() >= kBatchFiles || mailbox)
                Flush();
        } else {
            Tell(path, notes);
        }
        return outcome;
    }

    // Syncs every waiting file, then puts each in its original's place: a file that fails
    // either step keeps its original.
    void Flush() {
        std::vector<platform::TInPlaceFile*> files;
        for (const TPending& pending : FPending)
            files.push_back(pending.File.get());
        std::vector<std::string> errors;
        platform::TInPlaceFile::SideBySide(files, &platform::TInPlaceFile::Sync, errors);
        for (std::size_t i = 0; i < FPending.size(); ++i) {
            if (errors[i].empty())
                Replace(FPending[i]);
            else
                Fail(FPending[i].Name, errors[i]);
        }
        // The originals were only read: closing them loses nothing, whatever it answers.
        platform::TInPlaceFile::SideBySide(files, &platform::TInPlaceFile::Close, errors);
        FPending.clear();
    }

private:
    void Replace(const TPending& pending) {
        try {
            pending.File->Replace();
        } catch (const std::exception& e) {
            Tell(pending.Name, pending.File->TakeNotices());
            Fail(pending.Name, e.what());
            return;
        }
        Tell(pending.Name, pending.File->TakeNotices());
        Tell(pending.Name, pending.Notes);
    }

    void Fail(const std::string& name, const std::string& message) {
        Report(name, message);
        FFailed = true;
    }

    bool& FFailed;
    std::vector<TPending> FPending;
};

} // namespace

#ifdef _WIN32
// On Windows a backslash separates folders and no file name holds a control character: doubling
// it would only make every path hard to read.
constexpr bool kEscapeBackslash = false;
#else
constexpr bool kEscapeBackslash = true;
#endif

std::string Printable(std::string_view text) {
    std::string printable;
    printable.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' && kEscapeBackslash) {
            printable += "\\\\";
        } else if (c == '\n') {
            printable += "\\n";
        } else if (c == '\r') {
            printable += "\\r";
        } else if (c == '\t') {
            printable += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            printable += "\\x";
            printable += kHex[byte >> 4];
            printable += kHex[byte & 0xF];
        } else {
            printable += c;
        }
    }
    return printable;
}

void Report(const std::string& name, const std::string& message) {
    std::fprintf(stderr, "vorn: %s: %s\n", Printable(name).c_str(), Printable(message).c_str());
}

int RunOnInputs(const TRunOptions& options, const TOperation& each) {
    const TOperation operation =
        options.PerMessage == TPerMessage::No ? each : MessageByMessage(each, options.PerMessage);
    std::vector<std::string> files = options.Files;
    if (files.empty())
        files.push_back(kStandardStream);
    TStandardOutput standardOutput;
    bool failed = false;
    bool noVerdict = false;
    TInPlaceBatch batch(failed);
    for (const std::string& name : files) {
        try {
            TOutcome outcome;
            // Inputs are read, never mapped: a file cut short meanwhile (a folder compacted by
            // a mail client) then ends early instead of killing the process.
            if (options.InPlace) {
                outcome = batch.Run(name, operation);
            } else if (name == kStandardStream) {
                if (platform::IsSameFile(stdin, stdout))
                    throw std::runtime_error("input file is output file");
                platform::TStdioSource source(stdin);
                std::vector<std::string> notes;
                outcome = operation({name, source, false, false, &notes}, standardOutput);
                Tell(name, notes);
            } else {
                platform::TFileSource source(name);
                // It would read its own output until the disk is full.
                if (platform::IsSameFile(source, stdout))
                    throw std::runtime_error("input file is output file");
                std::vector<std::string> notes;
                outcome = operation({name, source, true, false, &notes}, standardOutput);
                Tell(name, notes);
            }
            noVerdict = noVerdict || outcome == TOutcome::NoVerdict ||
                        outcome == TOutcome::WrittenNoVerdict;
        } catch (const std::exception& e) {
            Report(name, e.what());
            failed = true;
            if (standardOutput.Failed())
                break;
        }
    }
    batch.Flush();
    try {
        standardOutput.Commit();
    } catch (const std::exception& e) {
        Report(kStandardStream, e.what());
        failed = true;
    }
    if (failed)
        return kExitFileError;
    return noVerdict ? kExitNoVerdict : kExitOk;
}

} // namespace vorn::cli
