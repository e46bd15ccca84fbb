// Standard input kept in a temporary file, for work that reads its input more than once.
#pragma once

#include "platform/FileStream.h"

namespace vorn::cli {

// Everything the source holds, to the sink, block by block.
void CopyAll(platform::TByteSource& source, platform::TByteSink& sink);

class TSpooledInput {
public:
    // Copies everything the stream holds into a scratch file of the system's temporary folder.
    explicit TSpooledInput(platform::TByteSource& stream);

    platform::TByteSource& Source() { return FFile; }

private:
    platform::TScratchFile FFile;
};

} // namespace vorn::cli
