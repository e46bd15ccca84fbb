// The modules' source files in their fixed start-up order, as their revision texts name them.
#pragma once

namespace vorn::test {

inline const char* const kModuleFiles[] = {
    "Vcsstub.cpp",        "UTF8.cpp",
    "CursorUtils.cpp",    "Encodings.cpp",
    "StatAnalyzer.cpp",   "AnalyzeInfo.cpp",
    "ParseUtils.cpp",     "MimeParse.cpp",
    "rfc1522Headers.cpp", "Translit.cpp",
    "RegSupp.cpp",        "PluginDef.cpp",
    "Properties.cpp",     "HeaderEditor_win.cpp",
    "Options.cpp",        "VersionInfo.cpp",
    "About.cpp",          "ems_win.cpp",
    "WinUtils_win.cpp",   "PluginInit_win.cpp",
    "Translator.cpp",     "MainDialog.cpp",
    "Vorn.cpp",
};

} // namespace vorn::test
