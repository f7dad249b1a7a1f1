#include "model/effective_radiation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "support/test_data.h"

// Every expected double in this file and in tests/data/worked_examples.csv was derived
// independently of this code, by an exact model of the arithmetic: rational numbers, every
// operation rounded to a 64-bit significand (nearest, ties to even), each stored quantity rounded
// to a 53-bit significand, the constants rounded to 64 bits from their decimals and the entries
// being the doubles nearest to the decimals written here.

namespace effrad {
namespace {

// The entries, for the message of a failing case.
::testing::Message describe(const Entries& e) {
    return ::testing::Message() << "T=" << e.T << " TD=" << e.TD << " N=" << e.N << " GS=" << e.GS
                                << " T0=" << e.T0 << " D=" << e.D;
}

// ---- Worked examples, to the last bit -------------------------------------------------------

// ---- The estimate in double arithmetic --------------------------------------------------------

// Entries over their ranges: random, on the tenths real tables have, and at the corners (the
// range ends, the surface at the air's temperature, KV near zero, the widest cloud term).
std::vector<Entries> estimate_cases() {
    std::vector<Entries> cases;
    std::mt19937_64 random(20270103);
    const auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const auto tenths = [&](double lo, double hi) { return std::round(uniform(lo, hi) * 10) / 10; };
    for (int i = 0; i < 100000; ++i) {
        const auto gs =
            static_cast<std::int16_t>(std::uniform_int_distribution<int>(0, 90)(random));
        cases.push_back({uniform(-30, 50), uniform(-30, 50), uniform(0, 1), gs, uniform(-50, 200),
                         uniform(0, 1)});
        cases.push_back({tenths(-30, 50), tenths(-30, 50), tenths(0, 1), gs, tenths(-50, 200),
                         std::round(uniform(0, 1) * 100) / 100});
    }
    for (const double t : {-30.0, 0.0, 50.0})
        for (const double td : {-30.0, 46.3, 46.315789, 50.0})
            for (const double t0 : {-50.0, t, t + 1e-9, 200.0})
                for (const double n : {0.0, 1.0})
                    for (const double d : {1e-9, 0.5, 1.0})
                        cases.push_back({t, td, n, 90, t0, d});
    return cases;
}

TEST(EffectiveRadiation, EstimateInDoubleArithmeticLiesWithinItsBound) {
    double worst = 0;  // the largest distance seen, in bounds
    for (const Entries& e : estimate_cases()) {
        const FluxEstimate estimate = estimate_flux(e);
        const double exact = compute_effective_radiation(e).F0;
        if (e.D == 0) {  // a zero with the bracket's sign: the very same, or no bound
            if (estimate.bound == 0) {
                ASSERT_EQ(std::signbit(estimate.F0), std::signbit(exact)) << describe(e);
                ASSERT_EQ(estimate.F0, 0.0) << describe(e);
            } else {
                EXPECT_TRUE(std::isinf(estimate.bound)) << describe(e);
            }
            continue;
        }
        ASSERT_TRUE(std::isfinite(estimate.bound)) << describe(e);
        // The bound is its analysis doubled: the analysis alone must hold too.
        ASSERT_LE(std::abs(estimate.F0 - exact), estimate.bound / 2) << describe(e);
        worst = std::max(worst, std::abs(estimate.F0 - exact) / estimate.bound);
        // Not so loose that it would leave many rows to the exact computation.
        ASSERT_LE(estimate.bound, 1e-10) << describe(e);
    }
    EXPECT_GT(worst, 0.0);  // the two computations do differ somewhere
}

TEST(EffectiveRadiation, EstimateGivesNoBoundOutsideTheRanges) {
    const Entries in_range{10, 5, 0.5, 45, 20, 0.95};
    for (Entries e : {Entries{-30.5, 5, 0.5, 45, 20, 0.95}, Entries{10, 50.5, 0.5, 45, 20, 0.95},
                      Entries{10, 5, 1.5, 45, 20, 0.95}, Entries{10, 5, 0.5, 45, 200.5, 0.95},
                      Entries{10, 5, 0.5, 45, 20, 1e-300}, Entries{10, 5, 0.5, 45, 20, -0.5},
                      Entries{10, 5, std::nan(""), 45, 20, 0.95}}) {
        EXPECT_TRUE(std::isinf(estimate_flux(e).bound)) << describe(e);
    }
    EXPECT_TRUE(std::isfinite(estimate_flux(in_range).bound));
    // With a zero D, F0 is the bracket's signed zero, exact (a bound of zero) once the bracket's
    // sign is settled: a surface colder than the air gives -0.
    const FluxEstimate colder = estimate_flux({10, 5, 0.5, 45, -50, 0.0});
    EXPECT_EQ(colder.bound, 0.0);
    EXPECT_TRUE(std::signbit(colder.F0));
    EXPECT_TRUE(std::signbit(compute_effective_radiation({10, 5, 0.5, 45, -50, 0.0}).F0));
}

TEST(EffectiveRadiation, WorkedExamplesToTheLastBit) {
    ASSERT_FALSE(test_support::worked_examples().empty());
    for (const test_support::WorkedExample& ex : test_support::worked_examples()) {
        SCOPED_TRACE(describe(ex.entries));
        const Quantities q = compute_effective_radiation(ex.entries);
        EXPECT_EQ(q.F1, ex.quantities.F1);
        EXPECT_EQ(q.KT, ex.quantities.KT);
        EXPECT_EQ(q.KV, ex.quantities.KV);
        EXPECT_EQ(q.COB, ex.quantities.COB);
        EXPECT_EQ(q.KOB, ex.quantities.KOB);
        EXPECT_EQ(q.F0, ex.quantities.F0);
        EXPECT_EQ(std::signbit(q.F0), std::signbit(ex.quantities.F0));
    }
}

// ---- Cloud coefficient bands -----------------------------------------------------------------

TEST(EffectiveRadiation, CloudCoefficientBandEdges) {
    struct Edge {
        std::int16_t GS;
        double COB;
    };
    const std::vector<Edge> edges = {
        {0, 0.50},  {4, 0.50},  {5, 0.52},  {9, 0.52},  {10, 0.55}, {14, 0.55}, {15, 0.57},
        {19, 0.57}, {20, 0.59}, {24, 0.59}, {25, 0.61}, {29, 0.61}, {30, 0.63}, {34, 0.63},
        {35, 0.65}, {39, 0.65}, {40, 0.68}, {44, 0.68}, {45, 0.70}, {49, 0.70}, {50, 0.72},
        {54, 0.72}, {55, 0.74}, {59, 0.74}, {60, 0.76}, {64, 0.76}, {65, 0.78}, {69, 0.78},
        {70, 0.80}, {74, 0.80}, {75, 0.82}, {90, 0.82},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(::testing::Message() << "GS=" << e.GS);
        EXPECT_EQ(cloud_coefficient(e.GS), e.COB);
        // The computation takes its COB from the same band search.
        Entries in{10.0, 5.0, 0.5, e.GS, 15.0, 0.9};
        EXPECT_EQ(compute_effective_radiation(in).COB, e.COB);
    }
}

// ---- Exact zeros and ones --------------------------------------------------------------------

TEST(EffectiveRadiation, SurfaceAtAirTemperatureGivesExactlyZeroKT) {
    for (const double t : {-30.0, -29.9, -0.1, 0.0, 12.3, 20.0, 36.6, 49.95, 50.0}) {
        SCOPED_TRACE(::testing::Message() << "T=T0=" << t);
        const Quantities q = compute_effective_radiation({t, 5.0, 0.4, 30, t, 0.8});
        EXPECT_EQ(q.KT, 0.0);
        EXPECT_FALSE(std::signbit(q.KT));
        EXPECT_GT(q.F0, 0.0);  // only the humidity term is left, and it is positive here
    }
}

// With a clear sky the cloud coefficient has no say: KOB is exactly 1 and F0 the same at every
// latitude.
TEST(EffectiveRadiation, ClearSkyGivesKOBExactlyOneAtEveryLatitude) {
    for (std::int16_t gs = 0; gs <= 90; ++gs) {
        SCOPED_TRACE(::testing::Message() << "GS=" << gs);
        const Quantities q = compute_effective_radiation({15.0, 7.5, 0.0, gs, 18.0, 0.7});
        EXPECT_EQ(q.KOB, 1.0);
        EXPECT_EQ(q.F0, 0x1.20748897bd25ap+6);
    }
}

TEST(EffectiveRadiation, ZeroEmissivityGivesZeroWithTheSignOfTheBracket) {
    // Surface much colder than the air: the bracket is negative, so 0 * bracket is -0.
    const Quantities cold = compute_effective_radiation({50.0, -30.0, 1.0, 74, -50.0, 0.0});
    EXPECT_EQ(cold.F0, 0.0);
    EXPECT_TRUE(std::signbit(cold.F0));

    const Quantities cold_clear = compute_effective_radiation({30.0, 20.0, 0.0, 0, -20.0, 0.0});
    EXPECT_EQ(cold_clear.F0, 0.0);
    EXPECT_TRUE(std::signbit(cold_clear.F0));

    // Surface warmer than the air: positive bracket, +0.
    const Quantities warm = compute_effective_radiation({20.0, 10.0, 0.5, 45, 25.0, 0.0});
    EXPECT_EQ(warm.F0, 0.0);
    EXPECT_FALSE(std::signbit(warm.F0));

    // Equal temperatures and a dew point low enough for a positive humidity factor: +0 as well.
    const Quantities equal = compute_effective_radiation({-5.0, -10.0, 0.9, 80, -5.0, 0.0});
    EXPECT_EQ(equal.F0, 0.0);
    EXPECT_FALSE(std::signbit(equal.F0));
}

// ---- Extended precision matters -------------------------------------------------------------

TEST(EffectiveRadiation, ExtendedPrecisionResultsDifferFromPlainDouble) {
    // Entries chosen so that evaluating everything in double gives another F0, and so that between
    // them each of these faults changes some F0 below: a single formula (F1, KT, KV, KOB, F0)
    // evaluated in double; every quantity kept in extended precision instead of being rounded to
    // double when stored ("storing"); one product or difference inside a formula passed through a
    // double (N·N; x⁴ of F1; a − b of KT). Above each row: the faults it catches. Beside F0 stands
    // the F0 of plain double arithmetic (double constants, every operation rounded to double), from
    // the same exact model rounding to 53 bits throughout.
    struct Row {
        Entries in;
        double F0;
        double plain_double_F0;
    };
    const std::vector<Row> rows = {
        // F1, KV
        {{38.7, -6.8, 0.14, 15, 92.7, 0.56}, 0x1.666f4d9307803p+8, 0x1.666f4d9307802p+8},
        // KT, KOB, storing
        {{38.5, -24.7, 0.86, 58, -47.1, 0.99}, -0x1.1decac6058accp+8, -0x1.1decac6058ac9p+8},
        // KT, F0, storing
        {{-10.5, 16.0, 0.53, 43, 132.4, 0.29}, 0x1.797b492011737p+8, 0x1.797b492011732p+8},
        // F1, KT, KV, F0
        {{48.4, -20.6, 0.42, 43, -12.0, 0.49}, -0x1.105d996cc4a82p+6, -0x1.105d996cc4a79p+6},
        // KT, KV, KOB, storing
        {{35.6, 10.7, 0.89, 90, 41.3, 0.5}, 0x1.2f199c4c197e7p+5, 0x1.2f199c4c197e6p+5},
        // F1, KT, KV, KOB; N·N
        {{20.0, 10.0, 0.4, 0, 25.0, 0.95}, 0x1.9e65bbfa0deb8p+6, 0x1.9e65bbfa0deb7p+6},
        // F1, KT, KV, storing; N·N, x⁴ of F1
        {{-10.0, -15.0, 0.95, 60, -20.0, 0.8}, -0x1.d63d87ea40b0ap+2, -0x1.d63d87ea40b10p+2},
        // KT; a − b of KT
        {{45.6, 33.0, 0.84, 20, -43.9, 0.68}, -0x1.11e18b7ba84bep+8, -0x1.11e18b7ba84bfp+8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(describe(r.in));
        const double F0 = compute_effective_radiation(r.in).F0;
        EXPECT_EQ(F0, r.F0);
        // The program's F0 is not the one of plain double arithmetic...
        EXPECT_NE(F0, r.plain_double_F0);
        // ... and differs from it only in the last bits.
        EXPECT_NEAR(F0, r.plain_double_F0, 1e-12);
    }
}

TEST(EffectiveRadiation, OrderOfOperationsIsKeptToTheLastBit) {
    // Even in extended precision, regrouping a formula seldom survives the rounding to double;
    // each of these entries is one of the rare ones where it does change F0.
    struct Row {
        Entries in;
        double F0;
    };
    const std::vector<Row> rows = {
        // x⁴ as ((x·x)·x)·x instead of (x²)²
        {{-14.5, 43.7, 0.09, 30, 81.5, 0.99}, 0x1.40412b3a98314p+9},
        // KT as a·σ − b·σ instead of (a − b)·σ
        {{44.5, 26.0, 0.76, 12, 21.5, 0.17}, -0x1.1ba65c656e04cp+4},
        // KOB as 1 − N·(N·COB) instead of 1 − (N·N)·COB
        {{10.6, 11.1, 0.818, 62, -3.8, 0.76}, -0x1.8f9b361a27454p+4},
        // F0 with KV·(F1·KOB) instead of (KV·F1)·KOB
        {{37.2, -24.2, 0.2, 38, 1.0, 0.7}, 0x1.25ca13f09c776p-3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(describe(r.in));
        EXPECT_EQ(compute_effective_radiation(r.in).F0, r.F0);
    }
}

#if EFFRAD_HAS_X87
TEST(EffectiveRadiation, FpuRunsAtExtendedPrecisionRoundingToNearest) {
    std::uint16_t control_word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control_word));
    const unsigned precision = (control_word >> 8u) & 3u;  // 11 = 64-bit significand
    const unsigned rounding = (control_word >> 10u) & 3u;  // 00 = to nearest, ties to even
    EXPECT_EQ(precision, 3u);
    EXPECT_EQ(rounding, 0u);
}
#endif

}  // namespace
}  // namespace effrad
