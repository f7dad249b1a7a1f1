// The flux of effective radiation, evaluated with the arithmetic that defines its exact result:
// every formula in the x87 extended format (64-bit significand, round to nearest, ties to even),
// every quantity rounded to double when it is stored, and later formulas reading the stored double.
// Doing the arithmetic in plain double (or in the quadruple precision some platforms call long
// double) instead changes the last bits of F0, so the order of operations and the points where
// values are rounded to double are part of the result, not a detail.
//
// The formulas are written once, over the extended type: the x87 unit's long double where the
// hardware has it, the software SoftExtended everywhere (both give the same bits).
#include "model/effective_radiation.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "model/arithmetic.h"
#include "model/effective_radiation_block.h"
#include "model/effective_radiation_formulas.h"
#include "model/extended_constants.h"
#include "model/soft_extended.h"

namespace effrad {

namespace {

// Cloud coefficient of each 5-degree latitude band, from the equator up; the last band runs from
// 75 to 90 degrees. Unlike the extended constants these are doubles (the doubles nearest to the
// decimals): COB is a stored quantity, and it is read from the table unchanged.
constexpr std::array<double, 16> CLOUD_TABLE = {0.50, 0.52, 0.55, 0.57, 0.59, 0.61, 0.63, 0.65,
                                                0.68, 0.70, 0.72, 0.74, 0.76, 0.78, 0.80, 0.82};

// First band whose upper end (4, 9, ..., 74) is not below GS; everything above takes the last
// band. Written as the search rather than GS / 5 so that the band ends stay exactly those of the
// table, including the wide last band.
constexpr double search_band(int GS) {
    int upper_end = 4;
    for (std::size_t band = 0; band + 1 < CLOUD_TABLE.size(); ++band) {
        if (GS <= upper_end) return CLOUD_TABLE[band];
        upper_end += 5;
    }
    return CLOUD_TABLE.back();
}

// The search done once, at compile time, for every admissible latitude: over an array of random
// latitudes the search's branches mispredict, a lookup does not.
constexpr auto kCoefficientOfLatitude = [] {
    std::array<double, 91> table{};
    for (int GS = 0; GS <= 90; ++GS)
        table[static_cast<std::size_t>(GS)] = search_band(GS);
    return table;
}();

}  // namespace

double cloud_coefficient(std::int16_t GS) {
    if (GS >= 0 && GS <= 90) return kCoefficientOfLatitude[static_cast<std::size_t>(GS)];
    return search_band(GS);
}

// The bound, from a first-order analysis of both computations with u = 2^-53 (a double's
// rounding) and 2^-64 (an extended one's, which rounds each formula before it is stored as a
// double), doubled to cover the second-order terms and the distance of the doubles used in the
// bound from the exact values they stand for. Each stored quantity of this computation differs
// from the extended one's by at most:
// - F1 = ((T + K)^2)^2 S: T + K within 2.3u of its value in relative terms (K rounded to a double
//   within u K, and K < 1.23 (T + K) in the range), the fourth power within 4 × 2.3u + 3u, the
//   product with S (rounded too) 2u more, the extended F1's own store u: 16u F1;
// - KT = (X0 - X) S: 12.2u of each power's term and u of their difference, 2u for S and its
//   product, the extended store u: 13u (F1 + F1 of T0) + 5u |KT|;
// - KV = B - TD L: u B, 2u |TD L|, and the difference's and the store's u |KV| each;
// - KOB = 1 - N^2 COB: 2u N^2 COB and the two rounded differences;
// and F0 = ((KV F1) KOB + KT) D, from quantities that differ so, by the sum of each one's
// difference times the others' product, with 3u of |KV F1 KOB| and 2u of the sum for its own
// roundings, times D, and 3u |F0| for the two stores of F0.
FluxEstimate estimate_flux(const Entries& e) {
    constexpr double kNoBound = std::numeric_limits<double>::infinity();
    // The analysis holds within the entries' ranges; a D above zero but far below any real
    // emissivity could make F0 a subnormal, whose rounding is not relative.
    const bool in_range = e.T >= -30.0 && e.T <= 50.0 && e.TD >= -30.0 && e.TD <= 50.0 &&
                          e.N >= 0.0 && e.N <= 1.0 && e.T0 >= -50.0 && e.T0 <= 200.0 &&
                          (e.D == 0.0 || e.D >= 0x1p-900) && e.D <= 1.0;
    if (!in_range) return {std::numeric_limits<double>::quiet_NaN(), kNoBound};
    constexpr double u = 0x1p-53;
    // The doubles nearest to the extended constants: the high parts of the pair arithmetic's.
    using Nearest = ExtendedConstants<PairExtended<double>>;
    constexpr double K = Nearest::KELVIN.high();
    constexpr double S = Nearest::STBO.high();
    constexpr double B = Nearest::KV_BASE.high();
    constexpr double L = Nearest::KV_SLOPE.high();
    const double x = e.T + K;
    const double x0 = e.T0 + K;
    const double x2 = x * x;
    const double x02 = x0 * x0;
    const double X = x2 * x2;
    const double X0 = x02 * x02;
    const double F1 = X * S;
    const double F1_0 = X0 * S;
    const double KT = (X0 - X) * S;
    const double TDL = e.TD * L;
    const double KV = B - TDL;
    const double NNC = (e.N * e.N) * cloud_coefficient(e.GS);
    const double KOB = 1.0 - NNC;
    const double P = (KV * F1) * KOB;
    const double Q = P + KT;
    const double F0 = Q * e.D;
    const double dF1 = 16 * u * F1;
    const double dKT = 13 * u * (F1 + F1_0) + 5 * u * std::abs(KT);
    const double dKV = u * (B + 2 * std::abs(TDL) + 3 * std::abs(KV));
    const double dKOB = u * (2 * NNC + 3 * std::abs(KOB));
    const double dQ = std::abs(F1 * KOB) * dKV + std::abs(KV * KOB) * dF1 +
                      std::abs(KV * F1) * dKOB + dKT + 3 * u * std::abs(P) + 2 * u * std::abs(Q);
    if (e.D == 0.0) {
        // F0 is a zero with the bracket's sign: exactly the extended computation's where the
        // bracket's sign is settled.
        if (std::abs(Q) > 2 * dQ) return {F0, 0.0};
        return {F0, kNoBound};
    }
    // (And a step of the subnormals, should D dQ fall among them.)
    return {F0, 2 * (e.D * dQ + 3 * u * std::abs(F0)) + 0x1p-1060};
}

Quantities compute_effective_radiation_software(const Entries& entries) {
    return compute_with<SoftExtended>(entries);
}

std::span<const block::Lanes> block::usable_kernels() {
    static const std::vector<Lanes> kernels = [] {
        std::vector<Lanes> usable = {{compute_2, EFFRAD_HAS_VECTOR_EXTENSIONS ? 2 : 1}};
#if EFFRAD_X86_KERNELS
        __builtin_cpu_init();
        const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        if (avx2) usable.push_back({compute_4, 4});
        if (avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")) {
            usable.push_back({compute_8, 8});
        }
#endif
        return usable;
    }();
    return kernels;
}

int software_lane_width() {
    return block::usable_kernels().back().width;
}

void compute_effective_radiation_software(std::span<const Entries> entries,
                                          std::span<Quantities> out) {
    // The pair arithmetic needs every double operation rounded to double; where the compiler
    // evaluates them wider (the x87 unit of 32-bit x86 without SSE2), one entry at a time.
    if constexpr (FLT_EVAL_METHOD != 0) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            out[i] = compute_with<SoftExtended>(entries[i]);
        return;
    }
    block::compute_entries(entries, out, block::usable_kernels().back().compute);
}

