// The software extended arithmetic against the x87 unit's bits: each operation on the cases where
// rounding, signed zeros, range and NaNs decide the result (expected bits from the unit; checked
// against the unit itself where there is one), and the whole computation on the entries where a
// port's arithmetic is most easily wrong.
#include "model/soft_extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "model/effective_radiation.h"
#include "model/extended_constants.h"
#include "support/extended_operands.h"

namespace effrad {
namespace {

using test_support::same_bits;

struct Bits {
    std::uint16_t sign_exponent;
    std::uint64_t significand;
};

SoftExtended make(Bits b) {
    return SoftExtended::from_bits(b.sign_exponent, b.significand);
}

::testing::Message describe(SoftExtended x) {
    char text[40];
    static_cast<void>(
        std::snprintf(text, sizeof text, "%04X:%016" PRIX64, x.sign_exponent(), x.significand()));
    return ::testing::Message() << text;
}

TEST(SoftExtended, OperationsGiveTheUnitsBits) {
    struct Case {
        char op;
        Bits a;
        Bits b;
        Bits result;
    };
    const std::vector<Case> cases = {
        {'+',
         {0x3FFF, 0x8000000000000000},
         {0xBFFF, 0x8000000000000000},
         {0x0000, 0x0000000000000000}},  // x - x is +0
        {'+',
         {0x8000, 0x0000000000000000},
         {0x8000, 0x0000000000000000},
         {0x8000, 0x0000000000000000}},  // -0 + -0 is -0
        {'-',
         {0x8000, 0x0000000000000000},
         {0x0000, 0x0000000000000000},
         {0x8000, 0x0000000000000000}},  // -0 - +0 is -0
        {'+',
         {0x0000, 0x0000000000000000},
         {0x8000, 0x0000000000000000},
         {0x0000, 0x0000000000000000}},  // +0 + -0 is +0
        {'*',
         {0x8000, 0x0000000000000000},
         {0x3FFF, 0x8000000000000000},
         {0x8000, 0x0000000000000000}},  // -0 * 1 is -0
        {'*',
         {0xBFFF, 0x8000000000000000},
         {0x0000, 0x0000000000000000},
         {0x8000, 0x0000000000000000}},  // -1 * +0 is -0
        {'+',
         {0x3FFF, 0x8000000000000000},
         {0x3FBF, 0x8000000000000000},
         {0x3FFF, 0x8000000000000000}},  // 1 + 2^-64: a tie, to even (down)
        {'+',
         {0x3FFF, 0x8000000000000001},
         {0x3FBF, 0x8000000000000000},
         {0x3FFF, 0x8000000000000002}},  // (1+2^-63) + 2^-64: a tie, to even (up)
        {'+',
         {0x3FFF, 0x8000000000000000},
         {0x3FBF, 0x8000000000000001},
         {0x3FFF, 0x8000000000000001}},  // just above the tie: up
        {'-',
         {0x3FFF, 0x8000000000000000},
         {0x3FBF, 0x8000000000000001},
         {0x3FFE, 0xFFFFFFFFFFFFFFFF}},  // cancellation across the binade, jammed bits
        {'+',
         {0x3FFF, 0xFFFFFFFFFFFFFFFF},
         {0x3FBF, 0x8000000000000000},
         {0x4000, 0x8000000000000000}},  // carry out of the significand
        {'-',
         {0x3FFF, 0x8000000000000000},
         {0x3FFE, 0xFFFFFFFFFFFFFFFF},
         {0x3FBF, 0x8000000000000000}},  // exact cancellation to one bit
        {'*',
         {0x3FFF, 0xFFFFFFFFFFFFFFFF},
         {0x3FFF, 0xFFFFFFFFFFFFFFFF},
         {0x4000, 0xFFFFFFFFFFFFFFFE}},  // all-ones squared
        {'*',
         {0x7FFE, 0xFFFFFFFFFFFFFFFF},
         {0x4000, 0x8000000000000000},
         {0x7FFF, 0x8000000000000000}},  // overflow to +inf
        {'*',
         {0xFFFE, 0x8000000000000000},
         {0x7FFE, 0x8000000000000000},
         {0xFFFF, 0x8000000000000000}},  // overflow to -inf
        {'+',
         {0x7FFE, 0xFFFFFFFFFFFFFFFF},
         {0x7FBE, 0x8000000000000000},
         {0x7FFF, 0x8000000000000000}},  // sum overflows to inf by rounding
        {'*',
         {0x0001, 0x8000000000000000},
         {0x3FFE, 0x8000000000000001},
         {0x0000, 0x4000000000000000}},  // underflow to a subnormal, rounded
        {'*',
         {0x0001, 0x8000000000000000},
         {0x3FBF, 0x8000000000000001},
         {0x0000, 0x0000000000000001}},  // underflow far below: 0 or least subnormal
        {'*',
         {0x0000, 0x4000000000000001},
         {0x4000, 0x8000000000000003},
         {0x0001, 0x8000000000000005}},  // subnormal operand
        {'+',
         {0x0000, 0x7FFFFFFFFFFFFFFF},
         {0x0000, 0x0000000000000001},
         {0x0001, 0x8000000000000000}},  // subnormals sum to the least normal
        {'*',
         {0x0001, 0x8000000000000000},
         {0x3FFE, 0xFFFFFFFFFFFFFFFF},
         {0x0001, 0x8000000000000000}},  // rounds up to the least normal
        {'-',
         {0x7FFF, 0x8000000000000000},
         {0x7FFF, 0x8000000000000000},
         {0xFFFF, 0xC000000000000000}},  // inf - inf: the default NaN
        {'*',
         {0x7FFF, 0x8000000000000000},
         {0x8000, 0x0000000000000000},
         {0xFFFF, 0xC000000000000000}},  // inf * -0: the default NaN
        {'*',
         {0xFFFF, 0x8000000000000000},
         {0x3FFF, 0x8000000000000000},
         {0xFFFF, 0x8000000000000000}},  // -inf * 1
        {'-',
         {0x3FFF, 0x8000000000000000},
         {0xFFFF, 0xC000000000001234},
         {0xFFFF, 0xC000000000001234}},  // a NaN keeps its sign
        {'+',
         {0x7FFF, 0xA000000000000000},
         {0x7FFF, 0xC000000000000001},
         {0x7FFF, 0xC000000000000001}},  // a signalling NaN gives way to a quiet one
        {'*',
         {0x7FFF, 0xC000000000000002},
         {0xFFFF, 0xC000000000000001},
         {0x7FFF, 0xC000000000000002}},  // of two quiet NaNs the larger significand
        {'+',
         {0xFFFF, 0xC000000000000002},
         {0x7FFF, 0xC000000000000002},
         {0x7FFF, 0xC000000000000002}},  // equal NaNs: the positive one
        {'+',
         {0x7FFF, 0xA000000000000000},
         {0x3FFF, 0x8000000000000000},
         {0x7FFF, 0xE000000000000000}},  // a signalling NaN is quieted
    };
    for (const Case& c : cases) {
        const SoftExtended a = make(c.a);
        const SoftExtended b = make(c.b);
        SCOPED_TRACE(::testing::Message() << describe(a) << ' ' << c.op << ' ' << describe(b));
        const SoftExtended result = c.op == '+' ? a + b : (c.op == '-' ? a - b : a * b);
        EXPECT_TRUE(identical(result, make(c.result))) << describe(result);
#if EFFRAD_HAS_X87
        const SoftExtended unit = c.op == '+' ? test_support::x87_add(a, b)
                                              : (c.op == '-' ? test_support::x87_subtract(a, b)
                                                             : test_support::x87_multiply(a, b));
        EXPECT_TRUE(identical(unit, make(c.result))) << "the table is not the unit's";
#endif
    }
}

TEST(SoftExtended, NarrowingRoundsOnceToNearestEvenInTheDoublesRange) {
    struct Case {
        Bits in;
        std::uint64_t out;
    };
    const std::vector<Case> cases = {
        // ties to even, just above a tie, a carry into the exponent, overflow, a subnormal double
        // rounded once (ties, above ties, up to the least normal), extended subnormals, -0, NaN
        {{0x3FFF, 0x8000000000000400}, 0x3FF0000000000000},
        {{0x3FFF, 0x8000000000000C00}, 0x3FF0000000000002},
        {{0x3FFF, 0x8000000000000401}, 0x3FF0000000000001},
        {{0x3FFF, 0xFFFFFFFFFFFFFFFF}, 0x4000000000000000},
        {{0x43FE, 0xFFFFFFFFFFFFFFFF}, 0x7FF0000000000000},
        {{0xC3FF, 0x8000000000000000}, 0xFFF0000000000000},
        {{0x3C01, 0x80000000000007FF}, 0x0010000000000001},
        {{0x3BCC, 0x8000000000000000}, 0x0000000000000000},
        {{0x3BCB, 0x8000000000000000}, 0x0000000000000000},
        {{0x3BCB, 0x8000000000000001}, 0x0000000000000000},
        {{0x3C00, 0xFFFFFFFFFFFFFFFF}, 0x0010000000000000},
        {{0x0001, 0x8000000000000000}, 0x0000000000000000},
        {{0x8000, 0x0000000000000000}, 0x8000000000000000},
        {{0xFFFF, 0xA000000000000800}, 0xFFFC000000000001},
        {{0x7FFF, 0x8000000000000000}, 0x7FF0000000000000},
        {{0x3BCC, 0x8000000000000001}, 0x0000000000000001},
        {{0x3BCD, 0xC000000000000000}, 0x0000000000000002},
    };
    for (const Case& c : cases) {
        const SoftExtended x = make(c.in);
        SCOPED_TRACE(describe(x));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(x)), c.out);
#if EFFRAD_HAS_X87
        EXPECT_EQ(std::bit_cast<std::uint64_t>(test_support::x87_narrow(x)), c.out)
            << "the table is not the unit's";
#endif
    }
}

