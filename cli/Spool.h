// Standard input kept in a temporary file, for work that reads its input more than once.
#pragma once

#include <memory>
#include <string>

#include "platform/FileStream.h"

namespace vorn::cli {

class TSpooledInput {
public:
    // Copies everything the stream holds into a new file in the system's temporary folder.
    explicit TSpooledInput(platform::TByteSource& stream);
    // Removes the file.
    ~TSpooledInput();
    TSpooledInput(const TSpooledInput&) = delete;
    TSpooledInput& operator=(const TSpooledInput&) = delete;

    platform::TByteSource& Source() { return *FSource; }

private:
    std::string FPath;
    std::unique_ptr<platform::TFileSource> FSource;
};

} // namespace vorn::cli
