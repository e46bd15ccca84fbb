/*
 * Cuts a MIME message, fed in pieces of any size, into nested parts and hands their headers, body
 * bytes and the boundary text between them to a handler as they come. Feed gathers lines, and
 * TakeLine tests a line against the open boundaries before FState decides whether it is header,
 * body or structure. FStack holds the open parts, outermost first. FOffset counts the bytes
 * already handed on, so the offsets in a part are positions in the text fed. The constructor opens
 * the outermost part; Finish closes what is left and empties the stack, so no Feed may follow it.
 */
#include "mime/MimeWalk.h"

#include <cstring>

#include "mime/ContentType.h"
#include "mime/ParseUtils.h"

namespace vorn {

namespace {

// A line longer than this is no boundary line ("--", 70 characters, "--" and blanks) and is
// handed on in pieces instead of being held.
constexpr std::size_t kMostHeldLine = 1024;

// The line without its line end (LF or CR LF).
std::string_view Content(std::string_view line) {
    // A CR is dropped only together with an LF after it; a lone CR at the end stays part of the
    // line.
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
    }
    return line;
}

// The name must run straight up to the colon: "To: x" is a field line, "To : x" and ": x" are not.
bool IsFieldLine(std::string_view line) {
    std::size_t name = 0;
    while (name < line.size() && line[name] > ' ' && line[name] < 0x7F && line[name] != ':')
        ++name;
    return name > 0 && name < line.size() && line[name] == ':';
}

bool IsBlankLine(std::string_view line) {
    return line == "\n" || line == "\r\n";
}

} // namespace

// A missing encoding counts as 7bit. An unrecognised one gives Unknown, which also keeps
// EndHeaders from walking into a message/rfc822 part.
TTransferEncoding TransferEncodingOf(std::string_view name) {
    const std::string lower = LowerCaseAscii(TrimBlanks(name));
    if (lower.empty() || lower == "7bit")
        return TTransferEncoding::SevenBit;
    if (lower == "8bit")
        return TTransferEncoding::EightBit;
    if (lower == "binary")
        return TTransferEncoding::Binary;
    if (lower == "quoted-printable")
        return TTransferEncoding::QuotedPrintable;
    if (lower == "base64")
        return TTransferEncoding::Base64;
    return TTransferEncoding::Unknown;
}

std::string_view DefectName(TMimeDefect defect) {
    switch (defect) {
    case TMimeDefect::MissingHeaderBodySeparator:
        return "a line that is no header field ends the header block";
    case TMimeDefect::FirstHeaderLineIsContinuation:
        return "the header block begins with a continuation line";
    case TMimeDefect::StartBoundaryNotFound:
        return "the multipart's boundary never comes";
    case TMimeDefect::CloseBoundaryNotFound:
        return "the multipart's closing boundary is missing";
    case TMimeDefect::NoBoundaryInMultipart:
        return "a multipart without a boundary";
    case TMimeDefect::InvalidContentType:
        return "a Content-Type without type/subtype, read as text/plain";
    case TMimeDefect::HeaderBlockTooLong:
        return "a header block too long to read";
    case TMimeDefect::TooDeep:
        return "nested too deep to walk into";
    }
    return "";
}

// One open part on the stack. Delimiter stays empty for anything but a multipart being walked, and
// Boundary passes over such frames. Closed is set at the closing delimiter, while the frame itself
// stays open to take the epilogue.
struct TMimeWalk::TFrame {
    TMimePart Part;
    std::string Delimiter; // "--boundary" of a multipart
    int Children = 0;
    bool Closed = false;
    bool Digest = false;
};

TMimeWalk::TMimeWalk(TMimeWalkHandler& handler) : FHandler(handler) {
    BeginPart("");
}

TMimeWalk::~TMimeWalk() = default;

// Needs FOffset to be at the part's first byte, so the caller must have counted everything before
// it. Depth is taken before the push: the outermost part has depth 0.
void TMimeWalk::BeginPart(const std::string& place) {
    TFrame frame;
    frame.Part.Place = place; // completed when the headers say what the part is
    frame.Part.Depth = static_cast<int>(FStack.size());
    frame.Part.Begin = FOffset;
    FStack.push_back(std::move(frame));
    FState = TState::Headers;
    FHeaders.clear();
    FFirstLine = true;
}

