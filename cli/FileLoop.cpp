#include "cli/FileLoop.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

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
        const TOutcome outcome = operation({path, file->Source(), true, true}, *file);
        // Any other outcome keeps the file: what was written is dropped with its writer.
        if (outcome == TOutcome::Written) {
            file->Finish();
            FPending.push_back({path, std::move(file)});
            if (FPending.size() >= kBatchFiles)
                Flush();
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
            Fail(pending.Name, e.what());
        }
    }

    void Fail(const std::string& name, const std::string& message) {
        Report(name, message);
        FFailed = true;
    }

    bool& FFailed;
    std::vector<TPending> FPending;
};

} // namespace

void Report(const std::string& name, const std::string& message) {
    std::fprintf(stderr, "vorn: %s: %s\n", name.c_str(), message.c_str());
}

int RunOnInputs(const TRunOptions& options, const TOperation& operation) {
    std::vector<std::string> files = options.Files;
    if (files.empty())
        files.push_back(kStandardStream);
    platform::TStdioSink standardOutput(stdout);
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
                outcome = operation({name, source, false, false}, standardOutput);
            } else {
                platform::TFileSource source(name);
                // It would read its own output until the disk is full.
                if (platform::IsSameFile(source, stdout))
                    throw std::runtime_error("input file is output file");
                outcome = operation({name, source, true, false}, standardOutput);
            }
            noVerdict = noVerdict || outcome == TOutcome::NoVerdict;
        } catch (const std::exception& e) {
            Report(name, e.what());
            failed = true;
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
