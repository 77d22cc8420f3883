#pragma once
// How every benchmark here is run: timed by the benchmark itself (subject and
// baseline measured in the same iteration), in milliseconds, a fixed number of
// iterations a repetition, with the smallest and largest repetition reported
// beside the mean and median.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace benchrun {

inline benchmark::internal::Benchmark *Timed(benchmark::internal::Benchmark *b, int iterations)
{
    return b->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations)
        ->ComputeStatistics("min",
                            [](const std::vector<double> &v) {
                                return *std::min_element(v.begin(), v.end());
                            })
        ->ComputeStatistics("max", [](const std::vector<double> &v) {
            return *std::max_element(v.begin(), v.end());
        });
}

// Runs a and b (each giving its seconds) in every iteration, the first of
// them alternating; the iteration time is a's. Gives the mean seconds of a
// and of b.
inline std::pair<double, double> Alternate(benchmark::State &state,
                                           const std::function<double()> &a,
                                           const std::function<double()> &b)
{
    double aSeconds = 0;
    double bSeconds = 0;
    bool aFirst = true;
    for (auto _ : state) {
        double sa = 0;
        if (aFirst) {
            sa = a();
            bSeconds += b();
        } else {
            bSeconds += b();
            sa = a();
        }
        aFirst = !aFirst;
        aSeconds += sa;
        state.SetIterationTime(sa);
    }
    const double n = double(state.iterations());
    return {aSeconds / n, bSeconds / n};
}

} // namespace benchrun
