// A message walked as a tree of MIME parts while its bytes stream past, in memory that does not
// grow with the message: multipart bodies to any depth, message/rfc822 parts walked into. Every
// byte of the message goes to the handler exactly once, in order, as a part's header block, a
// leaf's body, or the structure between them (preambles, boundary lines, epilogues), so that a
// caller can write the message back byte for byte and change only what it means to.
//
// Malformed MIME is read the way mail readers read it and never refused: what was wrong is noted
// on the part as a defect, and the walk carries on. A text whose first lines are no header block
// ended by an empty line (within kMostPartHeaderBytes) is no message: it is one text/plain part
// without a header block, as the command has always taken such texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

enum class TTransferEncoding : std::uint8_t {
    SevenBit, // also none given
    EightBit,
    Binary,
    QuotedPrintable,
    Base64,
    Unknown, // anything else: the body passes untouched
};
TTransferEncoding TransferEncodingOf(std::string_view name);

enum class TMimeDefect : std::uint8_t {
    MissingHeaderBodySeparator, // a line that is no header field ended the header block
    FirstHeaderLineIsContinuation,
    StartBoundaryNotFound, // a multipart whose boundary never comes: its body is one opaque run
    CloseBoundaryNotFound, // a multipart that ends without its closing boundary
    NoBoundaryInMultipart, // multipart/* without a boundary parameter: read as one opaque run
    InvalidContentType,    // no type/subtype: read as text/plain
    HeaderBlockTooLong,    // past kMostPartHeaderBytes: the part is read as one opaque body
    TooDeep,               // nested past kMostMimeDepth: read as one opaque body
};
std::string_view DefectName(TMimeDefect defect);

// A part's header block is held whole until it ends, up to this much.
inline constexpr std::size_t kMostPartHeaderBytes = std::size_t{1} << 16;
// Multiparts and messages nested deeper than this are not walked into.
inline constexpr int kMostMimeDepth = 64;

struct TMimePart {
    // The part's place in the tree as mail readers number it: a multipart's children 1, 2, ...;
    // a child of child 2 "2.1"; the one body of a message that is not multipart "1" (of a
    // message/rfc822 part "2": "2.1"). A multipart holds the place of the message it is the body
    // of ("" at the top).
    std::string Place;
    int Depth = 0;            // 0 for the message itself
    std::string Type;         // lower-cased "text/plain"; the default where none is given
    std::string Charset;      // the charset parameter lower-cased and unquoted; empty for none
    std::string EncodingName; // the Content-Transfer-Encoding as written, lower-cased
    TTransferEncoding Encoding = TTransferEncoding::SevenBit;
    bool Multipart = false;   // its body is walked as parts
    bool Message = false;     // a message/rfc822 whose body is walked as a message
    bool Signed = false;      // inside (or itself) multipart/signed or multipart/encrypted
    bool HeaderBlock = false; // it has a header block of its own (a bare text has none)
    std::uint64_t Begin = 0;  // offset of its header block in the message
    std::uint64_t BodyBegin = 0;
    std::uint64_t BodyEnd = 0;        // known at PartEnd
    std::vector<TMimeDefect> Defects; // complete at PartEnd
};

class TMimeWalkHandler {
public:
    virtual ~TMimeWalkHandler() = default;
    // A part begins: headers is its header block as it came, through the empty line that ended
    // it (when one did). Called for multiparts and messages too, before their children.
    virtual void PartBegin(const TMimePart& part, std::string_view headers) = 0;
    // The next bytes of a leaf's body (a multipart's or walked message's body is its children
    // and structure). The line end before a boundary belongs to the boundary, not to the body.
    virtual void PartBody(const TMimePart& part, std::string_view bytes) = 0;
    // A part ends (a multipart after its children and epilogue).
    virtual void PartEnd(const TMimePart& part) = 0;
    // Bytes that belong to no header block and no leaf's body.
    virtual void Structure(std::string_view bytes) = 0;
};

class TMimeWalk {
public:
    explicit TMimeWalk(TMimeWalkHandler& handler);
    ~TMimeWalk();
    TMimeWalk(const TMimeWalk&) = delete;
    TMimeWalk& operator=(const TMimeWalk&) = delete;

    // The next bytes of the message, in pieces of any size.
    void Feed(std::string_view bytes);
    // The end of the message: every open part ends.
    void Finish();

private:
    struct TFrame;
    enum class TState : std::uint8_t { Headers, Body, Preamble, Epilogue };

    void TakeLine(std::string_view line, bool complete);
    void HeaderLine(std::string_view line, bool complete);
    void EndHeaders();
    void HeadersAreBody();
    void BeginPart(const std::string& place);
    void EndLeaf();
    bool Boundary(std::string_view line, std::size_t& frame, bool& close) const;
    void OnBoundary(std::size_t frame, bool close, std::string_view line);
    void EmitBody(std::string_view bytes);
    void FlushHeld();
    std::string NextChildPlace(TFrame& multipart) const;

    TMimeWalkHandler& FHandler;
    std::vector<TFrame> FStack; // the open parts, outermost first
    TState FState = TState::Headers;
    std::string FHeaders;      // the header block being read
    std::string FLine;         // the start of a line still undecided
    bool FLongLine = false;    // inside a line too long to be a boundary or a held header line
    std::string FHeldEol;      // a body's last line end, which a boundary would take
    std::uint64_t FOffset = 0; // of the next byte not yet handed on
    bool FFirstLine = true;
};

} // namespace vorn