TEST(SoftExtended, WideningIsExactForEveryKindOfDouble) {
    struct Case {
        std::uint64_t in;
        Bits out;
    };
    const std::vector<Case> cases = {
        {0x3FF0000000000000, {0x3FFF, 0x8000000000000000}},  // 1
        {0xC00921FB54442D18, {0xC000, 0xC90FDAA22168C000}},  // -pi
        {0x0000000000000001, {0x3BCD, 0x8000000000000000}},  // the least subnormal
        {0x000FFFFFFFFFFFFF, {0x3C00, 0xFFFFFFFFFFFFF000}},  // the largest subnormal
        {0x7FEFFFFFFFFFFFFF, {0x43FE, 0xFFFFFFFFFFFFF800}},  // the largest double
        {0x8000000000000000, {0x8000, 0x0000000000000000}},  // -0
        {0xFFF0000000000000, {0xFFFF, 0x8000000000000000}},  // -inf
        {0x7FF0000000000001, {0x7FFF, 0xC000000000000800}},  // a signalling NaN, quieted
        {0xFFF8000000000000, {0xFFFF, 0xC000000000000000}},  // the default NaN
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.in);
        const SoftExtended x(std::bit_cast<double>(c.in));
        EXPECT_TRUE(identical(x, make(c.out))) << describe(x);
#if EFFRAD_HAS_X87
        EXPECT_TRUE(identical(test_support::x87_widen(std::bit_cast<double>(c.in)), make(c.out)))
            << "the table is not the unit's";
#endif
    }
}

