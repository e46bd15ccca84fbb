// The process-wide tables exist only after the modules' start-up steps, in the plug-in's order.
#include <gtest/gtest.h>

#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"
#include "codec/Translit.h"

namespace {

class TUiTables : public ::testing::Environment {
public:
    void SetUp() override {
        vorn::BuildCodeTables();
        vorn::BuildReadingTables();
        vorn::BuildTranslitTable();
    }
};

[[maybe_unused]] ::testing::Environment* const gUiTables =
    ::testing::AddGlobalTestEnvironment(new TUiTables);

} // namespace