// The second child of the multipart at "2" gets "2.2"; the second child of one with an empty place
// gets "2".
std::string TMimeWalk::NextChildPlace(TFrame& multipart) const {
    ++multipart.Children;
    const std::string n = std::to_string(multipart.Children);
    return multipart.Part.Place.empty() ? n : multipart.Part.Place + "." + n;
}

// Decides from the held header block what the innermost part is, reports it and sets the next
// state. For a message/rfc822 part that is Headers again, with a new frame on top, so callers that
// must leave the header state call this in a loop. The loop ends because a message's own part with
// no headers defaults to text/plain, a leaf.
void TMimeWalk::EndHeaders() {
    TFrame& frame = FStack.back();
    TMimePart& part = frame.Part;
    const TFrame* parent = FStack.size() > 1 ? &FStack[FStack.size() - 2] : nullptr;
    part.HeaderBlock = !FHeaders.empty();
    part.Signed = parent && parent->Part.Signed;
    const bool tooLong = FHeaders.size() > kMostPartHeaderBytes;
    // In a multipart/digest a part without a Content-Type is a message, elsewhere it is plain
    // text. A malformed Content-Type gives text/plain even in a digest.
    const std::string defaultType =
        parent && parent->Digest ? "message/rfc822" : std::string("text/plain");
    part.Type = defaultType;
    std::string boundary;
    if (const auto value = FindFieldValue(FHeaders, "content-type")) {
        const TFieldValue type = ParseFieldValue(*value);
        if (type.Type.find('/') == std::string::npos) {
            part.Defects.push_back(TMimeDefect::InvalidContentType);
            part.Type = "text/plain";
        } else {
            part.Type = type.Type;
            part.Charset = LowerCaseAscii(
                Unquote(ParameterValue(type.Parameters, "charset").value_or(std::string())));
            boundary = ParameterValue(type.Parameters, "boundary").value_or(std::string());
        }
    }
    if (const auto value = FindFieldValue(FHeaders, "content-transfer-encoding"))
        part.EncodingName = LowerCaseAscii(TrimBlanks(*value));
    part.Encoding = TransferEncodingOf(part.EncodingName);
    // The fields found are still reported, but the part becomes a leaf whatever its type, since
    // the block was cut off and its encoding is not relied on.
    if (tooLong) {
        part.Defects.push_back(TMimeDefect::HeaderBlockTooLong);
        part.Encoding = TTransferEncoding::Unknown;
    }
    const bool deep = part.Depth >= kMostMimeDepth;
    const bool multipart = part.Type.rfind("multipart/", 0) == 0;
    // Only these encodings leave the enclosed message's lines readable as they stand; in base64,
    // for example, the part is handed on as a leaf.
    const bool message =
        part.Type == "message/rfc822" && (part.Encoding == TTransferEncoding::SevenBit ||
                                          part.Encoding == TTransferEncoding::EightBit ||
                                          part.Encoding == TTransferEncoding::Binary);
    if (multipart && !tooLong) {
        if (boundary.empty()) {
            part.Defects.push_back(TMimeDefect::NoBoundaryInMultipart);
        } else if (deep) {
            part.Defects.push_back(TMimeDefect::TooDeep);
        } else {
            part.Multipart = true;
            frame.Delimiter = "--" + boundary;
            frame.Digest = part.Type == "multipart/digest";
        }
        // Set even when the multipart is not walked into for lack of a boundary or for depth.
        // Parts below inherit it through their parent.
        part.Signed =
            part.Signed || part.Type == "multipart/signed" || part.Type == "multipart/encrypted";
    } else if (message && !tooLong) {
        if (deep)
            part.Defects.push_back(TMimeDefect::TooDeep);
        else
            part.Message = true;
    }
    // A multipart stands for the message it is the body of; a leaf that is a message's one body
    // is numbered below it.
    const bool messageBody = !parent || parent->Part.Message;
    // With a message at "2", its single text body becomes "2.1", while a multipart body keeps "2"
    // and its children become "2.1", "2.2". A lone body of the outermost message is "1".
    if (messageBody && !part.Multipart)
        part.Place = part.Place.empty() ? "1" : part.Place + ".1";
    // Held header bytes are not yet in FOffset, so they are added here; FOffset catches up after
    // the handler has been called.
    part.BodyBegin = FOffset + FHeaders.size();
    FHandler.PartBegin(part, FHeaders);
    FOffset = part.BodyBegin;
    FHeaders.clear();
    FHeldEol.clear();
    if (part.Multipart) {
        FState = TState::Preamble;
    } else if (part.Message) {
        const std::string place = part.Place; // the message's own header block follows
        // The push can move the frames, so frame, part and parent must not be used after this
        // call.
        BeginPart(place);
    } else {
        FState = TState::Body;
    }
}