#if EFFRAD_HAS_X87
// The constants spelled as fields are the x87 literals nearest to the decimals.
TEST(SoftExtended, ConstantsAreTheUnitsLiterals) {
    using Soft = ExtendedConstants<SoftExtended>;
    using Unit = ExtendedConstants<long double>;
    EXPECT_TRUE(identical(Soft::STBO, test_support::from_long_double(Unit::STBO)));
    EXPECT_TRUE(identical(Soft::KELVIN, test_support::from_long_double(Unit::KELVIN)));
    EXPECT_TRUE(identical(Soft::KV_BASE, test_support::from_long_double(Unit::KV_BASE)));
    EXPECT_TRUE(identical(Soft::KV_SLOPE, test_support::from_long_double(Unit::KV_SLOPE)));
    EXPECT_TRUE(identical(Soft::ONE, test_support::from_long_double(Unit::ONE)));
}

// A quick share of the long comparison (tests/model/extended_soak.cpp, the fuzz target): random
// operands of every kind, every operation.
TEST(SoftExtended, RandomOperandsGiveTheUnitsBits) {
    std::mt19937_64 random(20261214);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t r[4] = {random(), random(), random(), random()};
        const SoftExtended a = test_support::extended_operand(r[0], r[1], 0x3FFF);
        const SoftExtended b =
            test_support::extended_operand(r[2], r[3], a.sign_exponent() & 0x7FFF);
        const double d = test_support::double_operand(r[0], r[3]);
        const bool same = identical(a + b, test_support::x87_add(a, b)) &&
                          identical(a - b, test_support::x87_subtract(a, b)) &&
                          identical(a * b, test_support::x87_multiply(a, b)) &&
                          same_bits(static_cast<double>(a), test_support::x87_narrow(a)) &&
                          identical(SoftExtended(d), test_support::x87_widen(d));
        ASSERT_TRUE(same) << describe(a) << ", " << describe(b) << ", " << std::hexfloat << d;
    }
}
#endif

