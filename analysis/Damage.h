// The damage model of the vorn command: a text written in one charset, then read with a wrong one
// and written again, up to twice. JudgeDamage finds the chain of wrong readings a text went
// through by undoing every candidate chain and scoring each result with the model of Russian
// text (RussianModel); TUndoStream undoes a chain on a stream of any length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/Charsets.h"
#include "codec/Encodings.h"

namespace vorn {

// Bytes in charset Written's predecessor decoded with Read, then encoded with Written.
struct TReading {
    TCharsetId Read;
    TCharsetId Written;
    bool operator==(const TReading&) const = default;
};

// A reading between koi8-r and Windows-1251 (either way) of bytes written in UTF-8, koi8-r or
// Windows-1251, the mail the client shows, is what its translators make: their byte table from
// Read to Written (TranslatorTable), which agrees with decoding and encoding on every letter and
// keeps the bytes of what the other charset lacks (« » — № … of Windows-1251, the box drawing of
// koi8-r). The table of such a reading of bytes written in before; nothing for any other.
const TCodeTable* ReadingTable(TCharsetId before, const TReading& reading);

inline constexpr int kMostReadings = 2;

struct TDamageChain {
    TCharsetId Original = TCharsetId::UTF8; // the charset the text was written in
    std::uint8_t Count = 0;                 // wrong readings, first first
    std::array<TReading, kMostReadings> Readings{};

    TCharsetId LastWritten() const { return Count ? Readings[Count - 1u].Written : Original; }
    bool operator==(const TDamageChain&) const = default;
};

// The table of each reading of a chain, nothing for one that decodes and encodes: a reading takes
// its table (ReadingTable) when it is the chain's last or the reading after it took one too. The
// translators convert a message in the mail client, where it is read next as converted, or
// converted again.
std::array<const TCodeTable*, kMostReadings> ChainTables(const TDamageChain& chain);

// The charsets of a chain in order: the original, then each reading's Read and Written; empty
// for an undamaged text.
std::vector<std::string_view> DamageNames(const TDamageChain& chain);

enum class TTextKind : std::uint8_t {
    Text,    // judged
    Ascii,   // no byte above 0x7F: every charset reads it alike, nothing to judge
    Binary,  // NUL bytes or control characters: no text to judge
    Foreign, // reads better as another language (or script) than any chain reads as Russian
};

struct TJudgement {
    TTextKind Kind = TTextKind::Ascii;
    TDamageChain Chain;    // the best candidate (for Ascii, Binary, Foreign: none, Original UTF8)
    double Confidence = 0; // 0 to 1: the share of the best reading among all candidates
    bool Confident = false;
    // Given labels: a label named another charset than the one the bytes are in now
    // (Chain.LastWritten()), and the judgement is confident. The repair then relabels as well.
    bool LabelWrong = false;
    // Foreign: the charset the text reads best in ("utf-8" or one of another script) and the
    // script of its letters.
    std::string_view ForeignCharset;
    std::string_view Script;
};

// The judgement reads no more than this many bytes of a text; a longer text is judged by them.
inline constexpr std::size_t kJudgedPrefix = 4096;
// A judgement at least this sure is acted on. A judgement that is not (Confident false: too close
// a share, or a repair that does not beat the text as it stands by a clear margin) shows at most
// kUnsureAtMost, so that its confidence, printed to two places, never reads as a sure one.
inline constexpr double kConfidentShare = 0.9;
inline constexpr double kUnsureAtMost = 0.89;

// While one lives, judgements of the same text with other evidence (a message's text with and
// without its label) reuse what does not depend on the evidence: the readings made, their scores
// and the reading as another language; a judgement with the same evidence is the one made before.
// One at a time, and only in the thread that made it.
struct TJudgementMemoData;
class TJudgementMemo {
public:
    TJudgementMemo();
    ~TJudgementMemo();
    TJudgementMemo(const TJudgementMemo&) = delete;
    TJudgementMemo& operator=(const TJudgementMemo&) = delete;

private:
    std::unique_ptr<TJudgementMemoData> FData;
};

// Judges the first kJudgedPrefix bytes of text (all of it when shorter). A UTF-8 sequence cut
// off at the end of a prefix is not held against any reading.
TJudgement JudgeDamage(std::string_view text);

// What mail knows of a text besides its bytes. A message's repair judges its text parts together
// (JudgeTogether, each with its label), the encoded words of one header together, and a header
// or part that stays unsure in the company of the message's verdict (JudgeInCompany), so that one
// unsure Subject neither holds back nor goes without the repair of the rest.
//
// A label (a MIME charset parameter, the charset of an encoded word) says which charset the
// bytes are in now, and is right far more often than not: a chain whose last writing is the
// declared charset gains kLabelEvidence, so that a short text reads as its label says unless its
// letters say otherwise by a clear margin, and a wrong label is found as damage like any other
// (the bytes' chain ends in another charset: LabelWrong). A label the model does not know
// (us-ascii, iso-8859-1, anything CharsetByName does not name) or whose charset no text is
// written in (windows-1252) is passed as no label.
struct TLabelledText {
    std::string_view Bytes;
    std::optional<TCharsetId> Declared;
};

// The evidence of the labels, in nat: a label is right about fifty times as often as it is
// wrong. A chain that agrees with every label given gains this much.
inline constexpr double kLabelEvidence = 4.0;
// The evidence of a text's company for its chain (JudgeInCompany), in nat. In company that chain
// costs no prior (the company has shown that the mail went through it) and gains this much: a
// short text takes it when its letters read through it at least about as well as they stand
// (a repair must still beat the text as it stands by the model's margin), so that a name of
// four letters takes a company's two readings, and two letters that read as a word either way
// do not.
inline constexpr double kCompanyEvidence = 2.0;

// Judges text whose label declares charset declared (nothing: no label, as JudgeDamage(text)).
TJudgement JudgeDamage(std::string_view text, std::optional<TCharsetId> declared);

// Texts that belong together and went through the same damage, judged as one: the words of one
// header value, the plain and HTML alternatives of one message, the parts of one message. One
// chain is chosen for all, on the evidence of all of them: each text's first
// kJudgedPrefix / texts.size() bytes (at least kJointShare, kJudgedPrefix in all; an empty list
// is judged Ascii). Each label weighs in as kLabelEvidence divided among the labelled texts. The
// texts need not be in the charset their labels say, but the chain says they are all in one now:
// group texts by label first where they may have come apart (an encoded word of utf-8 beside one
// of koi8-r).
inline constexpr std::size_t kJointShare = 256;
TJudgement JudgeTogether(const std::vector<TLabelledText>& texts);

// A text too short to be judged on its own (a Subject, a name, one encoded word) in the company
// of the text it came with (the message's body, the other words): the company's chain costs no
// prior and gains kCompanyEvidence when the company was judged confidently, so that the text
// takes its verdict (Confident, the company's chain) unless the chain cannot undo it or its own
// letters speak against it. A company judged Ascii, Binary or unsure gives no evidence: the
// result is then the text's own judgement.
TJudgement JudgeInCompany(const TLabelledText& text, const TJudgement& company);

// The model's score of a Unicode text, in 1/kModelScale nat: how much more it looks like Russian
// than like mojibake.
std::int64_t ScoreText(std::u32string_view text);

// The chain applied to a text written in chain.Original: what the damage makes of it. Nothing
// when a reading cannot write a character (the reading would have written "?" instead).
std::optional<std::string> ApplyDamage(const TDamageChain& chain, std::u32string_view text);

// Undoes a chain block by block and writes the text in target, in memory that does not grow with
// the text.
class TUndoStream {
public:
    TUndoStream(const TDamageChain& chain, TCharsetId target);
    ~TUndoStream();
    TUndoStream(const TUndoStream&) = delete;
    TUndoStream& operator=(const TUndoStream&) = delete;

