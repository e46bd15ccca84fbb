// analyze and repair: the analyser's scores summed block by block, so that a text of any size
// is read in constant memory.
#include <CLI/CLI.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Repair.h"
#include "analysis/StatAnalyzer.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/Spool.h"
#include "codec/Encodings.h"

namespace vorn::cli {

namespace {

// Even, so that each block starts on the pair grid of the whole text.
constexpr std::size_t kBlockSize = 1 << 16;
static_assert(kBlockSize % 2 == 0);

using TScores = std::array<std::int64_t, kReadingCount>;

// The four scores of everything the source holds.
TScores ScoreSource(platform::TByteSource& source) {
    TScores total{};
    std::vector<char> buffer(kBlockSize + 1);
    std::size_t carried = 0; // the odd byte of the last block, the first of the next pair
    for (;;) {
        const std::size_t n = source.Read(buffer.data() + carried, kBlockSize);
        if (n == 0)
            break; // a last odd byte is on no pair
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

std::string AnalysisText(const std::string& name, const TAnalysisResult& result) {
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
    return text;
}

std::string AnalysisJson(const std::string& name, const TAnalysisResult& result) {
    std::string line = "{\"file\":" + JsonString(name) + ",\"shares\":[";
    for (std::size_t r = 0; r < kReadingCount; ++r) {
        if (r)
            line += ',';
        line += JsonNumber(result.Shares[r]);
    }
    const std::string_view label = ReadingLabel(result.Verdict);
    line += "],\"verdict\":" + std::to_string(result.Verdict) +
            ",\"label\":" + (label.empty() ? std::string("null") : JsonString(label)) + "}\n";
    return line;
}

std::string RepairReport(std::uint8_t verdict) {
    switch (verdict) {
    case 0:
    case 1:
        return "reads as " + std::string(ReadingLabel(verdict)) + "; nothing to repair";
    case 2:
        return std::string(ReadingLabel(verdict)) +
               ": undid one conversion from Windows-1251 to Vorn-R too many; the text is Vorn-R";
    case 3:
        return std::string(ReadingLabel(verdict)) +
               ": undid the conversion of Windows-1251 text from Vorn-R; the text is "
               "Windows-1251";
    default:
        return "warning: no reading wins clearly; left unchanged";
    }
}

void CopyThrough(platform::TByteSource& source, platform::TByteSink& sink,
                 const TCodeTable* table) {
    std::vector<char> buffer(kBlockSize);
    while (const std::size_t n = source.Read(buffer.data(), buffer.size())) {
        if (table)
            RecodeBuffer(buffer.data(), buffer.data(), n, *table);
        sink.Write(buffer.data(), n);
    }
}

} // namespace

TOperation AnalyzeOperation(bool json) {
    return [json](const TInput& input, platform::TByteSink& sink) {
        const TAnalysisResult result = AnalyzeScores(ScoreSource(input.Source));
        const std::string text =
            json ? AnalysisJson(input.Name, result) : AnalysisText(input.Name, result);
        sink.Write(text.data(), text.size());
        return TOutcome::Written;
    };
}

TOperation RepairOperation(const TReporter& report) {
    return [report](const TInput& input, platform::TByteSink& sink) {
        // The text is read twice, to judge it and to repair it: a pipe is kept in a file first.
        std::unique_ptr<TSpooledInput> spooled;
        platform::TByteSource* source = &input.Source;
        if (!input.CanRewind) {
            spooled = std::make_unique<TSpooledInput>(input.Source);
            source = &spooled->Source();
        }
        const TAnalysisResult result = AnalyzeScores(ScoreSource(*source));
        const TCodeTable* table = RepairTable(result.Verdict);
        if (table || !input.InPlace) {
            source->Rewind();
            CopyThrough(*source, sink, table);
        }
        // Told once the text is written (in place: once the file is replaced), never before.
        if (input.Notes)
            input.Notes->push_back(RepairReport(result.Verdict));
        else
            report(input.Name, RepairReport(result.Verdict));
        if (table)
            return TOutcome::Written;
        return result.Verdict == kNoVerdict ? TOutcome::NoVerdict : TOutcome::Unchanged;
    };
}

void AddAnalyzeCommand(CLI::App& app, TCommandLine& line) {
    auto json = std::make_shared<bool>(false);
    CLI::App& command =
        AddCommand(app, "analyze", "Show the charset analyser's four shares and its verdict");
    command.add_flag("--json", *json,
                     "one JSON object per FILE and line: file, shares, verdict (0 to 3, 4 for "
                     "none), label");
    AddFiles(command, line.Run, false);
    command.callback([json, &line] {
        line.Operation = AnalyzeOperation(*json);
        line.Tables = TTables::Reading;
    });
}

void AddRepairCommand(CLI::App& app, TCommandLine& line) {
    CLI::App& command = AddCommand(
        app, "repair", "Undo the conversion too many that the analyser finds, as \"Apply\" does");
    AddFiles(command, line.Run, true);
    command.callback([&line] {
        line.Operation = RepairOperation();
        line.Tables = TTables::Reading;
    });
}

} // namespace vorn::cli