// The bytes go to the innermost open part, and FOffset moves on by the same count. Body bytes must
// pass through here or the later offsets shift.
void TMimeWalk::EmitBody(std::string_view bytes) {
    if (bytes.empty())
        return;
    FHandler.PartBody(FStack.back().Part, bytes);
    FOffset += bytes.size();
}

// Called once it is known that no boundary follows the held line end, which makes it part of the
// body after all.
void TMimeWalk::FlushHeld() {
    if (!FHeldEol.empty()) {
        const std::string held = std::move(FHeldEol);
        FHeldEol.clear();
        EmitBody(held);
    }
}

// Closes the innermost part of any kind, multiparts and messages included. BodyEnd is the current
// FOffset, so a held line end must be flushed before this call if it belongs to the body, and left
// uncounted if it belongs to a boundary.
void TMimeWalk::EndLeaf() {
    TFrame& frame = FStack.back();
    frame.Part.BodyEnd = FOffset;
    FHandler.PartEnd(frame.Part);
    FStack.pop_back();
}

// Looks for the line among the open multiparts, innermost first, so an outer boundary also ends
// inner parts that were never closed. With the delimiter "--ab", the line "--ab-- " closes, "--ab"
// opens a part and "--abc" matches nothing. frame and close are written only on a match.
bool TMimeWalk::Boundary(std::string_view line, std::size_t& frame, bool& close) const {
    if (line.size() < 3 || line[0] != '-' || line[1] != '-')
        return false;
    const std::string_view content = Content(line);
    for (std::size_t f = FStack.size(); f-- > 0;) {
        const std::string& delimiter = FStack[f].Delimiter;
        if (delimiter.empty() || FStack[f].Closed || content.size() < delimiter.size() ||
            content.compare(0, delimiter.size(), delimiter) != 0)
            continue;
        std::string_view rest = content.substr(delimiter.size());
        const bool isClose = rest.size() >= 2 && rest[0] == '-' && rest[1] == '-';
        if (isClose)
            rest.remove_prefix(2);
        if (rest.find_first_not_of(" \t") != std::string_view::npos)
            continue; // "--boundaryX": a line of the body
        frame = f;
        close = isClose;
        return true;
    }
    return false;
}

// Ends the parts inside the matched multipart, then reports the boundary and opens the next child
// or the epilogue. For a body "Hi", CR LF, "--ab", CR LF, the handler gets "Hi" as body and the
// remaining 8 bytes as structure, and BodyEnd lies 2 bytes after BodyBegin.
void TMimeWalk::OnBoundary(std::size_t frame, bool close, std::string_view line) {
    while (FState == TState::Headers) // a message/rfc822 part begins its message's headers
        EndHeaders();
    // The line end before the boundary belongs to it.
    std::string structure = std::move(FHeldEol);
    FHeldEol.clear();
    while (FStack.size() > frame + 1) {
        TFrame& open = FStack.back();
        // Children tells the two cases apart: at 0 no delimiter of this multipart was ever met.
        // The defect is added after PartBegin has run, so the handler first sees it at PartEnd.
        if (open.Part.Multipart && !open.Closed)
            open.Part.Defects.push_back(open.Children ? TMimeDefect::CloseBoundaryNotFound
                                                      : TMimeDefect::StartBoundaryNotFound);
        EndLeaf();
    }
    // Counted only after the parts are closed, so their BodyEnd does not take in the boundary's
    // line end.
    structure += line;
    FHandler.Structure(structure);
    FOffset += structure.size();
    TFrame& multipart = FStack.back();
    if (close) {
        multipart.Closed = true;
        FState = TState::Epilogue;
    } else {
        BeginPart(NextChildPlace(multipart));
    }
}

