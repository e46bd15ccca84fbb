// A small DLL with a version resource of its own, so that the tests can load a module from a
// long path and see what GetVersionText reads inside it.
#include "settings/VersionInfo.h"

#include <string>

extern "C" __declspec(dllexport) const char* ProbeVersionText() {
    static std::string text;
    vorn::ClearVersionText();
    text = vorn::GetVersionText();
    return text.c_str();
}
