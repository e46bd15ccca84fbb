// The process-wide tables exist only after the modules' start-up steps, as in the plug-in: every
// test binary that needs them builds them all once, in start-up order.
#include <gtest/gtest.h>

#include "plugin/ModuleStartup.h"

namespace {

class TTablesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { vorn::BuildTables(); }
};

[[maybe_unused]] ::testing::Environment* const gTables =
    ::testing::AddGlobalTestEnvironment(new TTablesEnvironment);

} // namespace