// The message's own header block did not end in an empty line (or began with one, or with a
// continuation line): the text is no message, and what was held is the start of its body.
void TMimeWalk::HeadersAreBody() {
    // FHeaders is emptied before EndHeaders, so the outermost part is reported without a header
    // block, as text/plain at place "1". The state is then Body, and the held lines run through
    // TakeLine again as body lines.
    std::string held = std::move(FHeaders);
    FHeaders.clear();
    EndHeaders();
    std::size_t at = 0;
    while (at < held.size()) {
        const std::size_t newline = held.find('\n', at);
        const std::size_t next = newline == std::string::npos ? held.size() : newline + 1;
        TakeLine(std::string_view(held).substr(at, next - at), newline != std::string::npos);
        at = next;
    }
}

// The outermost block is judged more strictly than a part's: there a line that does not fit turns
// the whole block into body, while in a part it only ends the headers or is noted as a defect. The
// line must not be empty, as its first byte is read.
void TMimeWalk::HeaderLine(std::string_view line, bool complete) {
    const bool top = FStack.size() == 1;
    if (IsBlankLine(line)) {
        // An empty line before any field means the text has no headers. The line was not held, so
        // it is passed on separately after the switch to body.
        if (top && FFirstLine) {
            HeadersAreBody();
            TakeLine(line, complete);
            return;
        }
        FHeaders += line;
        EndHeaders();
        return;
    }
    if (FFirstLine && top && line.rfind("From ", 0) == 0) {
        FHeaders += line; // an mbox line before the fields
        FFirstLine = false;
        return;
    }
    const bool continuation = line[0] == ' ' || line[0] == '\t';
    if ((continuation && FHeaders.empty() && top) || (!continuation && !IsFieldLine(line))) {
        if (top) {
            HeadersAreBody();
            TakeLine(line, complete);
            return;
        }
        // The body begins without an empty line.
        if (!FHeaders.empty())
            FStack.back().Part.Defects.push_back(TMimeDefect::MissingHeaderBodySeparator);
        EndHeaders();
        TakeLine(line, complete);
        return;
    }
    if (continuation && FHeaders.empty())
        FStack.back().Part.Defects.push_back(TMimeDefect::FirstHeaderLineIsContinuation);
    FHeaders += line;
    FFirstLine = false;
    // The line is already in FHeaders here, so unlike above it must not go to TakeLine again. For
    // a part, EndHeaders sees the excess size and records the defect.
    if (FHeaders.size() > kMostPartHeaderBytes) {
        if (top)
            HeadersAreBody();
        else
            EndHeaders();
    }
}

void TMimeWalk::TakeLine(std::string_view line, bool complete) {
    std::size_t frame = 0;
    bool close = false;
    // Tested before the state, so a boundary also ends a header block that has no empty line after
    // it.
    if (Boundary(line, frame, close)) {
        OnBoundary(frame, close, line);
        return;
    }
    switch (FState) {
    case TState::Headers:
        HeaderLine(line, complete);
        break;
    case TState::Body: {
        // Another line has come and it is no boundary, so the previous line end was body. This
        // line's own end is held in turn until the next line decides.
        FlushHeld();
        const std::string_view content = complete ? Content(line) : line;
        EmitBody(content);
        FHeldEol.assign(line.substr(content.size()));
        break;
    }
    case TState::Preamble:
    case TState::Epilogue:
        // Line ends are not held here, as both sides of a boundary are structure. The BodyEnd of
        // an inner multipart therefore takes in the whole of its epilogue.
        FHandler.Structure(line);
        FOffset += line.size();
        break;
    }
}

