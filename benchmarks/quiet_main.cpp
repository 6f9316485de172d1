// The main of the benchmarks that run the application: its log goes to the test capture,
// so that the figures are not interleaved with log lines.
#include "support/log_capture.hpp"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    pelmora::testing::install_log_capture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
