#include "mime/MimeStream.h"

#include "mime/MimeParse.h"
#include "mime/ParseUtils.h"

#include <stdexcept>

namespace vorn {

namespace {

constexpr std::string_view kMimeVersion = "Mime-Version";
constexpr std::string_view kContentType = "Content-Type";

bool IsContinuationLine(std::string_view line) {
    return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

} // namespace

bool THeaderBlockScan::Feed(std::string_view line, bool truncated) {
    if (FEnded)
        return false;
    if (line.empty() && !truncated) {
        FEnded = true;
        return false;
    }
    const std::size_t index = FCount++;
    if (FUnfolding) {
        FUnfolding = IsContinuationLine(line);
        if (FUnfolding) {
            FTooLong = FTooLong || truncated || FUnfolded.size() + line.size() > kMaxContentType;
            if (!FTooLong)
                FUnfolded += line;
        }
    }
    if (!FMimeVersion && IsHeaderLine(line, kMimeVersion))
        FMimeVersion = true;
    if (!FTypeFound && IsHeaderLine(line, kContentType)) {
        FTypeFound = true;
        FUnfolding = true;
        FTypeLine = index;
        FTooLong = truncated || line.size() > kMaxContentType;
        if (!FTooLong) {
            FTypeLineText = line;
            FUnfolded = line;
        }
    }
    return true;
}

TCharsetRewrite THeaderBlockScan::Rewrite() const {
    TCharsetRewrite rewrite;
    if (!FMimeVersion || !FTypeFound)
        return rewrite;
    if (FTooLong)
        throw std::runtime_error("The message's Content-Type header is too long");
    try {
        if (ContentTypeKind(FUnfolded) == TContentKind::Text) {
            rewrite.Kind = TCharsetRewrite::TKind::TypeLine;
            rewrite.TypeLine = FTypeLine;
            rewrite.TypeLineText = FTypeLineText;
        } else {
            rewrite.Boundary = ContentTypeBoundary(FUnfolded);
            rewrite.Kind = TCharsetRewrite::TKind::Parts;
        }
    } catch (const EParseError&) {
        // As in SetMessageCharset: a header it cannot parse leaves the message as it is.
        rewrite = TCharsetRewrite();
    }
    return rewrite;
}

TPartCharsetWalk::TPartCharsetWalk(std::string_view boundary)
    : FDelimiter("--" + std::string(boundary)), FClosing(FDelimiter + "--") {}

void TPartCharsetWalk::Revisit(std::string_view line, bool truncated) {
    if (FRevisitDone)
        return;
    if (FRevisitPartStart)
        FRevisitPartStart = false; // its own search would stop at the same empty line
    else if (Is(line, truncated, FClosing))
        FRevisitDone = true;
    else
        FRevisitPartStart = Is(line, truncated, FDelimiter);
}

bool TPartCharsetWalk::Feed(std::string_view line, bool truncated, bool isLast) {
    const std::size_t index = FIndex++;
    if (FDone)
        return false;
    if (FSearching) {
        if (line.empty() && !truncated) {
            // Not found: the walk goes on after the part's first line, over the lines passed
            // meanwhile and this empty one, none of which starts a part that it rewrites.
            FSearching = false;
            Revisit(line, truncated);
            FDone = FRevisitDone;
            FPartStart = false;
            return false;
        }
        if (IsHeaderLine(line, kContentType)) {
            FSearching = false;
            FSkipNext = true; // the walk goes on at the second line after it
            return true;
        }
        Revisit(line, truncated);
        return false;
    }
    if (FSkipNext) {
        FSkipNext = false;
        return false;
    }
    // The walk starts at the third line and never looks at the last.
    if (index < 2 || isLast)
        return false;
    if (!FPartStart) {
        if (Is(line, truncated, FClosing))
            FDone = true;
        else
            FPartStart = Is(line, truncated, FDelimiter);
        return false;
    }
    FPartStart = false;
    if (line.empty() && !truncated)
        return false;
    if (IsHeaderLine(line, kContentType)) {
        FSkipNext = true;
        return true;
    }
    FSearching = true;
    FRevisitPartStart = false;
    FRevisitDone = false;
    return false;
}

} // namespace vorn
