// The computation of many entries at once in the pair arithmetic, a block of columns at a time:
// the kernels (one a vector width, each compiled for the instructions it needs) and what they
// share. effective_radiation.cpp picks the widest kernel the processor runs, lays the entries out
// as columns for it, and computes again with SoftExtended every entry the pair arithmetic gave up.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>

#include "model/effective_radiation_formulas.h"
#include "model/extended_constants.h"
#include "model/pair_extended.h"

namespace effrad::block {

// Entries a block holds: a multiple of every kernel's width.
inline constexpr std::size_t kSize = 256;

struct Columns {
    double T[kSize];
    double TD[kSize];
    double N[kSize];
    double COB[kSize];
    double T0[kSize];
    double D[kSize];
};

struct QuantityColumns {
    double F1[kSize];
    double KT[kSize];
    double KV[kSize];
    double KOB[kSize];
    double F0[kSize];
};

// Computes the first `count` entries of `in` (count a multiple of 16); NaN in the quantities where
// the pair arithmetic gave up.
using Kernel = void (*)(const Columns& in, QuantityColumns& out, std::size_t count);

// A kernel and its number of lanes.
struct Lanes {
    Kernel compute;
    int width;
};

// The kernels this processor runs, the widest last.
std::span<const Lanes> usable_kernels();

// The entries through a kernel, a block at a time, and those it gives up through SoftExtended.
void compute_entries(std::span<const Entries> entries, std::span<Quantities> out, Kernel kernel);

// Two lanes: SSE2 on x86-64 (without FMA), NEON on ARM64, scalar code elsewhere.
void compute_2(const Columns& in, QuantityColumns& out, std::size_t count);
#if EFFRAD_X86_KERNELS
// Four lanes with AVX2 and FMA; eight with AVX-512.
void compute_4(const Columns& in, QuantityColumns& out, std::size_t count);
void compute_8(const Columns& in, QuantityColumns& out, std::size_t count);
#endif

template <class L>
EFFRAD_SOFT_EXTENDED_INLINE L load(const double* p) {
    L v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class L>
EFFRAD_SOFT_EXTENDED_INLINE void store(double* p, L v) {
    std::memcpy(p, &v, sizeof v);
}

// The body of every kernel, over lanes of type L, two groups of lanes at a time: their chains of
// dependent operations are independent, and interleaved they keep the processor busy. GCC
// interleaves them only when it schedules instructions before register allocation, which each
// kernel's source asks for (about a third faster).
template <class L>
EFFRAD_SOFT_EXTENDED_INLINE StoredQuantities<L> compute_lanes(const Columns& in, std::size_t i) {
    return compute_stored<PairExtended<L>, L>(load<L>(in.T + i), load<L>(in.TD + i),
                                              load<L>(in.N + i), load<L>(in.COB + i),
                                              load<L>(in.T0 + i), load<L>(in.D + i));
}
template <class L>
EFFRAD_SOFT_EXTENDED_INLINE void store_lanes(QuantityColumns& out, std::size_t i,
                                             const StoredQuantities<L>& q) {
    store(out.F1 + i, q.F1);
    store(out.KT + i, q.KT);
    store(out.KV + i, q.KV);
    store(out.KOB + i, q.KOB);
    store(out.F0 + i, q.F0);
}
template <class L>
EFFRAD_SOFT_EXTENDED_INLINE void compute(const Columns& in, QuantityColumns& out,
                                         std::size_t count) {
    constexpr std::size_t width = lanes::Lane<L>::width;
    for (std::size_t i = 0; i < count; i += 2 * width) {
        const StoredQuantities<L> first = compute_lanes<L>(in, i);
        const StoredQuantities<L> second = compute_lanes<L>(in, i + width);
        store_lanes(out, i, first);
        store_lanes(out, i + width, second);
    }
}

}  // namespace effrad::block
