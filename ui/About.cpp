#include "ui/About.h"

namespace vorn {

namespace {

// 9-point Arial; colour 1 (dark blue) for names, 2 (blue) for underlined web addresses.
constexpr char kCredits[] =
    R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}})"
    R"({\colortbl ;\red0\green0\blue128;\red0\green0\blue255;})"
    R"(\f0\fs18 )"
    R"(The charset analysis weighs letter pairs with a table counted\line )"
    R"(from the Russian texts of the {\b\cf1 fortunes-ru} package of {\b\cf1 Debian}.\par\par )"
    R"(Built with {\b\cf1 mingw-w64}, the GNU compilers for Windows,\line )"
    R"(and {\b\cf1 CMake}:\par )"
    R"({\cf2\ul https://www.mingw-w64.org/}\par )"
    R"({\cf2\ul https://cmake.org/}\par\par )"
    R"(Tested with {\b\cf1 GoogleTest}, and under {\b\cf1 Wine} on the virtual\line )"
    R"(display {\b\cf1 Xvfb} of the X.Org project:\par )"
    R"({\cf2\ul https://github.com/google/googletest}\par )"
    R"({\cf2\ul https://www.winehq.org/}\par )"
    R"({\cf2\ul https://www.x.org/}\par\par )"
    R"(Its parsers are fuzzed with {\b\cf1 libFuzzer} of the LLVM project:\par )"
    R"({\cf2\ul https://llvm.org/docs/LibFuzzer.html}\par })";

} // namespace

std::string_view CreditsDocument() {
    return kCredits;
}

bool IsVcsInfoGesture(bool shift, bool ctrl, bool alt, bool doubleClick) {
    return shift && ctrl && alt && doubleClick;
}

std::string VcsInfoText(const std::vector<std::string>& ids) {
    std::string text;
    for (const std::string& id : ids)
        text += id + "\r\n";
    return text;
}

} // namespace vorn
