// analyze and repair: the analyser's scores summed block by block, so that a text of any size
// is read in constant memory, and the damage chain judged on the text's start and undone
// block by block.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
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
#include "mime/ContentType.h"
#include "mime/MessageHead.h"
#include "repair/HeadJudgement.h"

namespace vorn::cli {

namespace {

// Even, so that each block starts on the pair grid of the whole text.
constexpr std::size_t kBlockSize = 1 << 16;
static_assert(kBlockSize % 2 == 0);

using TScores = std::array<std::int64_t, kReadingCount>;

// The four scores of everything the source holds; head receives its first headLimit bytes.
TScores ScoreSource(platform::TByteSource& source, std::string* head = nullptr,
                    std::size_t headLimit = 0) {
    TScores total{};
    std::vector<char> buffer(kBlockSize + 1);
    std::size_t carried = 0; // the odd byte of the last block, the first of the next pair
    for (;;) {
        const std::size_t n = source.Read(buffer.data() + carried, kBlockSize);
        if (n == 0)
            break; // a last odd byte is on no pair
        if (head && head->size() < headLimit)
            head->append(buffer.data() + carried, std::min(n, headLimit - head->size()));
        const std::size_t have = carried + n;
        const std::size_t even = have - have % 2;
        const TScores scores = ReadingScores(std::string_view(buffer.data(), even));
        for (std::size_t r = 0; r < total.size(); ++r)
            total[r] += scores[r];
        carried = have - even;
        if (carried)
            buffer[0] = buffer[even];
    }
    return total;
}

// What a judgement says in words: "koi8-r, read as windows-1251 and written as utf-8".
std::string ChainText(const TJudgement& judgement) {
    if (judgement.Kind == TTextKind::Binary)
        return "no text (control characters)";
    if (judgement.Kind == TTextKind::Ascii)
        return "us-ascii: no 8-bit bytes";
    const TDamageChain& chain = judgement.Chain;
    std::string text(CharsetName(chain.Original));
    for (std::uint8_t r = 0; r < chain.Count; ++r)
        text += std::string(r ? ", then" : ",") + " read as " +
                std::string(CharsetName(chain.Readings[r].Read)) + " and written as " +
                std::string(CharsetName(chain.Readings[r].Written));
    if (chain.Count == 0)
        text += ", undamaged";
    return text;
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
        name + ": " + (label.empty() ? "no clear verdict" : std::string(label)) + "\n";
    for (std::uint8_t r = 0; r < kReadingCount; ++r) {
        const std::string_view reading = ReadingLabel(r);
        char row[64];
        std::snprintf(row, sizeof row, "  %-26.*s %6.2f %%\n", static_cast<int>(reading.size()),
                      reading.data(), result.Shares[r]);
        text += row;
    }
    text += "  charset: " + ChainText(judgement) + " (confidence " +
            ConfidenceText(judgement.Confidence) + (judgement.Confident ? "" : ", not sure") +
            ")\n";
    return text;
}

std::string AnalysisJson(const std::string& name, const TAnalysisResult& result,
                         const TJudgement& judgement) {
    std::string line = "{\"file\":" + JsonString(name) + ",\"shares\":[";
    for (std::size_t r = 0; r < kReadingCount; ++r) {
        if (r)
            line += ',';
        line += JsonNumber(result.Shares[r]);
    }
    const std::string_view label = ReadingLabel(result.Verdict);
    line += "],\"verdict\":" + std::to_string(result.Verdict) +
            ",\"label\":" + (label.empty() ? std::string("null") : JsonString(label));
    line += ",\"charset\":";
    if (judgement.Kind == TTextKind::Binary)
        line += "null";
    else if (judgement.Kind == TTextKind::Ascii)
        line += "\"us-ascii\"";
    else
        line += JsonString(CharsetName(judgement.Chain.Original));
    line += ",\"damage\":[";
    const std::vector<std::string_view> names = DamageNames(judgement.Chain);
    for (std::size_t k = 0; k < names.size(); ++k)
        line += (k ? "," : "") + JsonString(names[k]);
    line += "],\"confidence\":" + ConfidenceText(judgement.Confidence) + "}\n";
    return line;
}

constexpr std::size_t kHeadBytes = kMostHeaderBytes + kJudgedPrefix;

std::string ReadHead(platform::TByteSource& source) {
    std::string head(kHeadBytes, '\0');
    std::size_t have = 0;
    while (have < head.size())
        if (const std::size_t n = source.Read(head.data() + have, head.size() - have))
            have += n;
        else
            break;
    head.resize(have);
    return head;
}

void Pass(platform::TByteSource& source, platform::TByteSink& sink) {
    std::vector<char> buffer(kBlockSize);
    while (const std::size_t n = source.Read(buffer.data(), buffer.size()))
        sink.Write(buffer.data(), n);
}

std::string FailureText(const TUndoStream::TFailure& failure, TCharsetId target,
                        const std::string& where) {
    std::string text = where + "line " + std::to_string(failure.Line) + ", character " +
                       std::to_string(failure.Column) + ": ";
    if (!failure.TargetLacks)
        return text + "the damage found at the start cannot be undone here; nothing written";
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(failure.Char));
    char utf8[4];
    const std::string shown(utf8, EncodeUtf8Char(failure.Char, utf8));
    return text + "\"" + shown + "\" (" + code + ") cannot be written in " +
           std::string(CharsetName(target)) + "; nothing written";
}

// The body from offset start of source through the undoing into sink; raises with the failing
// position.
void UndoBody(platform::TByteSource& source, std::size_t start, const TDamageChain& chain,
              TCharsetId target, platform::TByteSink& sink, const std::string& where) {
    source.Rewind();
    std::vector<char> buffer(kBlockSize);
    std::size_t skip = start;
    TUndoStream undo(chain, target);
    std::string out;
    for (;;) {
        std::size_t n =
            source.Read(buffer.data(), skip ? std::min(skip, buffer.size()) : buffer.size());
        if (n == 0)
            break;
        if (skip) {
            skip -= n;
            continue;
        }
        out.clear();
        const bool ok = undo.Feed(buffer.data(), n, out);
        sink.Write(out.data(), out.size());
        if (!ok)
            throw std::runtime_error(FailureText(undo.Failure(), target, where));
    }
    out.clear();
    const bool ok = undo.Finish(out);
    sink.Write(out.data(), out.size());
    if (!ok)
        throw std::runtime_error(FailureText(undo.Failure(), target, where));
}

std::string RepairReport(const TJudgement& judgement, TCharsetId target, bool changes) {
    const std::string found = ChainText(judgement);
    if (!changes)
        return "reads as " + found + "; nothing to repair";
    if (judgement.Chain.Count == 0)
        return "reads as " + found + "; written in " + std::string(CharsetName(target));
    return "undid the damage: " + found + "; the text is written in " +
           std::string(CharsetName(target));
}

} // namespace

