// The MIME walk on arbitrary bytes: every byte is handed on exactly once and in order, each part's
// ranges hold what its handler calls were given, parts end in the reverse order of their begins,
// and the tree is the same whatever pieces the message comes in (the first byte picks the piece
// size of the second walk).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mime/MimeWalk.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using namespace vorn;

class TRecorder : public TMimeWalkHandler {
public:
    explicit TRecorder(std::string_view message) : FMessage(message) {}

    void PartBegin(const TMimePart& part, std::string_view headers) override {
        VORN_FUZZ_CHECK(part.Begin == FAll.size());
        VORN_FUZZ_CHECK(part.BodyBegin == part.Begin + headers.size());
        VORN_FUZZ_CHECK(part.Depth == static_cast<int>(FOpen.size()));
        FAll += headers;
        FOpen.push_back(part.Begin);
        FTree += "(" + part.Place + " " + part.Type + " " + part.Charset + " " + part.EncodingName;
    }
    void PartBody(const TMimePart& part, std::string_view bytes) override {
        VORN_FUZZ_CHECK(!FOpen.empty() && FOpen.back() == part.Begin);
        VORN_FUZZ_CHECK(!part.Multipart && !part.Message);
        FAll += bytes;
    }
    void PartEnd(const TMimePart& part) override {
        VORN_FUZZ_CHECK(!FOpen.empty() && FOpen.back() == part.Begin);
        FOpen.pop_back();
        VORN_FUZZ_CHECK(part.BodyBegin <= part.BodyEnd && part.BodyEnd <= FAll.size());
        for (const TMimeDefect defect : part.Defects)
            FTree += " !" + std::to_string(static_cast<int>(defect));
        FTree += ")";
    }
    void Structure(std::string_view bytes) override { FAll += bytes; }

    std::string FTree;
    std::string FAll;
    std::vector<std::uint64_t> FOpen;

private:
    std::string_view FMessage;
};

std::string Walk(std::string_view message, std::size_t piece) {
    TRecorder recorder(message);
    TMimeWalk walk(recorder);
    for (std::size_t at = 0; at < message.size(); at += piece)
        walk.Feed(message.substr(at, piece));
    walk.Finish();
    VORN_FUZZ_CHECK(recorder.FAll == message);
    VORN_FUZZ_CHECK(recorder.FOpen.empty());
    return recorder.FTree;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::size_t piece = data[0] % 16 + 1;
    const std::string_view message(reinterpret_cast<const char*>(data + 1), size - 1);
    VORN_FUZZ_CHECK(Walk(message, message.size() + 1) == Walk(message, piece));
    return 0;
}
