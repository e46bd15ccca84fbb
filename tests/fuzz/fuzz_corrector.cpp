// The header corrector on arbitrary messages with every property text and setting. The first two
// bytes pick the property text, the three settings, the custom headers (some of them damaged) and
// the block size; the rest is the message. The streamed corrector must give the bytes of the list
// version; the output must be the input's lines with only the corrector's own lines added, at the
// end of the header block, and lines changed only by one charset name in place of "iso-8859-1"
// in a Content-Type line; without custom headers, a second run leaves the output as it is (but
// for a line that held "iso-8859-1" twice).
#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"
#include "mime/MimeParse.h"
#include "plugin/ModuleStartup.h"
#include "plugin/Translator.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/support/MemoryStreams.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

const char* const kProperties[] = {nullptr, "", "K", "W", "X", "k"};

const vorn::TCustomHeaderDef kCustomHeaders[] = {
    {"X-A", "1"},      {"", "empty name"}, {"X B", "blank"}, {"X-C", "a\r\n\r\nb"},
    {"Bad:Name", "v"}, {"X-D", ""},        {"X-E\r\n", "v"}, {"X-\xC8", "\xE0\r"},
};

bool IsWellFormedAddedLine(const std::string& line) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos || colon == 0)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b <= 32 || b == 127 || b == ':')
            return false;
    }
    return line.find_first_of("\r\n") == std::string::npos;
}

std::string Corrected(std::string_view message, const char* property,
                      const vorn::TCorrectorSettings& settings) {
    vorn::TLines lines = vorn::SplitLines(message);
    vorn::CorrectHeaderLines(lines, property, settings);
    return vorn::JoinLines(lines);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool tables = [] {
        vorn::BuildTables();
        return true;
    }();
    static_cast<void>(tables);
    if (size < 2)
        return 0;
    const char* property = kProperties[(data[0] & 7) % 6];
    vorn::TCorrectorSettings settings;
    settings.AnalyzeOnSend = (data[0] & 8) != 0;
    settings.KOI8Default = (data[0] & 16) != 0;
    settings.CustomHeadersDisabled = (data[0] & 32) != 0;
    for (int i = 0; i < 8; ++i)
        if (data[1] & (1 << i))
            settings.CustomHeaders.push_back(kCustomHeaders[i]);
    const std::size_t block = 1 + (data[0] >> 6) * 5;
    const std::string_view message(reinterpret_cast<const char*>(data) + 2, size - 2);

    const std::string expected = Corrected(message, property, settings);
    vorn::test::TMemorySource source(std::string(message), block);
    vorn::test::TMemorySink sink;
    vorn::CorrectHeadersStream(source, sink, property, settings, block);
    VORN_FUZZ_CHECK(sink.Bytes == expected);

    const vorn::TLines in = vorn::SplitLines(message);
    const vorn::TLines out = vorn::SplitLines(expected);
    VORN_FUZZ_CHECK(out.size() >= in.size());
    const std::size_t added = out.size() - in.size();
    const std::size_t at = vorn::HeaderBlockEnd(in);
    const vorn::TLines withInfo = vorn::InfoHeaderLines(settings, true);
    const vorn::TLines withoutInfo = vorn::InfoHeaderLines(settings, false);
    const vorn::TLines& own = added == withInfo.size() ? withInfo : withoutInfo;
    VORN_FUZZ_CHECK(added == own.size());
    for (std::size_t i = 0; i < added; ++i)
        VORN_FUZZ_CHECK(out[at + i] == own[i]);
    for (std::size_t i = 1; i < own.size(); ++i)
        VORN_FUZZ_CHECK(IsWellFormedAddedLine(own[i]));

    bool changed = false;
    bool rewritable = false;
    std::string name;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::string& after = out[i < at ? i : i + added];
        if (after == in[i])
            continue;
        changed = true;
        VORN_FUZZ_CHECK(vorn::IsHeaderLine(in[i], "Content-Type"));
        VORN_FUZZ_CHECK(in[i].find("charset=") != std::string::npos);
        const std::size_t old = in[i].find("iso-8859-1");
        VORN_FUZZ_CHECK(old != std::string::npos);
        const std::string lineName = after.substr(old, after.size() - in[i].size() + 10);
        VORN_FUZZ_CHECK(lineName == "koi8-r" || lineName == "windows-1251");
        VORN_FUZZ_CHECK(name.empty() || name == lineName);
        name = lineName;
        std::string rebuilt = in[i];
        rebuilt.replace(old, 10, lineName);
        VORN_FUZZ_CHECK(rebuilt == after);
        // Only the first "iso-8859-1" of a line is replaced: a second one is the next run's.
        if (after.find("iso-8859-1") != std::string::npos)
            rewritable = true;
    }
    // A chosen charset is the one written.
    if (changed && property && std::string_view(property) == "K")
        VORN_FUZZ_CHECK(name == "koi8-r");
    if (changed && property && std::string_view(property) == "W")
        VORN_FUZZ_CHECK(name == "windows-1251");
    if (changed)
        VORN_FUZZ_CHECK(!own.empty());

    if ((settings.CustomHeadersDisabled || settings.CustomHeaders.empty()) && !rewritable)
        VORN_FUZZ_CHECK(Corrected(expected, property, settings) == expected);
    return 0;
}
