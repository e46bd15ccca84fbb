#include "plugin/ModuleStartup.h"

#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"
#include "codec/Translit.h"
#include "plugin/Vcsstub.h"
#include "settings/VersionInfo.h"

#include <iterator>

namespace vorn {

namespace {

struct TModule {
    TTables Tables; // built by its start-up step
};

constexpr TModule kModules[] = {
#define VORN_MODULE(name, file, tables) {TTables::tables},
#include "plugin/ModuleList.inc"
#undef VORN_MODULE
};

constexpr const char* kRevisionTexts[] = {
#include "VcsRevisions.inc"
};
static_assert(std::size(kRevisionTexts) == std::size(kModules),
              "one revision text per module, in start-up order");

// Tables made from others need those first.
constexpr TTables WithSources(TTables tables) {
    return Includes(tables, TTables::Reading) ? tables | TTables::Code : tables;
}

void BuildModuleTables(TTables tables) {
    switch (tables) {
    case TTables::Code:
        BuildCodeTables();
        break;
    case TTables::Reading:
        BuildReadingTables(); // reads the code tables, so Encodings comes before
        break;
    case TTables::Translit:
        BuildTranslitTable();
        break;
    default:
        break;
    }
}

} // namespace

void StartModules() {
    for (std::size_t i = 0; i < std::size(kModules); ++i) {
        RegisterVcsId(kRevisionTexts[i]);
        BuildModuleTables(kModules[i].Tables);
    }
}

void StopModules() {
    // Only VersionInfo keeps state beyond its tables; the tables are plain data.
    ClearVersionText();
    FreeVcsIds();
}

void BuildTables(TTables tables) {
    tables = WithSources(tables);
    for (const TModule& module : kModules)
        if (module.Tables != TTables::None && Includes(tables, module.Tables))
            BuildModuleTables(module.Tables);
}

} // namespace vorn
