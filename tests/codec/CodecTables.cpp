// The process-wide tables exist only after the modules' start-up steps, as in the plug-in.
#include <gtest/gtest.h>

#include "codec/Encodings.h"
#include "codec/Translit.h"

namespace {

class TCodecTables : public ::testing::Environment {
public:
    void SetUp() override {
        vorn::BuildCodeTables();
        vorn::BuildTranslitTable();
    }
};

[[maybe_unused]] ::testing::Environment* const gCodecTables =
    ::testing::AddGlobalTestEnvironment(new TCodecTables);

} // namespace
