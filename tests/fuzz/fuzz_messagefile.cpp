// Message files through real files: ReadMessageFile and WriteMessageFile, the streamed conversion
// of translators 3 and 4 and the line reader, against the list of lines. The first byte picks the
// block size and the line reader's hold, so that line ends meet every block boundary.
#include "codec/Encodings.h"
#include "mime/MessageFile.h"
#include "mime/MessageStream.h"
#include "plugin/ModuleStartup.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/support/MemoryStreams.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Plain storage, so that the folder can still be removed when the program's objects are gone.
char FolderName[] = "/tmp/vorn-fuzz-messagefile-XXXXXX";

const std::string& Folder() {
    static const std::string folder = [] {
        VORN_FUZZ_CHECK(mkdtemp(FolderName) != nullptr);
        std::atexit([] { std::filesystem::remove_all(FolderName); });
        vorn::BuildTables();
        return std::string(FolderName);
    }();
    return folder;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t block = 1 + data[0] % 16;
    const std::size_t cap = 1 + (data[0] >> 4);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string in = Folder() + "/in.txt";
    const std::string out = Folder() + "/out.txt";
    { std::ofstream(in, std::ios::binary) << text; }
    const vorn::TLines lines = vorn::ReadMessageFile(in);
    VORN_FUZZ_CHECK(lines == vorn::SplitLines(text));
    vorn::WriteMessageFile(out, lines);
    VORN_FUZZ_CHECK(ReadBytes(out) == vorn::JoinLines(lines));

    // Translator 3's stream, file to file, gives what the list of lines gives.
    const std::string expected = vorn::JoinLines(
        vorn::SplitLines(vorn::RecodeText(vorn::JoinLines(lines), vorn::KOI2WinTable)));
    vorn::RewriteFile(in, out, [&](vorn::TByteSource& source, vorn::TByteSink& sink) {
        vorn::RecodeStream(source, sink, vorn::KOI2WinTable, vorn::TLineEnds::CrLf, block);
    });
    VORN_FUZZ_CHECK(ReadBytes(out) == expected);
    // In place, the file becomes the same.
    vorn::RewriteFile(in, in, [&](vorn::TByteSource& source, vorn::TByteSink& sink) {
        vorn::RecodeStream(source, sink, vorn::KOI2WinTable, vorn::TLineEnds::CrLf, block);
    });
    VORN_FUZZ_CHECK(ReadBytes(in) == expected);

    // The line reader, whatever it holds of a line, gives the lines of SplitLines.
    vorn::platform::TFileSource source(out);
    vorn::TLineReader reader(source, block, cap);
    std::size_t n = 0;
    const vorn::TLines converted = vorn::SplitLines(expected);
    while (reader.Next()) {
        vorn::test::TMemorySink rest;
        const bool truncated = reader.Truncated();
        VORN_FUZZ_CHECK(reader.Line().size() <= cap);
        reader.PassRest(&rest);
        VORN_FUZZ_CHECK(truncated == !rest.Bytes.empty());
        VORN_FUZZ_CHECK(n < converted.size() && reader.Line() + rest.Bytes == converted[n]);
        VORN_FUZZ_CHECK(reader.AtEnd() == (n + 1 == converted.size()));
        ++n;
    }
    VORN_FUZZ_CHECK(n == converted.size());
    return 0;
}
