#include "cli/FileLoop.h"

#include "mime/MessageStream.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace vorn::cli {

namespace {

constexpr const char* kStandardStream = "-";

std::optional<std::filesystem::perms> PermissionsOf(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error)
        return std::nullopt;
    return status.permissions();
}

// Thrown out of the rewrite to drop the replacement and keep the file as it is.
struct TKeepOriginal {
    TOutcome Outcome;
};

TOutcome RunInPlace(const std::string& path, const TOperation& operation) {
    // The replacement is a new file: give it the original's permissions, so that a private
    // mailbox file does not become readable by others.
    const auto permissions = PermissionsOf(path);
    try {
        RewriteFile(path, path, [&](platform::TByteSource& source, platform::TByteSink& sink) {
            const TOutcome outcome = operation({path, source, true, true}, sink);
            if (outcome != TOutcome::Written)
                throw TKeepOriginal{outcome};
        });
    } catch (const TKeepOriginal& keep) {
        return keep.Outcome;
    }
    if (permissions) {
        std::error_code error;
        std::filesystem::permissions(path, *permissions, error);
        if (error)
            throw std::runtime_error("Cannot restore the permissions of " + path + ": " +
                                     error.message());
    }
    return TOutcome::Written;
}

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
    for (const std::string& name : files) {
        try {
            TOutcome outcome;
            // Inputs are read, never mapped: a file cut short meanwhile (a folder compacted by
            // a mail client) then ends early instead of killing the process.
            if (options.InPlace) {
                outcome = RunInPlace(name, operation);
            } else if (name == kStandardStream) {
                platform::TStdioSource source(stdin);
                outcome = operation({name, source, false, false}, standardOutput);
            } else {
                platform::TFileSource source(name);
                outcome = operation({name, source, true, false}, standardOutput);
            }
            noVerdict = noVerdict || outcome == TOutcome::NoVerdict;
        } catch (const std::exception& e) {
            Report(name, e.what());
            failed = true;
        }
    }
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
