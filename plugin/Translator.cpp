#include "plugin/Translator.h"

#include "analysis/Damage.h"
#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"
#include "codec/UTF8.h"
#include "mime/MessageStream.h"
#include "mime/MimeParse.h"
#include "mime/MimeStream.h"
#include "mime/ParseUtils.h"
#include "platform/CursorUtils.h"
#include "settings/PluginDef.h"
#include "settings/VersionInfo.h"

#include <cstdint>
#include <stdexcept>

namespace vorn {

namespace {

void TranslateWhole(const std::string& inputPath, const std::string& outputPath,
                    const TCodeTable& table) {
    TWaitCursor wait;
    RewriteFile(inputPath, outputPath, [&](TByteSource& input, TByteSink& output) {
        RecodeStream(input, output, table, TLineEnds::CrLf);
    });
}

constexpr std::string_view kKoi8R = "koi8-r";
constexpr std::string_view kWindows1251 = "windows-1251";
constexpr std::string_view kUTF8 = "utf-8";
constexpr std::string_view kInfoHeader = "X-Vorn-Plugin-Info: v";

const TSystemSettings& Settings() {
    if (SystemSettings == nullptr)
        throw std::logic_error("The plug-in settings are not loaded");
    return *SystemSettings;
}

// Appends a line and its CR LF to the analyser's head, up to the cap.
void AppendToHead(std::string& head, std::string_view line) {
    if (head.size() >= kAnalysisCap)
        return;
    head.append(line.substr(0, kAnalysisCap - head.size()));
    head.append(std::string_view("\r\n").substr(0, kAnalysisCap - head.size()));
}

// The message joined and cut to the analyser's cap, without joining all of a long message.
std::string MessageHead(const TLines& message) {
    std::string head;
    for (const auto& line : message) {
        if (head.size() >= kAnalysisCap)
            break;
        AppendToHead(head, line);
    }
    return head;
}

void InsertAtHeaderBlockEnd(TLines& message, const TLines& added) {
    const auto at = message.begin() + static_cast<std::ptrdiff_t>(HeaderBlockEnd(message));
    message.insert(at, added.begin(), added.end());
}

std::optional<std::string_view> ChosenCharset(const char* propertyText) {
    if (propertyText == nullptr)
        return std::nullopt;
    const std::string_view choice(propertyText);
    if (choice == "W")
        return kWindows1251;
    if (choice == "K")
        return kKoi8R;
    // Any other text is no choice the dialog could have made: treat it as none, so the
    // message still gets a valid charset name from the analyser or the default.
    return std::nullopt;
}

// The text after the header block: the header block is ASCII in outgoing mail, and names and
// addresses in it would only blur a judgement of the text.
std::string_view BodyOf(std::string_view head) {
    const std::size_t blank = head.find("\r\n\r\n");
    return blank == std::string_view::npos ? head : head.substr(blank + 4);
}

// True when the body is UTF-8 through and through and holds letters beyond ASCII: Vorn-R and
// Windows-1251 text never does (two of their letters in a row make no sequence), so a Cyrillic
// label would garble it. A head cut at the cap may end inside a sequence, which does not count.
bool IsUTF8Body(std::string_view head) {
    std::string_view body = BodyOf(head);
    if (head.size() >= kAnalysisCap) {
        std::size_t lead = body.size();
        while (lead > 0 && body.size() - lead < 6 &&
               (static_cast<std::uint8_t>(body[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > 0 && static_cast<std::uint8_t>(body[lead - 1]) >= 0xC0 &&
            !DecodeUTF8Char(body.substr(lead - 1)))
            body = body.substr(0, lead - 1);
    }
    const TUTF8Count count = CountUTF8(body);
    return count.Stray == 0 && count.Sequences > 0;
}

// The user's choice; else "utf-8" for a body written in UTF-8; else none when the text reads
// as another language (its label is then right as it stands, and a Cyrillic one would garble
// it); else the analyser's on the head of the message, else the default.
std::optional<std::string_view> CharsetFor(const char* propertyText, std::string_view head,
                                           const TCorrectorSettings& settings) {
    std::optional<std::string_view> charset = ChosenCharset(propertyText);
    if (charset)
        return charset;
    if (IsUTF8Body(head))
        return kUTF8;
    if (ReadsAsAnotherLanguage(head))
        return std::nullopt;
    if (settings.AnalyzeOnSend)
        charset = DetectCharsetInHead(head);
    if (!charset)
        charset = settings.KOI8Default ? kKoi8R : kWindows1251;
    return charset;
}

} // namespace

void TranslateKOI2Win(const std::string& inputPath, const std::string& outputPath) {
    TranslateWhole(inputPath, outputPath, KOI2WinTable);
}

void TranslateWin2KOI(const std::string& inputPath, const std::string& outputPath) {
    TranslateWhole(inputPath, outputPath, Win2KOITable);
}

TCorrectorSettings CorrectorSettings(const TSystemSettings& settings) {
    TCorrectorSettings result;
    result.AnalyzeOnSend = settings.AnalyzeOnSend;
    result.KOI8Default = settings.KOI8Default;
    result.CustomHeadersDisabled = settings.CustomHeadersDisabled;
    for (int i = 0; i < settings.CustomHeaders->Count(); ++i)
        result.CustomHeaders.push_back(settings.CustomHeaders->Items(i));
    return result;
}

std::optional<std::string_view> DetectCharsetInHead(std::string_view head) {
    const std::string_view text = head.substr(0, kAnalysisCap);
    // 64 bits, so that 3 x K cannot overflow whatever DigramScore returns.
    const std::int64_t k = DigramScore(text, 0);
    const std::int64_t w = DigramScore(text, 1);
    if (k == w)
        return std::nullopt;
    if (2 * k >= 3 * w)
        return kKoi8R;
    if (2 * w >= 3 * k)
        return kWindows1251;
    return std::nullopt;
}

bool ReadsAsAnotherLanguage(std::string_view head) {
    const TJudgement judgement = JudgeDamage(BodyOf(head).substr(0, kAnalysisCap));
    return judgement.Kind == TTextKind::Foreign && judgement.Confident;
}

std::optional<std::string_view> DetectCharset(const TLines& message) {
    return DetectCharsetInHead(MessageHead(message));
}

TLines InfoHeaderLines(const TCorrectorSettings& settings, bool changed) {
    const bool addCustom = !settings.CustomHeadersDisabled;
    TLines added;
    if (changed || (addCustom && !settings.CustomHeaders.empty()))
        added.push_back(std::string(kInfoHeader) + GetVersionText());
    if (!addCustom)
        return added;
    for (const TCustomHeaderDef& custom : settings.CustomHeaders) {
        // A damaged entry stays in the settings, where the user can see and mend it; mail gets
        // only header lines that end where they should.
        if (!IsWellFormedHeaderName(custom.Header))
            continue;
        std::string line = custom.Header + ": " + custom.Value;
        for (char& c : line)
            if (c == '\r' || c == '\n')
                c = ' ';
        added.push_back(std::move(line));
    }
    return added;
}

void InsertInfoHeaders(TLines& message, bool changed) {
    InsertAtHeaderBlockEnd(message, InfoHeaderLines(CorrectorSettings(Settings()), changed));
}

void CorrectHeaderLines(TLines& message, const char* propertyText,
                        const TCorrectorSettings& settings) {
    const TLines original = message;
    if (const auto charset = CharsetFor(propertyText, MessageHead(message), settings))
        SetMessageCharset(message, *charset);
    InsertAtHeaderBlockEnd(message, InfoHeaderLines(settings, message != original));
}

void CorrectHeadersStream(TByteSource& input, TByteSink& output, const char* propertyText,
                          const TCorrectorSettings& settings, std::size_t blockSize,
                          TLineEnds lineEnds) {
    // First the header block, and the head of the message for the analyser.
    THeaderBlockScan headers;
    std::string head;
    {
        TLineReader reader(input, blockSize);
        bool inHeaders = true;
        while ((inHeaders || head.size() < kAnalysisCap) && reader.Next()) {
            if (inHeaders)
                inHeaders = headers.Feed(reader.Line(), reader.Truncated());
            AppendToHead(head, reader.Line());
        }
    }
    const std::optional<std::string_view> charset = CharsetFor(propertyText, head, settings);
    const std::string name = charset ? Unquote(LowerCaseAscii(*charset)) : std::string();
    // Without a name the labels stay as they are.
    const TCharsetRewrite rewrite = charset ? headers.Rewrite() : TCharsetRewrite{};
    const bool infoAnyway = !settings.CustomHeadersDisabled && !settings.CustomHeaders.empty();

    // Whether the rewrite changes a line, which decides the information header; for a multipart
    // message that takes a walk through the whole message.
    bool changed = false;
    if (rewrite.Kind == TCharsetRewrite::TKind::TypeLine)
        changed = ReplaceCharset(rewrite.TypeLineText, name) != rewrite.TypeLineText;
    if (rewrite.Kind == TCharsetRewrite::TKind::Parts && !infoAnyway) {
        input.Rewind();
        TLineReader reader(input, blockSize);
        TPartCharsetWalk walk(rewrite.Boundary);
        while (!changed && reader.Next()) {
            const bool truncated = reader.Truncated();
            reader.PassRest(nullptr);
            if (walk.Feed(reader.Line(), truncated, reader.AtEnd()))
                changed = !truncated && ReplaceCharset(reader.Line(), name) != reader.Line();
        }
    }
    const TLines added = InfoHeaderLines(settings, changed);

    input.Rewind();
    TLineReader reader(input, blockSize);
    TBufferedSink out(output, blockSize);
    TPartCharsetWalk walk(rewrite.Boundary);
    const bool keep = lineEnds == TLineEnds::Keep;
    // Kept line ends: the last one met, which the added lines take; a last line without one
    // gets it before lines are added after it.
    std::string_view lastEnd = "\r\n";
    bool lineOpen = false;
    const auto endLine = [&](std::string_view end) {
        if (!keep)
            end = "\r\n";
        else if (!end.empty())
            lastEnd = end;
        out.Write(end.data(), end.size());
        lineOpen = end.empty();
    };
    const auto writeLine = [&](std::string_view line, std::string_view end) {
        out.Write(line.data(), line.size());
        endLine(end);
    };
    const auto writeAdded = [&] {
        if (added.empty())
            return;
        if (lineOpen)
            endLine(lastEnd);
        for (const auto& line : added)
            writeLine(line, lastEnd);
    };
    std::size_t index = 0;
    for (; reader.Next(); ++index) {
        if (index == headers.End() && headers.Ended())
            writeAdded();
        const std::string& line = reader.Line();
        if (reader.Truncated()) {
            // Too long to be held: it goes through as it is, which is right unless it is a
            // line the rewrite would change.
            out.Write(line.data(), line.size());
            reader.PassRest(&out);
            endLine(reader.LineEnd());
            const bool rewritten =
                (rewrite.Kind == TCharsetRewrite::TKind::TypeLine && index == rewrite.TypeLine) ||
                (rewrite.Kind == TCharsetRewrite::TKind::Parts &&
                 walk.Feed(line, true, reader.AtEnd()));
            if (rewritten)
                throw std::runtime_error("A Content-Type line of the message is too long");
            continue;
        }
        bool rewritten =
            rewrite.Kind == TCharsetRewrite::TKind::TypeLine && index == rewrite.TypeLine;
        if (rewrite.Kind == TCharsetRewrite::TKind::Parts)
            rewritten = walk.Feed(line, false, reader.AtEnd());
        writeLine(rewritten ? ReplaceCharset(line, name) : line, reader.LineEnd());
    }
    if (!headers.Ended())
        writeAdded();
    out.Commit();
}

void CorrectHeaders(const std::string& inputPath, const std::string& outputPath,
                    const char* propertyText) {
    const TCorrectorSettings settings = CorrectorSettings(Settings());
    TWaitCursor wait;
    RewriteFile(inputPath, outputPath, [&](TByteSource& input, TByteSink& output) {
        CorrectHeadersStream(input, output, propertyText, settings);
    });
}

} // namespace vorn