// Pieces may be cut anywhere, even between CR and LF. FLine carries an unfinished line from one
// call to the next; while FLongLine is set it holds at most a single CR.
void TMimeWalk::Feed(std::string_view data) {
    while (!data.empty()) {
        if (FLongLine) {
            // The rest of a line too long to be a boundary: body or structure as it comes, but
            // a CR that may begin the line end is held until the next byte says.
            const std::size_t newline = data.find('\n');
            const std::string_view piece =
                newline == std::string_view::npos ? data : data.substr(0, newline + 1);
            data.remove_prefix(piece.size());
            const bool complete = newline != std::string_view::npos;
            if (FState == TState::Body) {
                std::string_view content = piece;
                std::string_view eol;
                if (complete) {
                    content.remove_suffix(1);
                    eol = "\n";
                    if (!content.empty() && content.back() == '\r') {
                        content.remove_suffix(1);
                        eol = "\r\n";
                    } else if (content.empty() && !FLine.empty()) {
                        FLine.clear(); // the held CR and this LF are the line end
                        eol = "\r\n";
                    }
                }
                // If FLine holds a CR and the piece is "x", the CR is emitted first and then "x".
                // If the piece is only an LF, the branch above has already joined both into the
                // line end.
                if (!FLine.empty()) {
                    EmitBody(FLine); // a held CR that was no line end
                    FLine.clear();
                }
                if (!complete && !content.empty() && content.back() == '\r') {
                    content.remove_suffix(1);
                    FLine = "\r";
                }
                EmitBody(content);
                // Held like the end of a short line, since the next line may be a boundary.
                if (complete)
                    FHeldEol.assign(eol);
            } else {
                FHandler.Structure(piece);
                FOffset += piece.size();
            }
            if (complete)
                FLongLine = false;
            continue;
        }
        const std::size_t newline = data.find('\n');
        if (newline != std::string_view::npos) {
            const std::string_view rest = data.substr(0, newline + 1);
            data.remove_prefix(newline + 1);
            if (FLine.empty()) {
                TakeLine(rest, true);
            } else {
                std::string line = std::move(FLine);
                FLine.clear();
                line += rest;
                TakeLine(line, true);
            }
            continue;
        }
        FLine += data;
        data = {};
        // In a header block a line may fill only the room left under the block's limit; min keeps
        // the unsigned difference from wrapping. Elsewhere a fragment of 1024 bytes is still held
        // and one of 1025 is released.
        const std::size_t limit =
            FState == TState::Headers
                ? kMostPartHeaderBytes - std::min(FHeaders.size(), kMostPartHeaderBytes)
                : kMostHeldLine;
        if (FLine.size() > limit) {
            // Too long to hold: in a header block the block ends here (its part is read as an
            // opaque body); elsewhere the line can be no boundary.
            std::string start = std::move(FLine);
            FLine.clear();
            if (FState == TState::Headers && FStack.size() == 1) {
                HeadersAreBody();
            } else if (FState == TState::Headers) {
                // Adding the fragment takes FHeaders over the limit, so EndHeaders marks the block
                // too long. start is cleared because its bytes are now counted as headers; the
                // rest of the line arrives as body.
                if (IsFieldLine(start) || start[0] == ' ' || start[0] == '\t') {
                    FHeaders += start; // past the limit: the block is too long
                    start.clear();
                } else if (!FHeaders.empty()) {
                    FStack.back().Part.Defects.push_back(TMimeDefect::MissingHeaderBodySeparator);
                }
                EndHeaders();
            }
            if (FState == TState::Body) {
                // The long line is no boundary, so the line end before it is body and must go out
                // ahead of it.
                FlushHeld();
                if (!start.empty() && start.back() == '\r') {
                    start.pop_back();
                    FLine = "\r";
                }
                EmitBody(start);
            } else if (!start.empty()) {
                FHandler.Structure(start);
                FOffset += start.size();
            }
            FLongLine = true;
        }
    }
}

// A last line without a line end is still taken as a line, so a final "--ab--" closes its
// multipart.
void TMimeWalk::Finish() {
    if (!FLine.empty()) {
        std::string line = std::move(FLine);
        FLine.clear();
        if (FLongLine && FState == TState::Body)
            EmitBody(line); // a CR held at the very end
        else if (FLongLine)
            FHandler.Structure(line), FOffset += line.size();
        else
            TakeLine(line, false);
    }
    FLongLine = false;
    // The outermost header block never met its empty line, so what was held is handed on as body.
    if (FState == TState::Headers && FStack.size() == 1)
        HeadersAreBody();
    while (FState == TState::Headers) // a message/rfc822 part begins its message's headers
        EndHeaders();
    // No boundary can follow any more, so the last line end is body. It must go out while its part
    // is still on the stack.
    FlushHeld();
    while (!FStack.empty()) {
        TFrame& open = FStack.back();
        if (open.Part.Multipart && !open.Closed)
            open.Part.Defects.push_back(open.Children ? TMimeDefect::CloseBoundaryNotFound
                                                      : TMimeDefect::StartBoundaryNotFound);
        EndLeaf();
    }
}

} // namespace vorn