void block::compute_entries(std::span<const Entries> entries, std::span<Quantities> out,
                            Kernel kernel) {
    block::Columns in;
    block::QuantityColumns q;
    for (std::size_t start = 0; start < entries.size(); start += block::kSize) {
        const std::size_t count = std::min(block::kSize, entries.size() - start);
        for (std::size_t i = 0; i < count; ++i) {
            const Entries& e = entries[start + i];
            in.T[i] = e.T;
            in.TD[i] = e.TD;
            in.N[i] = e.N;
            in.COB[i] = cloud_coefficient(e.GS);
            in.T0[i] = e.T0;
            in.D[i] = e.D;
        }
        // The lanes past a short block's end compute zeros (the kernels take 16 entries at a time).
        const std::size_t padded = std::min(block::kSize, (count + 15) / 16 * 16);
        for (std::size_t i = count; i < padded; ++i)
            in.T[i] = in.TD[i] = in.N[i] = in.COB[i] = in.T0[i] = in.D[i] = 0.0;
        kernel(in, q, padded);
        for (std::size_t i = 0; i < count; ++i) {
            const bool undecided = std::isnan(q.F1[i]) || std::isnan(q.KT[i]) ||
                                   std::isnan(q.KV[i]) || std::isnan(q.KOB[i]) ||
                                   std::isnan(q.F0[i]);
            out[start + i] =
                undecided ? compute_with<SoftExtended>(entries[start + i])
                          : Quantities{q.F1[i], q.KT[i], q.KV[i], in.COB[i], q.KOB[i], q.F0[i]};
        }
    }
}

#if EFFRAD_HAS_X87
Quantities compute_effective_radiation_x87(const Entries& entries) {
    return compute_with<long double>(entries);
}
#endif

Quantities compute_effective_radiation(const Entries& entries) {
#if EFFRAD_HAS_X87 && !defined(EFFRAD_SOFT_FLOAT)
    return compute_effective_radiation_x87(entries);
#else
    return compute_effective_radiation_software(entries);
#endif
}

void compute_effective_radiation(std::span<const Entries> entries, std::span<Quantities> out) {
#if EFFRAD_HAS_X87 && !defined(EFFRAD_SOFT_FLOAT)
    // The unit is faster than the widest lanes (see BENCHMARKS.md).
    for (std::size_t i = 0; i < entries.size(); ++i)
        out[i] = compute_with<long double>(entries[i]);
#else
    compute_effective_radiation_software(entries, out);
#endif
}

}  // namespace effrad
