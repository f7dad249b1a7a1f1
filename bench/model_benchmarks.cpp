// Google Benchmark measurements of the computation in each arithmetic: the x87 unit and the
// software extended type, one computation at a time and over an array of entries.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/arithmetic.h"
#include "model/effective_radiation.h"

namespace effrad {
namespace {

// Each arithmetic on its own, one computation at a time (the entries of the worked example), and
// over an array of 4096 varied admissible entries (F0 only kept, as a table or NumPy does).
template <Quantities (*compute)(const Entries&)>
void BM_Compute(benchmark::State& state) {
    Entries entries{20.0, 10.0, 0.5, 45, 25.0, 0.95};
    for (auto _ : state) {
        benchmark::DoNotOptimize(entries);
        benchmark::DoNotOptimize(compute(entries));
    }
}

std::vector<Entries> varied_entries(std::size_t n) {
    std::vector<Entries> entries(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto k = static_cast<double>(i);
        entries[i] = {-30.0 + static_cast<double>(i % 801) * 0.1,
                      -30.0 + static_cast<double>((i * 7) % 801) * 0.1,
                      static_cast<double>(i % 101) * 0.01,
                      static_cast<std::int16_t>(i % 91),
                      -50.0 + static_cast<double>((i * 13) % 2501) * 0.1,
                      0.5 + k / static_cast<double>(2 * n)};
    }
    return entries;
}

template <Quantities (*compute)(const Entries&)>
void BM_ComputeArray(benchmark::State& state) {
    const std::vector<Entries> entries = varied_entries(4096);
    std::vector<double> F0(entries.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            F0[i] = compute(entries[i]).F0;
        benchmark::DoNotOptimize(F0.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries.size()));
}

BENCHMARK(BM_Compute<compute_effective_radiation_software>)->Name("BM_ComputeSoftware");
BENCHMARK(BM_ComputeArray<compute_effective_radiation_software>)->Name("BM_ComputeArraySoftware");
#if EFFRAD_HAS_X87
BENCHMARK(BM_Compute<compute_effective_radiation_x87>)->Name("BM_ComputeX87");
BENCHMARK(BM_ComputeArray<compute_effective_radiation_x87>)->Name("BM_ComputeArrayX87");
#endif

}  // namespace
}  // namespace effrad