    // Appends what the n bytes at in become to out; false at the first character that cannot be
    // undone or written in the target (Failure tells which). After a failure out holds the text
    // up to that character.
    bool Feed(const char* in, std::size_t n, std::string& out);
    // The end of the text: false when a UTF-8 sequence is cut off there.
    bool Finish(std::string& out);
    // Whether any input can fail at all (false for a table that maps every byte).
    bool CanFail() const;

    struct TFailure {
        bool TargetLacks = false; // the target lacks the character; else the chain cannot be undone
        char32_t Char = 0;        // the character (when TargetLacks)
        std::uint64_t Line = 0;   // of the repaired text, from 1
        std::uint64_t Column = 0; // characters, from 1
    };
    const TFailure& Failure() const { return FFailure; }

    struct TStage; // one decoding and encoding, or several single-byte ones composed

private:
    bool Run(const char* in, std::size_t n, bool atEnd, std::string& out);
    void Count(std::string_view written);

    std::vector<TStage> FStages;
    std::vector<std::string> FBuffers;
    TCharsetId FTarget;
    TFailure FFailure;
    std::uint64_t FLines = 0;
    std::uint64_t FColumn = 0; // characters of the last line written so far
};

// The chain undone on a whole text in memory (a header value, a short text), written in target;
// nothing when a character cannot be undone or written there.
std::optional<std::string> UndoDamage(const TDamageChain& chain, TCharsetId target,
                                      std::string_view bytes);

} // namespace vorn
