// Runs one of the whole-file translators on a file, as the plug-in does, for timing by a script:
//   translate_file 2|3|4 INPUT OUTPUT
#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"
#include "plugin/ModuleStartup.h"
#include "plugin/Translator.h"
#include "settings/PluginDef.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: translate_file 2|3|4 INPUT OUTPUT\n");
        return 2;
    }
    try {
        vorn::BuildTables();
        const std::string id = argv[1];
        if (id == "3") {
            vorn::TranslateKOI2Win(argv[2], argv[3]);
        } else if (id == "4") {
            vorn::TranslateWin2KOI(argv[2], argv[3]);
        } else if (id == "2") {
            // The settings of a fresh installation (the portable registry starts empty).
            auto settings = std::make_unique<vorn::TSystemSettings>("Oru", "Vorn Plug-in", "2.0");
            vorn::SystemSettings = settings.get();
            vorn::CorrectHeaders(argv[2], argv[3], nullptr);
            vorn::SystemSettings = nullptr;
        } else {
            std::fprintf(stderr, "translator %s: 2, 3 or 4\n", argv[1]);
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "translate_file: %s\n", e.what());
        return 1;
    }
    return 0;
}
