// The mail repair on arbitrary bytes: the plan is made and the message written by it without a
// fault, and what is written has the same tree of parts (places and types) as what came in.
// A failure to write a character is an answer, not a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mime/MimeWalk.h"
#include "plugin/ModuleStartup.h"
#include "repair/MessageRepair.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using namespace vorn;

class TTree : public TMimeWalkHandler {
public:
    void PartBegin(const TMimePart& part, std::string_view) override {
        Tree += part.Place + " " + part.Type + "\n";
    }
    void PartBody(const TMimePart&, std::string_view) override {}
    void PartEnd(const TMimePart&) override {}
    void Structure(std::string_view) override {}
    std::string Tree;
};

std::string TreeOf(std::string_view message) {
    TTree tree;
    TMimeWalk walk(tree);
    walk.Feed(message);
    walk.Finish();
    return tree.Tree;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool tables = (BuildTables(), true);
    (void)tables;
    if (size < 1)
        return 0;
    const std::optional<TCharsetId> to =
        data[0] % 4 == 0 ? std::nullopt
                         : std::optional(static_cast<TCharsetId>(data[0] % kWriterCharsetCount));
    const std::string_view message(reinterpret_cast<const char*>(data + 1), size - 1);
    TMessageJudge judge;
    judge.Feed(message);
    judge.Finish();
    const TRepairPlan plan = judge.Plan(to);
    if (plan.Answer != TRepairAnswer::Repair)
        return 0;
    std::string out;
    try {
        TMessageWriter writer(plan, [&](std::string_view bytes) { out += bytes; });
        writer.Feed(message);
        writer.Finish();
    } catch (const ERepairFailure&) {
        return 0;
    }
    VORN_FUZZ_CHECK(TreeOf(out) == TreeOf(message));
    return 0;
}
