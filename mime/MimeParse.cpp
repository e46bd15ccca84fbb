/*
 * Finds the Content-Type header of a message held as lines and swaps the charset name in it, or in
 * the headers of its body parts. The whole-message rewrite locates and unfolds the header, then
 * either edits that one line or walks the parts between boundary delimiters. Lines are edited in
 * place and none is added or removed, so indexes stay valid throughout. Parse errors travel as
 * exceptions up to the noexcept entry point, which swallows them.
 */
#include "mime/MimeParse.h"

#include "mime/ParseUtils.h"

namespace vorn {

namespace {

constexpr std::string_view kMimeVersion = "Mime-Version";
constexpr std::string_view kContentType = "Content-Type";
constexpr std::string_view kRewrittenCharset = "iso-8859-1";

bool IsContinuationLine(std::string_view line) {
    return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

// FindHeader that also reports where its scan stopped: at the empty line, or at the number of
// lines.
std::ptrdiff_t ScanForHeader(const TLines& message, std::size_t start, std::string_view headerName,
                             std::size_t& stop) {
    for (std::size_t i = start; i < message.size(); ++i) {
        if (message[i].empty()) {
            // An empty line ends a header block, so the search does not run on into the body.
            stop = i;
            return -1;
        }
        if (IsHeaderLine(message[i], headerName))
            return static_cast<std::ptrdiff_t>(i);
    }
    stop = message.size();
    return -1;
}

} // namespace

TMimeCharset CharsetCode(std::string_view charsetName) {
    const std::string name = LowerCaseAscii(Unquote(charsetName));
    if (name.empty() || name == "us-ascii")
        return TMimeCharset::UsAscii;
    if (name == "iso-8859-1")
        return TMimeCharset::Iso8859_1;
    if (name == "koi8-r")
        return TMimeCharset::Koi8R;
    if (name == "windows-1251")
        return TMimeCharset::Windows1251;
    return TMimeCharset::Other;
}

bool IsHeaderLine(std::string_view line, std::string_view headerName) {
    // The size test also guards the index after it. "Content-Type:" with nothing behind it passes,
    // "Content-Type :" does not.
    if (line.size() <= headerName.size() || line[headerName.size()] != ':')
        return false;
    for (std::size_t i = 0; i < headerName.size(); ++i)
        if (LowerAsciiChar(line[i]) != LowerAsciiChar(headerName[i]))
            return false;
    return true;
}

std::size_t HeaderBlockEnd(const TLines& message) {
    for (std::size_t i = 0; i < message.size(); ++i)
        if (message[i].empty())
            return i;
    return message.size();
}

std::ptrdiff_t FindHeader(const TLines& message, std::size_t start, std::string_view headerName) {
    std::size_t stop = 0;
    return ScanForHeader(message, start, headerName, stop);
}

std::string UnfoldHeader(const TLines& message, std::size_t index) {
    std::string header = message.at(index);
    // The leading blank of a continuation line stays, which keeps parameters apart: "text/plain;"
    // and " charset=x" join as "text/plain; charset=x". An empty line is no continuation, so the
    // header block's end stops the loop.
    for (std::size_t i = index + 1; i < message.size() && IsContinuationLine(message[i]); ++i)
        header += message[i];
    return header;
}

std::string HeaderValue(std::string_view header) {
    const std::size_t colon = header.find(':');
    if (colon != std::string_view::npos)
        header.remove_prefix(colon + 1);
    return std::string(TrimBlanks(header));
}

TContentKind ContentTypeKind(std::string_view unfoldedHeader) {
    const std::string value = LowerCaseAscii(HeaderValue(unfoldedHeader));
    // Tested before "text/", because a multipart value may contain that as well, as in
    // multipart/related; type="text/html"; boundary=x.
    if (value.find("multipart/") != std::string::npos &&
        value.find("boundary=") != std::string::npos)
        return TContentKind::Multipart;
    if (value.find("text/") != std::string::npos)
        return TContentKind::Text;
    RaiseParseError("Unknown Content-Type");
}

std::string ContentTypeBoundary(std::string_view unfoldedHeader) {
    constexpr std::string_view kParameter = "boundary=";
    const std::size_t at = LowerCaseAscii(unfoldedHeader).find(kParameter);
    std::string boundary;
    // The position comes from the lower-cased copy but the value from the original, since
    // boundaries are compared with their case intact.
    if (at != std::string::npos)
        boundary = Unquote(unfoldedHeader.substr(at + kParameter.size()));
    if (boundary.empty())
        RaiseParseError("Invalid boundary value");
    return boundary;
}

std::string ReplaceCharset(std::string_view headerLine, std::string_view charsetName) {
    std::string line(headerLine);
    // The search is case-sensitive: a line that spells the name "ISO-8859-1" is returned
    // unchanged.
    const std::size_t at = line.find(kRewrittenCharset);
    if (at != std::string::npos && line.find("charset=") != std::string::npos)
        line.replace(at, kRewrittenCharset.size(), charsetName);
    return line;
}

void RewritePartCharsets(TLines& message, std::string_view boundary, std::string_view charsetName) {
    const std::string delimiter = "--" + std::string(boundary);
    const std::string closing = delimiter + "--";
    const std::size_t count = message.size();
    // A search that failed up to an empty line (or the end) fails from every start before it, so
    // such starts are not scanned again: runs of delimiter lines would otherwise cost quadratic
    // time.
    std::size_t knownMissBefore = 0;
    bool partStart = false;
    std::size_t i = 2;
    while (i + 1 < count) {
        if (!partStart) {
            if (message[i] == closing)
                break;
            // The whole line must match, so the delimiter lines of a nested multipart with a
            // longer boundary are passed over.
            partStart = message[i] == delimiter;
            ++i;
            continue;
        }
        partStart = false;
        if (i < knownMissBefore) {
            ++i;
            continue;
        }
        std::size_t stop = 0;
        const std::ptrdiff_t found = ScanForHeader(message, i, kContentType, stop);
        if (found < 0) {
            // The empty line itself is a failing start too, hence + 1. With delimiters at 3, 4 and
            // 5 and an empty line at 6, the search from 4 stops at 6 and sets 7; the start at 6 is
            // then skipped without a scan.
            knownMissBefore = stop + 1;
            // Goes on one line further, not at stop, so that delimiter lines inside the failed
            // stretch are still seen.
            ++i;
            continue;
        }
        const auto typeLine = static_cast<std::size_t>(found);
        message[typeLine] = ReplaceCharset(message[typeLine], charsetName);
        i = typeLine + 2;
    }
}

void RewriteMessageCharset(TLines& message, std::string_view charsetName) {
    const std::string name = Unquote(LowerCaseAscii(charsetName));
    if (FindHeader(message, 0, kMimeVersion) < 0)
        RaiseParseError("Not a MIME message");
    const std::ptrdiff_t found = FindHeader(message, 0, kContentType);
    if (found < 0)
        RaiseParseError("No Content-Type found");
    const auto typeLine = static_cast<std::size_t>(found);
    // The unfolded copy serves to judge the kind and find the boundary, which often sits on a
    // continuation line. The replacement below works on the header's first line alone.
    const std::string header = UnfoldHeader(message, typeLine);
    if (ContentTypeKind(header) == TContentKind::Text)
        message[typeLine] = ReplaceCharset(message[typeLine], name);
    else
        RewritePartCharsets(message, ContentTypeBoundary(header), name);
}

void SetMessageCharset(TLines& message, std::string_view charsetName) noexcept {
    try {
        RewriteMessageCharset(message, charsetName);
    } catch (...) {
        // Parse failures leave the message as it was; the corrector goes on without a rewrite.
    }
}

} // namespace vorn
