// The damage model of the vorn command: a text written in one charset, then read with a wrong one
// and written again, up to twice. JudgeDamage finds the chain of wrong readings a text went
// through by undoing every candidate chain and scoring each result with the model of Russian
// text (RussianModel); TUndoStream undoes a chain on a stream of any length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/Charsets.h"

namespace vorn {

// Bytes in charset Written's predecessor decoded with Read, then encoded with Written.
struct TReading {
    TCharsetId Read;
    TCharsetId Written;
    bool operator==(const TReading&) const = default;
};

inline constexpr int kMostReadings = 2;

struct TDamageChain {
    TCharsetId Original = TCharsetId::UTF8; // the charset the text was written in
    std::uint8_t Count = 0;                 // wrong readings, first first
    std::array<TReading, kMostReadings> Readings{};

    TCharsetId LastWritten() const { return Count ? Readings[Count - 1u].Written : Original; }
    bool operator==(const TDamageChain&) const = default;
};

// The charsets of a chain in order: the original, then each reading's Read and Written; empty
// for an undamaged text.
std::vector<std::string_view> DamageNames(const TDamageChain& chain);

enum class TTextKind : std::uint8_t {
    Text,   // judged
    Ascii,  // no byte above 0x7F: every charset reads it alike, nothing to judge
    Binary, // NUL bytes or control characters: no text to judge
};

struct TJudgement {
    TTextKind Kind = TTextKind::Ascii;
    TDamageChain Chain;    // the best candidate (for Ascii and Binary: none, Original UTF8)
    double Confidence = 0; // 0 to 1: the share of the best reading among all candidates
    bool Confident = false;
};

// The judgement reads no more than this many bytes of a text; a longer text is judged by them.
inline constexpr std::size_t kJudgedPrefix = 4096;
// A judgement at least this sure is acted on.
inline constexpr double kConfidentShare = 0.9;

// Judges the first kJudgedPrefix bytes of text (all of it when shorter). A UTF-8 sequence cut
// off at the end of a prefix is not held against any reading.
TJudgement JudgeDamage(std::string_view text);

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
