#include "plugin/Translator.h"

#include "codec/Encodings.h"
#include "plugin/MessageFile.h"

#include <string_view>

namespace vorn {

namespace {

using TConversion = std::string (*)(std::string_view);

void TranslateWhole(const std::string& inputPath, const std::string& outputPath,
                    TConversion convert) {
    const TLines lines = ReadMessageFile(inputPath);
    // Bytes below 0x80 are unchanged, so the line structure survives the conversion.
    WriteMessageFile(outputPath, SplitLines(convert(JoinLines(lines))));
}

} // namespace

void TranslateKOI2Win(const std::string& inputPath, const std::string& outputPath) {
    TranslateWhole(inputPath, outputPath, KOI2Win);
}

void TranslateWin2KOI(const std::string& inputPath, const std::string& outputPath) {
    TranslateWhole(inputPath, outputPath, Win2KOI);
}

} // namespace vorn
