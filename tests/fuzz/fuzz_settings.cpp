// The settings loader on an in-memory registry filled from the fuzzer's bytes: values of every
// type (or none) under every name the plug-in reads, custom-header entries at any index. Loading
// never fails, keeps the list within its cap and empty while the feature is absent; what Save
// writes loads back as the same settings; the corrector's lines from them are well-formed.
#include "platform/Registry_mem.h"
#include "plugin/Translator.h"
#include "settings/PluginDef.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using vorn::platform::TRegValue;

// Joins the same three names that the TSystemSettings constructor gets below; under another path
// the loader would not meet the fuzzer's values.
const char* const kKey = "Software\\Oru\\Vorn Plug-in\\2.0";

struct TName {
    const char* Section;
    const char* Name;
};

// The row order fixes what a selector byte means: picks 0 to 20 take these rows, 21 to 63 a
// custom-header entry. A row put in the middle changes what saved inputs stand for.
const TName kNames[] = {
    {"Main window", "Toolbar"},
    {"Main window", "Statusbar"},
    {"Main window", "Maximized"},
    {"Main window", "Background color"},
    {"Main window", "Word wrap"},
    {"Main window", "Font name"},
    {"Main window", "Font size"},
    {"Main window", "Font color"},
    {"Main window", "Font charset"},
    {"Main window", "Font bold"},
    {"Main window", "Font italic"},
    {"Main window", "Font underline"},
    {"Main window", "Font strikeout"},
    {"Custom headers", "No"},
    {"Custom headers", "Count"},
    {"Custom headers", "Disabled"},
    {"Advanced", "Auto decode RFC1522 headers"},
    {"Advanced", "Analyze on open"},
    {"Advanced", "Analyze on send"},
    {"Advanced", "Vorn default"},
    {"Advanced", "Enable header corrector by default"},
};

// Reads the fuzzer's bytes as a list of values: a selector byte, then a 32-bit number or a text
// ended by a zero byte.
class TReader {
public:
    TReader(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
    bool More() const { return FAt < FSize; }
    // Past the end it gives 0 and stays put, so a value cut short is still built.
    std::uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
    // The first byte is the highest: 01 02 at the end of the input gives 0x01020000.
    std::uint32_t Number() {
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n = n << 8 | Byte();
        return n;
    }
    std::string Text() {
        std::string text;
        while (FAt < FSize && FData[FAt] != 0)
            text += static_cast<char>(FData[FAt++]);
        // Steps over the zero byte. If the text ran to the end instead, FAt becomes FSize + 1, so
        // the position must be tested with less-than, not for equality.
        ++FAt;
        return text;
    }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FAt = 0;
};

bool SameSettings(const vorn::TSystemSettings& a, const vorn::TSystemSettings& b) {
    // Equal counts come first, as the loop uses one index for both lists.
    if (a.CustomHeaders->Count() != b.CustomHeaders->Count())
        return false;
    for (int i = 0; i < a.CustomHeaders->Count(); ++i)
        if (!(a.CustomHeaders->Items(i) == b.CustomHeaders->Items(i)))
            return false;
    return a.Toolbar == b.Toolbar && a.Statusbar == b.Statusbar && a.Maximized == b.Maximized &&
           a.BackgroundColor == b.BackgroundColor && a.WordWrap == b.WordWrap &&
           *a.Font == *b.Font && a.CustomHeadersDisabled == b.CustomHeadersDisabled &&
           a.NoCustomHeaders == b.NoCustomHeaders && a.AutoDecodeRFC1522 == b.AutoDecodeRFC1522 &&
           a.AnalyzeOnOpen == b.AnalyzeOnOpen && a.AnalyzeOnSend == b.AnalyzeOnSend &&
           a.KOI8Default == b.KOI8Default && a.EnableHeaderCorrector == b.EnableHeaderCorrector;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace memreg = vorn::platform::memreg;
    // The registry outlives a call; values left from the previous input would make a failure
    // impossible to repeat from its own input.
    memreg::Reset();
    TReader reader(data, size);
    while (reader.More()) {
        const std::uint8_t selector = reader.Byte();
        std::string section;
        std::string name;
        // The low six bits pick the name and the top two the type, independently, so types can
        // mismatch: 0x41 stores a text under "Statusbar".
        const std::size_t pick = selector & 63;
        if (pick < std::size(kNames)) {
            section = kNames[pick].Section;
            name = kNames[pick].Name;
        } else {
            section = "Custom headers";
            // Selector 22 followed by byte 9 gives "Header1". With only eight indexes, headers and
            // values can pair up, and gaps can remain.
            name = std::string(pick % 2 ? "Value" : "Header") + std::to_string(reader.Byte() % 8);
        }
        TRegValue value;
        switch (selector >> 6) {
        case 0:
            value = vorn::platform::RegDword(reader.Number());
            break;
        case 1:
            value = vorn::platform::RegSz(reader.Text());
            break;
        case 2:
            value = vorn::platform::RegExpandSz(reader.Text());
            break;
        default:
            value = TRegValue{vorn::platform::TRegDataType::Unknown, reader.Text(), 0};
            break;
        }
        memreg::SetValue(vorn::platform::TRegRoot::CurrentUser, std::string(kKey) + "\\" + section,
                         name, value);
    }

    vorn::TSystemSettings loaded("Oru", "Vorn Plug-in", "2.0");
    // "Count" may hold any 32-bit number, so the cap must not depend on it.
    VORN_FUZZ_CHECK(loaded.CustomHeaders->Count() >= 0 && loaded.CustomHeaders->Count() <= 1000);
    if (loaded.NoCustomHeaders)
        VORN_FUZZ_CHECK(loaded.CustomHeaders->Count() == 0);
    // Text() keeps every byte but zero, so a stored text may hold CR or LF, and either one would
    // split a finished header line.
    const vorn::TLines lines =
        vorn::InfoHeaderLines(vorn::CorrectorSettings(loaded), loaded.CustomHeaders->Count() > 0);
    for (const std::string& line : lines)
        VORN_FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);

    // There is no Reset before this, so an old value that Save neither overwrites nor removes can
    // still show in the second load.
    loaded.Save();
    vorn::TSystemSettings again("Oru", "Vorn Plug-in", "2.0");
    VORN_FUZZ_CHECK(SameSettings(loaded, again));
    return 0;
}
