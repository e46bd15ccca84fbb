// The process-wide tables exist only after the modules' start-up steps, in the plug-in's order.
#include <gtest/gtest.h>

#include "analysis/StatAnalyzer.h"
#include "codec/Encodings.h"

namespace {

class TAnalysisTables : public ::testing::Environment {
public:
    void SetUp() override {
        vorn::BuildCodeTables();
        vorn::BuildReadingTables();
    }
};

[[maybe_unused]] ::testing::Environment* const gAnalysisTables =
    ::testing::AddGlobalTestEnvironment(new TAnalysisTables);

} // namespace
