#include "plugin/ModuleStartup.h"

#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"
#include "codec/Translit.h"
#include "plugin/Vcsstub.h"
#include "settings/VersionInfo.h"

#include <iterator>

namespace vorn {

namespace {

// Start-up order; the revision texts are generated in the same order (plugin/CMakeLists.txt).
enum TModule {
    kVcsstub,
    kUTF8,
    kCursorUtils,
    kEncodings,
    kStatAnalyzer,
    kAnalyzeInfo,
    kParseUtils,
    kMimeParse,
    krfc1522Headers,
    kTranslit,
    kRegSupp,
    kPluginDef,
    kProperties,
    kHeaderEditor,
    kOptions,
    kVersionInfo,
    kAbout,
    kems_win,
    kWinUtils,
    kPluginInit,
    kTranslator,
    kMainDialog,
    kMainModule,
    kModuleCount
};

constexpr const char* kRevisionTexts[] = {
#include "VcsRevisions.inc"
};
static_assert(std::size(kRevisionTexts) == kModuleCount,
              "one revision text per module, in start-up order");

void Register(TModule module) {
    RegisterVcsId(kRevisionTexts[module]);
}

} // namespace

void StartModules() {
    Register(kVcsstub);
    Register(kUTF8);
    Register(kCursorUtils);
    Register(kEncodings);
    BuildCodeTables();
    Register(kStatAnalyzer);
    BuildReadingTables(); // reads the code tables, so it comes after Encodings
    Register(kAnalyzeInfo);
    Register(kParseUtils);
    Register(kMimeParse);
    Register(krfc1522Headers);
    Register(kTranslit);
    BuildTranslitTable();
    Register(kRegSupp);
    Register(kPluginDef);
    Register(kProperties);
    Register(kHeaderEditor);
    Register(kOptions);
    Register(kVersionInfo);
    Register(kAbout);
    Register(kems_win);
    Register(kWinUtils);
    Register(kPluginInit);
    Register(kTranslator);
    Register(kMainDialog);
    Register(kMainModule);
}

void StopModules() {
    // Only VersionInfo keeps state beyond its tables; the tables are plain data.
    ClearVersionText();
    FreeVcsIds();
}

} // namespace vorn
