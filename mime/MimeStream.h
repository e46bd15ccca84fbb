// The charset rewrite of MimeParse for a message read line by line, so that a message of any
// size is rewritten without holding it: the header block is read first, then every line is fed
// in order to a walk that says which lines ReplaceCharset rewrites.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn {

// What SetMessageCharset does to a message, as its header block decides it.
struct TCharsetRewrite {
    enum class TKind {
        None,     // not a MIME message, no Content-Type, or one the rewriter cannot handle
        TypeLine, // a text message: ReplaceCharset on the Content-Type line
        Parts,    // a multipart message: TPartCharsetWalk with Boundary
    };
    TKind Kind = TKind::None;
    std::size_t TypeLine = 0; // index of the message's Content-Type line
    std::string TypeLineText;
    std::string Boundary;
};

// Takes the lines of the header block in order and learns what HeaderBlockEnd, FindHeader,
// UnfoldHeader and the Content-Type parsers would find there.
class THeaderBlockScan {
public:
    // Longer Content-Type headers are refused rather than held: no mail carries one. Half the
    // line reader's hold, so that a line it truncates is never a delimiter line.
    static constexpr std::size_t kMaxContentType = std::size_t{1} << 19;

    // One line (or the first bytes of a longer one, truncated). False once the line that ends
    // the header block has been fed; later lines are not looked at.
    bool Feed(std::string_view line, bool truncated);
    // Lines fed: the index of the empty line that ends the block, or the number of lines when
    // the text ended first.
    std::size_t End() const { return FCount; }
    bool Ended() const { return FEnded; }
    // Raises std::runtime_error when a Content-Type header that decides the rewrite is longer
    // than kMaxContentType; the parse errors of MimeParse give TKind::None.
    TCharsetRewrite Rewrite() const;

private:
    std::size_t FCount = 0;
    bool FEnded = false;
    bool FMimeVersion = false;
    bool FTypeFound = false;
    bool FUnfolding = false;
    bool FTooLong = false;
    std::size_t FTypeLine = 0;
    std::string FTypeLineText;
    std::string FUnfolded;
};

// RewritePartCharsets fed one line at a time: the same lines are rewritten, with no line held.
class TPartCharsetWalk {
public:
    explicit TPartCharsetWalk(std::string_view boundary);

    // The next line of the whole message, from line 0 on (a truncated line is only the first
    // bytes of a longer one); isLast: no line follows. True when this line is a part's
    // Content-Type line, which RewritePartCharsets passes through ReplaceCharset.
    bool Feed(std::string_view line, bool truncated, bool isLast);

private:
    bool Is(std::string_view line, bool truncated, const std::string& text) const {
        return !truncated && line == text;
    }
    // A line that the walk looks at again after a search for a part's Content-Type failed.
    void Revisit(std::string_view line, bool truncated);

    std::string FDelimiter;
    std::string FClosing;
    std::size_t FIndex = 0;
    bool FDone = false;
    bool FPartStart = false;
    bool FSkipNext = false;
    // Searching a part's header block for its Content-Type; the lines meanwhile are walked
    // again if the search fails, which their own search would do too (and fail).
    bool FSearching = false;
    bool FRevisitPartStart = false;
    bool FRevisitDone = false;
};

} // namespace vorn
