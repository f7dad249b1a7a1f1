// Google Benchmark measurements of the computation in each arithmetic: the x87 unit and the
// software extended type, one computation at a time and over an array of entries.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/arithmetic.h"
#include "model/effective_radiation.h"
#include "model/effective_radiation_block.h"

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

// The software computation of the same array at once, over vector lanes: as the program does it
// (the widest lanes the processor has, named in the label), and with each kernel.
template <class Compute>
void compute_array(benchmark::State& state, Compute compute) {
    const std::vector<Entries> entries = varied_entries(4096);
    std::vector<Quantities> out(entries.size());
    for (auto _ : state) {
        compute(entries, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries.size()));
}

template <block::Kernel kernel>
void BM_ComputeArrayKernel(benchmark::State& state) {
    // A kernel for instructions this processor lacks (AVX-512 on most) would stop the run.
    const std::span<const block::Lanes> usable = block::usable_kernels();
    if (std::none_of(usable.begin(), usable.end(),
                     [](const block::Lanes& lanes) { return lanes.compute == kernel; })) {
        state.SkipWithError("this processor lacks the kernel's instructions");
        return;
    }
    compute_array(state, [](std::span<const Entries> in, std::span<Quantities> out) {
        block::compute_entries(in, out, kernel);
    });
}

void BM_ComputeArraySoftwareLanes(benchmark::State& state) {
    compute_array(state, [](std::span<const Entries> in, std::span<Quantities> out) {
        compute_effective_radiation_software(in, out);
    });
    state.SetLabel(std::to_string(software_lane_width()) + " lanes");
}

BENCHMARK(BM_Compute<compute_effective_radiation_software>)->Name("BM_ComputeSoftware");
BENCHMARK(BM_ComputeArray<compute_effective_radiation_software>)->Name("BM_ComputeArraySoftware");
BENCHMARK(BM_ComputeArraySoftwareLanes);
BENCHMARK(BM_ComputeArrayKernel<block::compute_2>)->Name("BM_ComputeArrayKernel2");
#if EFFRAD_X86_KERNELS
BENCHMARK(BM_ComputeArrayKernel<block::compute_4>)->Name("BM_ComputeArrayKernel4");
BENCHMARK(BM_ComputeArrayKernel<block::compute_8>)->Name("BM_ComputeArrayKernel8");
#endif
#if EFFRAD_HAS_X87
BENCHMARK(BM_Compute<compute_effective_radiation_x87>)->Name("BM_ComputeX87");
BENCHMARK(BM_ComputeArray<compute_effective_radiation_x87>)->Name("BM_ComputeArrayX87");
#endif

}  // namespace
}  // namespace effrad
