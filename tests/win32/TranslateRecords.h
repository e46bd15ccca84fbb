// The records of one ems_translate_file call as the host makes them, for the tests and the
// window's benchmark alike (this header needs no test framework).
#pragma once

#include "plugin/ems_win.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vorn::test {

// The records of one ems_translate_file call from input to output, the host's own strings.
struct TTranslateRecords {
    TTranslateRecords(std::int32_t id, const std::filesystem::path& input,
                      const std::filesystem::path& output, const char* property = nullptr,
                      const std::string& mimeType = "text/plain")
        : InPath(input.string()), OutPath(output.string()), Property(property ? property : ""),
          Mime(mimeType) {
        Translator.Id = id;
        Translator.Properties = property ? Property.data() : nullptr;
        In.Request = 4;
        In.MimeType = &Mime.Rec;
        In.FileName = InPath.data();
        Out.FileName = OutPath.data();
    }
    TTranslateRecords(const TTranslateRecords&) = delete;
    TTranslateRecords& operator=(const TTranslateRecords&) = delete;

    TEmsResult Call(TTranslateFileProc translate) {
        return translate(0, &Translator, &In, 0, &Out, 0);
    }

    std::string InPath, OutPath, Property;
    TMimeText Mime;
    TTranslatorRec Translator{};
    TMessageFileRec In{};
    TMessageFileRec Out{};
};

} // namespace vorn::test
