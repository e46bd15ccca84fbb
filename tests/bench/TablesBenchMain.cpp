// The main of the benchmarks that need the code tables built before they run, as the plug-in's
// start-up builds them.
#include <benchmark/benchmark.h>

#include "plugin/ModuleStartup.h"

int main(int argc, char** argv) {
    vorn::BuildTables();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