TOperation AnalyzeOperation(bool json) {
    return [json](const TInput& input, platform::TByteSink& sink) {
        std::string head;
        const TAnalysisResult result = AnalyzeScores(ScoreSource(input.Source, &head, kHeadBytes));
        const TJudgement judgement = JudgeHead(head, SplitMessage(head));
        const std::string text = json ? AnalysisJson(input.Name, result, judgement)
                                      : AnalysisText(input.Name, result, judgement);
        sink.Write(text.data(), text.size());
        return TOutcome::Written;
    };
}

TOperation RepairOperation(const TRepairOptions& options, const TReporter& report) {
    return [options, report](const TInput& input, platform::TByteSink& sink) {
        // The text is read twice, to judge it and to repair it: a pipe is kept in a file first.
        std::unique_ptr<TSpooledInput> spooled;
        platform::TByteSource* source = &input.Source;
        if (!input.CanRewind) {
            spooled = std::make_unique<TSpooledInput>(input.Source);
            source = &spooled->Source();
        }
        const std::string head = ReadHead(*source);
        const std::optional<TMessageHead> message = SplitMessage(head);
        const std::size_t bodyStart = message ? message->BodyStart : 0;
        const TJudgement body = JudgeDamage(std::string_view(head).substr(bodyStart));
        // The body's judgement stands unless it has no 8-bit byte (then the header values').
        const TJudgement judgement =
            message && body.Kind == TTextKind::Ascii ? JudgeHead(head, message) : body;
        // Told once the text is written (in place: once the file is replaced), never before.
        const auto tell = [&](const std::string& note) {
            if (input.Notes)
                input.Notes->push_back(note);
            else
                report(input.Name, note);
        };
        const auto passUnchanged = [&](TOutcome outcome, const std::string& note) {
            if (!input.InPlace) {
                source->Rewind();
                Pass(*source, sink);
            }
            tell(note);
            return outcome;
        };
        if (judgement.Kind == TTextKind::Binary || !judgement.Confident) {
            return passUnchanged(TOutcome::NoVerdict,
                                 judgement.Kind == TTextKind::Binary
                                     ? "warning: control characters, no text to judge; left "
                                       "unchanged"
                                     : "warning: no reading wins clearly (confidence " +
                                           ConfidenceText(judgement.Confidence) +
                                           "); left unchanged");
        }
        const TDamageChain& chain = judgement.Chain;
        const TCharsetId target =
            options.To
                ? *options.To
                : (judgement.Kind == TTextKind::Ascii ? TCharsetId::UTF8 : chain.LastWritten());
        const bool bodyChanges =
            body.Kind == TTextKind::Text && (chain.Count > 0 || chain.Original != target);
        // Each 8-bit header value by its own judgement when that is sure, else by the body's.
        std::vector<std::string> fields;
        bool headerChanges = false;
        if (message) {
            for (const THeaderField& field : message->Fields) {
                std::string text = head.substr(field.Begin, field.End - field.Begin);
                if (field.EightBit) {
                    const std::string_view value = std::string_view(head).substr(
                        field.ValueBegin, field.End - field.ValueBegin);
                    const TJudgement own = JudgeDamage(value);
                    const TDamageChain& use = own.Confident ? own.Chain : chain;
                    const auto undone = UndoDamage(use, target, value);
                    if (!undone)
                        throw std::runtime_error(
                            "the header " + text.substr(0, field.ValueBegin - field.Begin) +
                            " cannot be undone or written in " + std::string(CharsetName(target)) +
                            "; nothing written");
                    text = text.substr(0, field.ValueBegin - field.Begin) + *undone;
                }
                if (bodyChanges || field.EightBit)
                    text = WithCharset(text, CharsetName(target));
                headerChanges =
                    headerChanges || text != head.substr(field.Begin, field.End - field.Begin);
                fields.push_back(std::move(text));
            }
        }
        if (!bodyChanges && !headerChanges) {
            return passUnchanged(TOutcome::Unchanged, RepairReport(judgement, target, false));
        }
        // Nothing is written before the whole text is known to convert: the result goes to a
        // scratch file first, unless the writer drops a failed output itself (in place).
        const std::string where = message ? "body, " : "";
        std::unique_ptr<platform::TScratchFile> scratch;
        platform::TByteSink* out = &sink;
        if (bodyChanges && !input.InPlace && TUndoStream(chain, target).CanFail()) {
            scratch = std::make_unique<platform::TScratchFile>();
            out = scratch.get();
        }
        for (const std::string& field : fields)
            out->Write(field.data(), field.size());
        if (message) {
            const std::size_t end = message->Fields.empty() ? 0 : message->Fields.back().End;
            out->Write(head.data() + end, bodyStart - end); // the empty line
        }
        if (bodyChanges) {
            UndoBody(*source, bodyStart, chain, target, *out, where);
        } else {
            source->Rewind();
            std::vector<char> buffer(kBlockSize);
            std::size_t skip = bodyStart;
            while (std::size_t n = source->Read(buffer.data(), skip ? std::min(skip, buffer.size())
                                                                    : buffer.size())) {
                if (skip)
                    skip -= n;
                else
                    out->Write(buffer.data(), n);
            }
        }
        if (scratch) {
            scratch->Rewind();
            Pass(*scratch, sink);
        }
        tell(RepairReport(judgement, target, true));
        return TOutcome::Written;
    };
}