// Entries whose quantities come out differently when the formulas are evaluated in IEEE quadruple
// precision (long double on ARM64 and WebAssembly) instead of the x87 format, found by running both
// over three million typed entries (tests/model/quad_differential.cpp): F0 differs, and besides it
// the quantities named. The expected F0 is the x87 unit's.
const std::vector<std::pair<Entries, double>> kQuadruplePrecisionDiffers = {
    {{18.826, 6.87, 0.2, 74, -38.82, 0.2}, -0x1.e48f63392efa6p+4},         // F0 only
    {{-4.5, 23.017, 0.26, 41, 181.34, 0.325}, 0x1.5f370148ad2eep+9},       // F0 only
    {{13.089, -14.605, 0.234, 48, 191.3, 0.373}, 0x1.bcc7354b450f8p+9},    // F0 only
    {{30.0, 36.99, 0.0, 65, 87.5, 0.364}, 0x1.703e4913067cap+7},           // KT
    {{17.61, 0.332, 0.0, 39, 100.4, 0.99}, 0x1.8e78aede5ac72p+9},          // KT
    {{29.9, 44.463, 0.08, 74, 26.52, 0.713}, -0x1.6c101d83cc36ap+3},       // KT
    {{-12.346, -15.71, 0.151, 65, 124.802, 0.298}, 0x1.74bc451d15d5cp+8},  // F1
    {{10.69, -4.9, 0.4, 10, -18.6, 0.45}, -0x1.cca0c564535a1p+3},          // F1
    {{-5.03, -0.42, 0.37, 81, 5.171, 0.76}, 0x1.62292b8b4ecep+6},          // F1
    {{46.9, 19.199, 0.72, 24, -0.71, 0.57}, -0x1.f2acf93f52939p+6},        // KOB
    {{-6.76, -17.58, 0.72, 22, 32.012, 0.63}, 0x1.5ebb7ef581b0dp+7},       // KOB
    {{43.0, 14.733, 0.72, 20, -19.94, 0.759}, -0x1.8e98107ce1c81p+7},      // KOB
    {{10.69, 12.2, 0.8, 5, 143.219, 0.55}, 0x1.7c8d9f02ad9f6p+9},          // F1, KT
    {{39.559, 48.76, 0.41, 59, 38.103, 0.898}, -0x1.de35d767b321p+3},      // KV
    {{-20.1, 46.53, 0.468, 59, -20.691, 0.24}, -0x1.272f2733ea59cp-1},     // KV
    {{-2.1, 46.53, 0.4, 6, -38.987, 0.6}, -0x1.462fce3a08daep+6},          // KV
    {{-1.3, 46.26, 0.67, 20, -1.34, 0.3}, -0x1.0de849b924223p-5},          // KT, KV
    {{10.02, 46.2, 0.5, 32, 9.793, 0.1}, -0x1.8b35ea7dbecbep-4},           // KT, KV
};

TEST(SoftExtended, ComputationGivesTheUnitsBitsWhereQuadruplePrecisionDoesNot) {
    for (const auto& [in, F0] : kQuadruplePrecisionDiffers) {
        SCOPED_TRACE(::testing::Message() << in.T << ' ' << in.TD << ' ' << in.N << ' ' << in.GS
                                          << ' ' << in.T0 << ' ' << in.D);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(compute_effective_radiation_software(in).F0),
                  std::bit_cast<std::uint64_t>(F0));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(compute_effective_radiation(in).F0),
                  std::bit_cast<std::uint64_t>(F0));
    }
}

#if EFFRAD_HAS_X87
// Both paths, every quantity, on the worked examples and the entries where the extended
// arithmetic is most easily lost (those of the model's tests), and on random admissible entries.
TEST(SoftExtended, ComputationMatchesTheUnitOnEverySensitiveEntry) {
    std::vector<Entries> entries = test_support::sensitive_entries();
    for (const auto& row : kQuadruplePrecisionDiffers)
        entries.push_back(row.first);
    std::mt19937_64 random(18);
    for (int i = 0; i < 20000; ++i)
        entries.push_back(test_support::admissible_entries(random));
    for (const Entries& in : entries) {
        ASSERT_TRUE(same_bits(compute_effective_radiation_software(in),
                              compute_effective_radiation_x87(in)))
            << std::hexfloat << in.T << ' ' << in.TD << ' ' << in.N << ' ' << in.GS << ' ' << in.T0
            << ' ' << in.D;
    }
}
#endif

}  // namespace
}  // namespace effrad
