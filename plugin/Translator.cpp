#include "plugin/Translator.h"

#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"
#include "mime/CursorUtils.h"
#include "mime/MessageStream.h"
#include "mime/MimeParse.h"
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
constexpr std::string_view kInfoHeader = "X-Vorn-Plugin-Info: v";

const TSystemSettings& Settings() {
    if (SystemSettings == nullptr)
        throw std::logic_error("The plug-in settings are not loaded");
    return *SystemSettings;
}

// The joined message cut to the cap, without joining all of a long message first.
std::string MessageHead(const TLines& message, std::size_t cap) {
    std::string text;
    for (const auto& line : message) {
        if (text.size() >= cap)
            break;
        text.append(line, 0, cap - text.size());
        text.append(std::string_view("\r\n").substr(0, cap - text.size()));
    }
    return text;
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

} // namespace

void TranslateKOI2Win(const std::string& inputPath, const std::string& outputPath) {
    TranslateWhole(inputPath, outputPath, KOI2WinTable);
}

void TranslateWin2KOI(const std::string& inputPath, const std::string& outputPath) {
    TranslateWhole(inputPath, outputPath, Win2KOITable);
}

std::optional<std::string_view> DetectCharset(const TLines& message) {
    const std::string text = MessageHead(message, kAnalysisCap);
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

void InsertInfoHeaders(TLines& message, bool changed) {
    const TSystemSettings& settings = Settings();
    const TCustomHeaders& custom = *settings.CustomHeaders;
    const bool addCustom = !settings.CustomHeadersDisabled;
    TLines added;
    if (changed || (addCustom && custom.Count() > 0))
        added.push_back(std::string(kInfoHeader) + GetVersionText());
    if (addCustom)
        for (int i = 0; i < custom.Count(); ++i)
            added.push_back(custom.Items(i).Header + ": " + custom.Items(i).Value);
    const auto at = message.begin() + static_cast<std::ptrdiff_t>(HeaderBlockEnd(message));
    message.insert(at, added.begin(), added.end());
}

void CorrectHeaders(const std::string& inputPath, const std::string& outputPath,
                    const char* propertyText) {
    TLines message = ReadMessageFile(inputPath);
    const TLines original = message;
    const TSystemSettings& settings = Settings();

    std::optional<std::string_view> charset = ChosenCharset(propertyText);
    if (!charset && settings.AnalyzeOnSend)
        charset = DetectCharset(message);
    if (!charset)
        charset = settings.KOI8Default ? kKoi8R : kWindows1251;

    SetMessageCharset(message, *charset);
    InsertInfoHeaders(message, message != original);
    WriteMessageFile(outputPath, message);
}

} // namespace vorn
