// The vorn command's operations on arbitrary input, as standard input would hand it over. The
// first byte picks the subcommand and its options, the second how many bytes a read returns (so
// that every block boundary is met); the rest is the input. Where a property holds for every
// input, it is checked: convert there and back is the identity, --crlf leaves only CR LF line
// ends, UTF-8 output is valid, decode-qp gives what decoding it line by line gives, the text
// tools give the same in blocks as whole, and repair undoes the damage chain it finds (applying
// the chain to the repaired text again gives the input).
// Built a second time as fuzz_vorn_long (VORN_FUZZ_LONG), where a third byte makes the input its
// text repeated to 16 KiB up to 2 MiB, past the command's read block and the header decoder's
// field limit, with reads of up to a megabyte: the paths that only long inputs reach.
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "analysis/Damage.h"
#include "cli/Commands.h"
#include "codec/Encodings.h"
#include "codec/QuotedPrintable.h"
#include "mime/MessageHead.h"
#include "plugin/ModuleStartup.h"
#include "repair/LabelReading.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/support/MemoryStreams.h"

namespace {

using namespace vorn;
using namespace vorn::cli;

std::string Run(const TOperation& operation, const std::string& input, std::size_t maxRead,
                TOutcome* outcome = nullptr) {
    test::TMemorySource source(input, maxRead);
    test::TMemorySink sink;
    const TOutcome done = operation({"-", source, true, false}, sink);
    if (outcome)
        *outcome = done;
    return sink.Bytes;
}

bool OnlyCrLfLineEnds(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return false;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
    }
    return true;
}

bool ValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (n == 0 || i + n > text.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

void NoReport(const std::string&, const std::string&) {}

// The decode-qp a text must give: each line decoded by itself as if it ended in CR LF, with the
// line end it had.
std::string DecodeQPByLines(std::string_view text) {
    std::string result;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            result += DecodeQuotedPrintable(text.substr(start));
            break;
        }
        const bool crlf = lf > start && text[lf - 1] == '\r';
        std::string decoded = DecodeQuotedPrintable(
            std::string(text.substr(start, lf - start - (crlf ? 1 : 0))) + "\r\n");
        if (!crlf && decoded.size() >= 2 && decoded.compare(decoded.size() - 2, 2, "\r\n") == 0)
            decoded.erase(decoded.size() - 2, 1);
        result += decoded;
        start = lf + 1;
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::uint8_t choice = data[0];
#ifdef VORN_FUZZ_LONG
    if (size < 4)
        return 0;
    const std::size_t maxRead = 1 + std::size_t{data[1]} * 4096;
    const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
    std::string input;
    const std::size_t length = std::size_t{16384} << (data[2] % 8);
    while (input.size() < length)
        input += text;
#else
    const std::size_t maxRead = 1 + data[1];
    const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
#endif
    const bool flag = choice & 0x80;

    switch (choice % 8) {
    case 0: {
        const std::string there =
            Run(ConvertOperation({TCharset::KOI8R, TCharset::Windows1251, false}), input, maxRead);
        VORN_FUZZ_CHECK(there == KOI2Win(input));
        const std::string back =
            Run(ConvertOperation({TCharset::Windows1251, TCharset::KOI8R, false}), there, maxRead);
        VORN_FUZZ_CHECK(back == input);
        break;
    }
    case 1: {
        const std::string crlf =
            Run(ConvertOperation({TCharset::KOI8R, TCharset::KOI8R, true}), input, maxRead);
        VORN_FUZZ_CHECK(OnlyCrLfLineEnds(crlf));
        break;
    }
    case 2: {
        const TCharset from = flag ? TCharset::KOI8R : TCharset::Windows1251;
        const std::string utf8 =
            Run(ConvertOperation({from, TCharset::UTF8, false}), input, maxRead);
        VORN_FUZZ_CHECK(ValidUtf8(utf8) && utf8.size() <= 3 * input.size());
        break;
    }
    case 3: {
        const std::string line = Run(AnalyzeOperation(flag), input, maxRead);
        VORN_FUZZ_CHECK(!line.empty() && line.back() == '\n');
        break;
    }
    case 4: {
        // repair undoes the chain it finds: the chain applied again to the repaired text gives
        // the input back; a text it is not sure of passes unchanged. A chain that the rest of
        // the text cannot undo is an error, and nothing is written.
        std::string repaired;
        TOutcome outcome = TOutcome::Written;
        try {
            repaired = Run(RepairOperation({}, NoReport), input, maxRead, &outcome);
        } catch (const std::runtime_error&) {
            break;
        }
        // No verdict (a text whose paragraphs read in different charsets among them): the
        // text as it came.
        if (outcome == TOutcome::NoVerdict) {
            VORN_FUZZ_CHECK(repaired == input);
            break;
        }
        if (SplitMessage(input))
            break; // a message's parts are judged one by one
        if (input.find("-----BEGIN PGP ") != std::string_view::npos) {
            VORN_FUZZ_CHECK(repaired == input); // inline PGP passes untouched
            break;
        }
        // Judged as repair judges a text: with the lines of drawn tables shortened.
        const TJudgement judgement = JudgeDamage(WithLinesShortened(input));
        if (judgement.Kind != TTextKind::Text || !judgement.Confident) {
            VORN_FUZZ_CHECK(repaired == input);
            break;
        }
        const auto original = DecodeText(judgement.Chain.LastWritten(), repaired);
        VORN_FUZZ_CHECK(original.has_value());
        VORN_FUZZ_CHECK(ApplyDamage(judgement.Chain, *original) == input);
        break;
    }
    case 5: {
        TCorrectHeadersOptions options;
        options.Charset = flag ? "koi8-r" : "";
        options.Crlf = choice & 0x40;
        if (choice & 0x20)
            options.Headers.push_back({"X-Fuzz", "value"});
        Run(CorrectHeadersOperation(options), input, maxRead);
        break;
    }
    case 6: {
        const std::string decoded = Run(TextToolOperation({TTextTool::DecodeQP}), input, maxRead);
        VORN_FUZZ_CHECK(decoded == DecodeQPByLines(input));
        break;
    }
    default: {
        const TTextTool tools[] = {TTextTool::DecodeHeaders, TTextTool::DecodeUTF8,
                                   TTextTool::Translit};
        const TTextCharset charsets[] = {TTextCharset::Utf8, TTextCharset::Koi8R,
                                         TTextCharset::Windows1251};
        const TTextTool tool = tools[(choice >> 3) % 3];
        const TTextToolOptions options = {tool,
                                          (choice & 0x40) ? TCharset::KOI8R : TCharset::Windows1251,
                                          charsets[(choice >> 5) % 3]};
        const TOperation operation = TextToolOperation(options);
        VORN_FUZZ_CHECK(Run(operation, input, maxRead) == Run(operation, input, SIZE_MAX));
        break;
    }
    }
    return 0;
}