void AddAnalyzeCommand(CLI::App& app, TCommandLine& line) {
    auto json = std::make_shared<bool>(false);
    CLI::App& command = AddCommand(app, "analyze",
                                   "Show the charset analyser's four shares and its verdict, and "
                                   "the charset and wrong readings the text went through");
    command.add_flag("--json", *json,
                     "one JSON object per FILE and line: file, shares, verdict (0 to 3, 4 for "
                     "none), label, charset, damage, confidence");
    AddFiles(command, line.Run, false);
    command.callback([json, &line] {
        line.Operation = AnalyzeOperation(*json);
        line.Tables = TTables::Reading;
    });
}

void AddRepairCommand(CLI::App& app, TCommandLine& line) {
    static const std::vector<std::string> kRepairCharsets = {
        "utf-8", "windows-1251", "koi8-r", "cp866", "iso-8859-5", "x-mac-cyrillic"};
    auto to = std::make_shared<std::string>();
    CLI::App& command =
        AddCommand(app, "repair", "Undo the wrong readings (up to two) that the text went through");
    AddCharsetOption(command, "--to", *to, kRepairCharsets,
                     "utf-8, windows-1251, koi8-r, cp866, iso-8859-5 or x-mac-cyrillic: the "
                     "charset to write (default: the one the text was last written in)");
    AddFiles(command, line.Run, true);
    command.callback([to, &line] {
        TRepairOptions options;
        if (!to->empty())
            options.To = CharsetByName(*to);
        line.Operation = RepairOperation(options);
    });
}

} // namespace vorn::cli
