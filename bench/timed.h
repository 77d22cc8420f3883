#pragma once
// How every benchmark here is run: timed by the benchmark itself (subject and
// baseline measured in the same iteration), in milliseconds, a fixed number of
// iterations a repetition, with the smallest and largest repetition reported
// beside the mean and median.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace benchrun {

inline benchmark::internal::Benchmark *Timed(benchmark::internal::Benchmark *b, int iterations)
{
    return b->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations)
        ->ComputeStatistics("min", [](const std::vector<double> &v) {
            return *std::min_element(v.begin(), v.end());
        })
        ->ComputeStatistics("max", [](const std::vector<double> &v) {
            return *std::max_element(v.begin(), v.end());
        });
}

} // namespace benchrun
