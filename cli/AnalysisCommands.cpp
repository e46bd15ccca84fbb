// analyze and repair: the analyser's scores summed block by block, so that a text of any size
// is read in constant memory, and the damage chain judged on the text's start and undone
// block by block.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/Damage.h"
#include "analysis/Repair.h"
#include "analysis/StatAnalyzer.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/Spool.h"
#include "codec/Encodings.h"
#include "mime/MessageHead.h"
#include "repair/HeadJudgement.h"
#include "repair/MessageRepair.h"

namespace vorn::cli {

namespace {

// Even, so that each block starts on the pair grid of the whole text.
constexpr std::size_t kBlockSize = 1 << 16;
static_assert(kBlockSize % 2 == 0);

using TScores = std::array<std::int64_t, kReadingCount>;

// The four scores of everything the source holds; head receives its first headLimit bytes.
TScores ScoreSource(platform::TByteSource& source, std::string* head, std::size_t headLimit,
                    const std::function<void(std::string_view)>& each) {
    // Scores the source as one continuous text, whatever sizes Read returns. A block that ends in
    // half a pair leaves its last byte for the next round, so the sums equal those of one
    // ReadingScores call over the whole text. head may be null; each gets every block in order.
    TScores total{};
    // Not zeroed: only the bytes Read wrote are looked at.
    const std::unique_ptr<char[]> buffer(new char[kBlockSize + 1]);
    std::size_t carried = 0; // the odd byte of the last block, the first of the next pair
    for (;;) {
        // Reading starts behind the carried byte, and the buffer's one spare byte makes room for
        // it. If the first read gives 65535 bytes, 65534 are scored and one is carried; the next
        // may bring 65536, which makes 65537 in the buffer.
        const std::size_t n = source.Read(buffer.get() + carried, kBlockSize);
        if (n == 0)
            break; // a last odd byte is on no pair
        if (head && head->size() < headLimit)
            head->append(buffer.get() + carried, std::min(n, headLimit - head->size()));
        // Only the n new bytes are passed on: the carried byte went out with its own block, and
        // passing it again would show a byte twice that the text holds once.
        each(std::string_view(buffer.get() + carried, n));
        const std::size_t have = carried + n;
        const std::size_t even = have - have % 2;
        const TScores scores = ReadingScores(std::string_view(buffer.get(), even));
        for (std::size_t r = 0; r < total.size(); ++r)
            total[r] += scores[r];
        carried = have - even;
        // Moved to the front only after scoring, because this overwrites the first byte of the
        // pairs just summed.
        if (carried)
            buffer[0] = buffer[even];
    }
    return total;
}

std::string ConfidenceText(double confidence) {
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", confidence);
    return number;
}

std::string AnalysisText(const std::string& name, const TAnalysisResult& result,
                         const TJudgement& judgement) {
    const std::string_view label = ReadingLabel(result.Verdict);
    std::string text =
        Printable(name) + ": " + (label.empty() ? "no clear verdict" : std::string(label)) + "\n";
    for (std::uint8_t r = 0; r < kReadingCount; ++r) {
        const std::string_view reading = ReadingLabel(r);
        char row[64];
        // The label is a view with no promised end mark, so its length is passed as the precision.
        // It is padded to 26 columns to line up the percentages, and snprintf cuts a row at 63
        // characters.
        std::snprintf(row, sizeof row, "  %-26.*s %6.2f %%\n", static_cast<int>(reading.size()),
                      reading.data(), result.Shares[r]);
        text += row;
    }
    text += "  charset: " + ChainText(judgement) + " (confidence " +
            ConfidenceText(judgement.Confidence) + (judgement.Confident ? "" : ", not sure") +
            ")\n";
    return text;
}

std::string AnalysisJson(const TInput& input, const TAnalysisResult& result,
                         const TJudgement& judgement) {
    std::string line = "{\"file\":" + JsonString(input.Name);
    if (input.Message)
        line += ",\"message\":" + std::to_string(input.Message);
    line += ",\"shares\":[";
    for (std::size_t r = 0; r < kReadingCount; ++r) {
        if (r)
            line += ',';
        line += JsonNumber(result.Shares[r]);
    }
    const std::string_view label = ReadingLabel(result.Verdict);
    line += "],\"verdict\":" + std::to_string(result.Verdict) +
            ",\"label\":" + (label.empty() ? std::string("null") : JsonString(label));
    line += ",\"charset\":";
    // For text with a chain the charset named is Chain.Original. It can differ from
    // Chain.LastWritten(), which RepairOperation names as the target of a bare text when --to is
    // not given.
    if (judgement.Kind == TTextKind::Binary)
        line += "null";
    else if (judgement.Kind == TTextKind::Ascii)
        line += "\"us-ascii\"";
    else if (judgement.Kind == TTextKind::Foreign)
        line +=
            JsonString(judgement.ForeignCharset) + ",\"script\":" + JsonString(judgement.Script);
    else
        line += JsonString(CharsetName(judgement.Chain.Original));
    line += ",\"damage\":[";
    const std::vector<std::string_view> names = DamageNames(judgement.Chain);
    for (std::size_t k = 0; k < names.size(); ++k)
        line += (k ? "," : "") + JsonString(names[k]);
    // AnalyzeOperation inserts the parts before the last two characters, so the line must go on
    // ending in a brace and one newline.
    line += "],\"confidence\":" + ConfidenceText(judgement.Confidence) + "}\n";
    return line;
}

// Room for the longest header and a full judged prefix after it, so that a long header does not
// use up the body text JudgeHead is given.
constexpr std::size_t kHeadBytes = kMostHeaderBytes + kJudgedPrefix;

// A block for reading, not zeroed: only the bytes Read wrote are looked at, and zeroing 64 KiB
// costs more than judging a short message.
std::unique_ptr<char[]> ReadBlock() {
    return std::unique_ptr<char[]>(new char[kBlockSize]);
}

// Copies from the source's present position until Read returns 0, so callers rewind first. buffer
// must hold kBlockSize bytes, and its former contents are lost.
void Pass(platform::TByteSource& source, platform::TByteSink& sink, char* buffer) {
    while (const std::size_t n = source.Read(buffer, kBlockSize))
        sink.Write(buffer, n);
}

// Chooses the wording from the judgement and from whether the text was rewritten. target is named
// only when it was, and an empty chain then means a plain change of charset with no damage undone.
std::string RepairReport(const TJudgement& judgement, TCharsetId target, bool changes) {
    const std::string found = ChainText(judgement);
    if (judgement.Kind == TTextKind::Foreign)
        return found + "; nothing to repair";
    if (!changes)
        return "reads as " + found + "; nothing to repair";
    if (judgement.Chain.Count == 0)
        return "reads as " + found + "; written in " + std::string(CharsetName(target));
    return "undid the damage: " + found + "; the text is written in " +
           std::string(CharsetName(target));
}

std::string PartsJson(const TRepairPlan& plan) {
    std::string json = ",\"parts\":[";
    for (std::size_t p = 0; p < plan.Parts.size(); ++p) {
        const TPartReport& part = plan.Parts[p];
        const TJudgement& judgement = part.Judgement;
        json += (p ? ",{" : "{") + std::string("\"place\":") + JsonString(part.Place) +
                ",\"type\":" + JsonString(part.Type) + ",\"label\":" +
                (part.Label.empty() ? std::string("null") : JsonString(part.Label)) +
                ",\"charset\":";
        // The judgement is looked at only for a judged part. The kinds with no chain to quote are
        // answered first, so Chain.Original is used for Text alone.
        if (!part.Judged || judgement.Kind == TTextKind::Binary)
            json += "null";
        else if (judgement.Kind == TTextKind::Ascii)
            json += "\"us-ascii\"";
        else if (judgement.Kind == TTextKind::Foreign)
            json += JsonString(judgement.ForeignCharset) +
                    ",\"script\":" + JsonString(judgement.Script);
        else if (judgement.Kind != TTextKind::Text)
            json += "null";
        else
            json += JsonString(CharsetName(judgement.Chain.Original));
        // A part that was not judged, or is not Text, still gets an empty damage array and a
        // confidence, so that each object of the array has both fields.
        json += ",\"damage\":[";
        const std::vector<std::string_view> names = part.Judged && judgement.Kind == TTextKind::Text
                                                        ? DamageNames(judgement.Chain)
                                                        : std::vector<std::string_view>{};
        for (std::size_t k = 0; k < names.size(); ++k)
            json += (k ? "," : "") + JsonString(names[k]);
        json += "],\"confidence\":" + ConfidenceText(part.Judged ? judgement.Confidence : 0);
        if (!part.Why.empty())
            json += ",\"left\":" + JsonString(part.Why);
        json += "}";
    }
    return json + "]";
}

std::string PartsText(const TRepairPlan& plan) {
    std::string text;
    // What the message names (a type, a charset, a transfer encoding) reaches a terminal only
    // with its control characters as escapes: mail can hold any byte there.
    for (const TPartReport& part : plan.Parts) {
        text += "  " + part.Place + " " + Printable(part.Type) +
                (part.Label.empty() ? std::string(" (no charset)")
                                    : " (charset " + Printable(part.Label) + ")") +
                ": ";
        if (!part.Judged)
            text += Printable(part.Why) + "\n";
        else
            text += ChainText(part.Judgement) + " (confidence " +
                    ConfidenceText(part.Judgement.Confidence) +
                    (part.Judgement.Kind != TTextKind::Text || part.Judgement.Confident
                         ? ""
                         : ", not sure") +
                    ")\n";
    }
    return text;
}

} // namespace

// One pass over the source feeds both analyses: ScoreSource sums the digram scores, fills head and
// hands the same blocks to the part judge, so the source need not rewind. The verdict over all
// bytes, the judgement of the head and the plan for the parts are then joined into one output.
// json is captured by value because the operation runs after this function has returned.
TOperation AnalyzeOperation(bool json) {
    return [json](const TInput& input, platform::TByteSink& sink) {
        // The message's text is judged twice, under its label and without it.
        const TJudgementMemo memo;
        std::string head;
        TMessageJudge parts;
        const TAnalysisResult result = AnalyzeScores(ScoreSource(
            input.Source, &head, kHeadBytes, [&](std::string_view block) { parts.Feed(block); }));
        parts.Finish();
        const TRepairPlan plan = parts.Plan(std::nullopt, false);
        const std::optional<TMessageHead> message = SplitMessage(head);
        const TJudgement judgement = JudgeHead(head, message);
        std::string text = json ? AnalysisJson(input, result, judgement)
                                : AnalysisText(input.Message ? input.Name + ": message " +
                                                                   std::to_string(input.Message)
                                                             : input.Name,
                                               result, judgement);
        if (json)
            text.insert(text.size() - 2, PartsJson(plan));
        else if (message)
            text += PartsText(plan);
        sink.Write(text.data(), text.size());
        return TOutcome::Written;
    };
}

// Judges the whole input on a first pass and writes the repair on a second. Unless something
// throws, the outcome is NoVerdict or Unchanged, where the bytes stay as they came, or Written,
// where they went through TMessageWriter. The options and the reporter are copied into the
// operation, which outlives this call.
TOperation RepairOperation(const TRepairOptions& options, const TReporter& report) {
    return [options, report](const TInput& input, platform::TByteSink& sink) {
        // The message is read twice, to judge it and to repair it: a pipe is kept in a file
        // first.
        std::unique_ptr<TSpooledInput> spooled;
        // Points either at the caller's input or into spooled, which is declared outside the
        // branch so that the source lives until the operation returns.
        platform::TByteSource* source = &input.Source;
        if (!input.CanRewind) {
            spooled = std::make_unique<TSpooledInput>(input.Source);
            source = &spooled->Source();
        }
        const std::unique_ptr<char[]> buffer = ReadBlock();
        TMessageJudge judge;
        while (const std::size_t n = source->Read(buffer.get(), kBlockSize))
            judge.Feed(std::string_view(buffer.get(), n));
        judge.Finish();
        const TRepairPlan plan = judge.Plan(options.To);
        // Told once the text is written (in place: once the file is replaced), never before.
        const auto tell = [&](const std::string& note) {
            if (input.Notes)
                input.Notes->push_back(note);
            else
                report(input.Name, note);
        };
        // In place nothing is written, because the file already holds these bytes; otherwise the
        // input is copied so that the output is complete. The rewind is needed since judging read
        // the source to its end.
        const auto passUnchanged = [&](TOutcome outcome, const std::string& note) {
            if (!input.InPlace) {
                source->Rewind();
                Pass(*source, sink, buffer.get());
            }
            for (const std::string& left : plan.Notes)
                tell("note: " + left);
            tell(note);
            return outcome;
        };
        // Points into plan, so plan must stay alive and unchanged while it is used. It is null
        // when the plan is not bare or has no parts, and the reports below then use the wording
        // for whole messages.
        const TJudgement* bare =
            plan.Bare && !plan.Parts.empty() ? &plan.Parts[0].Judgement : nullptr;
        if (plan.Answer == TRepairAnswer::Unsure)
            return passUnchanged(TOutcome::NoVerdict, "warning: " + plan.Why + "; left unchanged");
        if (plan.Answer == TRepairAnswer::Nothing) {
            // UTF8 only fills the argument here: with changes false, RepairReport returns before
            // it looks at target.
            if (bare)
                return passUnchanged(
                    TOutcome::Unchanged,
                    RepairReport(*bare, options.To.value_or(TCharsetId::UTF8), false));
            return passUnchanged(TOutcome::Unchanged, "nothing to repair");
        }
        // Nothing is written before the whole message is known to convert: the result goes to
        // a scratch file first, unless the writer drops a failed output itself (in place).
        std::unique_ptr<platform::TScratchFile> scratch;
        // Where the writer's bytes go first. When the conversion can fail and the output is not in
        // place, this becomes the scratch file, and sink stays empty until the conversion has
        // finished.
        platform::TByteSink* out = &sink;
        if (plan.CanFail && !input.InPlace) {
            scratch = std::make_unique<platform::TScratchFile>();
            out = scratch.get();
        }
        source->Rewind();
        try {
            // The writer hands on a line or a field at a time: gathered into blocks, so that a
            // file is not written in a call per line.
            std::string pending;
            const auto flush = [&] {
                out->Write(pending.data(), pending.size());
                pending.clear();
            };
            TMessageWriter writer(plan, [&](std::string_view bytes) {
                // Flushing before a large span goes straight out keeps the bytes in order. With
                // 65000 bytes pending, a span of 600 would make 65600, over the limit of 65536, so
                // the 65000 leave first. A span of a whole block or more meets this test whenever
                // anything is pending.
                if (pending.size() + bytes.size() > kBlockSize && !pending.empty())
                    flush();
                if (bytes.size() >= kBlockSize)
                    out->Write(bytes.data(), bytes.size());
                else
                    pending.append(bytes);
            });
            while (const std::size_t n = source->Read(buffer.get(), kBlockSize))
                writer.Feed(std::string_view(buffer.get(), n));
            writer.Finish();
            flush();
        } catch (const ERepairFailure& failure) {
            // The part prefix is removed only where it opens the message, and its 14 characters
            // include the space at its end.
            std::string what = failure.what();
            if (bare && what.rfind("1 text/plain, ", 0) == 0)
                what.erase(0, 14); // a bare text is no part
            throw std::runtime_error(what);
        }
        // Reached only when nothing threw, so sink receives no byte of a failed conversion.
        if (scratch) {
            scratch->Rewind();
            Pass(*scratch, sink, buffer.get());
        }
        for (const std::string& left : plan.Notes)
            tell("note: " + left);
        if (bare) {
            const TCharsetId target = options.To.value_or(bare->Chain.LastWritten());
            tell(RepairReport(*bare, target, true));
        } else {
            std::string done = plan.Undid ? "undid the damage:" : "repaired:";
            for (std::size_t r = 0; r < plan.Repairs.size(); ++r)
                done += (r ? "; " : " ") + plan.Repairs[r];
            tell(done);
        }
        return TOutcome::Written;
    };
}

// The flag is shared with the callback because parsing fills it after this function has returned,
// and the option holds only a reference to it. line is captured by reference too and must outlive
// the parsing.
void AddAnalyzeCommand(CLI::App& app, TCommandLine& line) {
    auto json = std::make_shared<bool>(false);
    CLI::App& command = AddCommand(app, "analyze",
                                   "Show the charset analyser's four shares and its verdict, and "
                                   "the charset and wrong readings the text went through");
    command.add_flag("--json", *json,
                     "one JSON object per FILE (per message of an mbox) and line: file, message, "
                     "shares, verdict (0 to 3, 4 for none), label, charset, damage, confidence");
    AddFiles(command, line.Run, false);
    command.callback([json, &line] {
        // This runs after the preparse callback set by AddFiles, so Report replaces the No stored
        // there.
        line.Run.PerMessage = TPerMessage::Report;
        line.Operation = AnalyzeOperation(*json);
        line.Tables = TTables::Reading;
    });
}

void AddRepairCommand(CLI::App& app, TCommandLine& line) {
    static const std::vector<std::string> kRepairCharsets = {
        "utf-8", "windows-1251", "koi8-r", "cp866", "iso-8859-5", "x-mac-cyrillic"};
    // Stays empty when --to is not given, which leaves options.To unset and the choice of charset
    // to the plan.
    auto to = std::make_shared<std::string>();
    CLI::App& command =
        AddCommand(app, "repair", "Undo the wrong readings (up to two) that the text went through");
    AddCharsetOption(command, "--to", *to, kRepairCharsets,
                     "utf-8, windows-1251, koi8-r, cp866, iso-8859-5 or x-mac-cyrillic: the "
                     "charset to write (default: the one the text was last written in)");
    AddFiles(command, line.Run, true);
    // By now the name has been lowercased and checked against the list, so CharsetByName gets one
    // of those six names.
    command.callback([to, &line] {
        TRepairOptions options;
        if (!to->empty())
            options.To = CharsetByName(*to);
        line.Operation = RepairOperation(options);
    });
}

} // namespace vorn::cli
