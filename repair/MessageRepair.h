// A whole message repaired as a careful person with a mail reader would: every text part's
// transfer encoding taken off, its bytes judged by the damage model (given the part's label, a
// short part in the company of the message's other text), the damage undone, and the part
// written back in the encoding it came in under a label that says what its bytes are; the
// encoded words and raw 8-bit text of the headers judged and written as RFC 2047 words where
// RFC 2047 allows them. Everything the repair has no reason to change passes byte for byte.
//
// Two passes over the message, each streaming in memory that does not grow with its bodies:
// TMessageJudge reads it and makes a TRepairPlan, TMessageWriter writes it again by the plan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/Damage.h"
#include "codec/LineEnd.h"
#include "mime/MimeWalk.h"

namespace vorn {

// What the repair found in one text part of a message.
struct TPartReport {
    std::string Place; // "1.2"
    std::string Type;  // "text/html"
    std::string Label; // the charset the part declared; empty for none
    TJudgement Judgement;
    bool Judged = false; // false: left alone unjudged (Why says why)
    std::string Why;
};

enum class TRepairAnswer : std::uint8_t {
    Nothing, // the message needs nothing: it stays byte for byte
    Unsure,  // a verdict is not sure: the message stays as it came (Why names the part)
    Repair,
};

struct TPartPlan; // how one part (in the order parts begin) is written again

struct TRepairPlan {
    TRepairAnswer Answer = TRepairAnswer::Nothing;
    std::string Why;                  // for Unsure: the part and the reason
    bool Bare = false;                // the text has no header block: no label to write
    std::vector<TPartReport> Parts;   // every text part, in the message's order
    std::vector<std::string> Notes;   // what was left alone and why, defects met
    std::vector<std::string> Repairs; // what was repaired, one short line each
    bool Undid = false;               // a part's damage was undone (not only its label)
    bool CanFail = false;             // writing may still fail on a character (then raises)
    std::vector<std::shared_ptr<const TPartPlan>> Plans; // by part, in the order parts begin
};

// Reads a message (first pass) and plans its repair.
class TMessageJudge {
public:
    TMessageJudge();
    ~TMessageJudge();
    TMessageJudge(const TMessageJudge&) = delete;
    TMessageJudge& operator=(const TMessageJudge&) = delete;

    void Feed(std::string_view bytes);
    void Finish();
    // to: the charset every text part and written header is to be in; nothing: each stays in the
    // charset of its last writing. With withHeaders false only the text parts are judged (the
    // report of analyze).
    TRepairPlan Plan(std::optional<TCharsetId> to, bool withHeaders = true) const;

    class THandler;

private:
    std::unique_ptr<THandler> FHandler;
    std::unique_ptr<TMimeWalk> FWalk;
};

// A character that cannot be undone or written in the target, in a part being written.
class ERepairFailure : public std::runtime_error {
public:
    ERepairFailure(const std::string& where, const TUndoStream::TFailure& failure,
                   TCharsetId target);
    const TUndoStream::TFailure& Failure() const { return FFailure; }

private:
    TUndoStream::TFailure FFailure;
};

// Writes the message again by its plan (second pass); raises ERepairFailure where a character
// fails, after which what was written is to be dropped.
class TMessageWriter {
public:
    using TSink = std::function<void(std::string_view)>;
    TMessageWriter(const TRepairPlan& plan, TSink sink);
    ~TMessageWriter();
    TMessageWriter(const TMessageWriter&) = delete;
    TMessageWriter& operator=(const TMessageWriter&) = delete;

    void Feed(std::string_view bytes);
    void Finish();

    class THandler;

private:
    std::unique_ptr<THandler> FHandler;
    std::unique_ptr<TMimeWalk> FWalk;
};

// What a judgement says in words: "koi8-r, read as windows-1251 and written as utf-8".
std::string ChainText(const TJudgement& judgement);

} // namespace vorn
