// The pair arithmetic against SoftExtended (itself checked against the x87 unit): every operation
// either gives the extended result, as its double and exact rest, or gives up with a NaN; it gives
// up rarely; and the kernels over vector lanes compute the model with the software bits.
#include "model/pair_extended.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "model/effective_radiation.h"
#include "model/effective_radiation_block.h"
#include "model/effective_radiation_formulas.h"
#include "model/extended_constants.h"
#include "support/extended_operands.h"

namespace effrad {
namespace {

using Pair = PairExtended<double>;
using test_support::pair_of;
using test_support::same_bits;
using test_support::soft_of;

std::string text(SoftExtended x) {
    char buffer[48];
    static_cast<void>(std::snprintf(buffer, sizeof buffer, "%04X:%016" PRIX64, x.sign_exponent(),
                                    x.significand()));
    return buffer;
}

// The pair result of one operation: given up (NaN), or exactly the extended result.
enum class Outcome { exact, given_up, wrong };
Outcome outcome(Pair result, SoftExtended expected) {
    if (std::isnan(result.high())) return Outcome::given_up;
    return test_support::pair_result_right(result, expected) ? Outcome::exact : Outcome::wrong;
}

TEST(PairExtended, ConstantsAreTheExtendedOnes) {
    using P = ExtendedConstants<Pair>;
    using S = ExtendedConstants<SoftExtended>;
    const std::vector<std::pair<Pair, SoftExtended>> constants = {{P::STBO, S::STBO},
                                                                  {P::KELVIN, S::KELVIN},
                                                                  {P::KV_BASE, S::KV_BASE},
                                                                  {P::KV_SLOPE, S::KV_SLOPE},
                                                                  {P::ONE, S::ONE}};
    for (const auto& [pair, soft] : constants) {
        EXPECT_TRUE(identical(soft_of(pair), soft)) << text(soft);
        EXPECT_TRUE(same_bits(pair.high(), static_cast<double>(soft))) << text(soft);
    }
}

// Rounding, signed zeros, the grid below a power of two, ties it decides and ties it cannot, and
// the ends of its range.
TEST(PairExtended, OperationsGiveTheExtendedResultOrGiveUp) {
    struct Case {
        const char* what;
        char op;
        Pair a;
        Pair b;
        bool decided;
    };
    const Pair one{1.0, 0.0};
    const Pair minus_one{-1.0, 0.0};
    const Pair zero{0.0, 0.0};
    const Pair minus_zero{-0.0, 0.0};
    const std::vector<Case> cases = {
        {"x - x is +0", '-', one, one, true},
        {"-0 + -0 is -0", '+', minus_zero, minus_zero, true},
        {"-0 - +0 is -0", '-', minus_zero, zero, true},
        {"+0 + -0 is +0", '+', zero, minus_zero, true},
        {"-0 * 1 is -0", '*', minus_zero, one, true},
        {"-1 * +0 is -0", '*', minus_one, zero, true},
        {"1 + 2^-64, an exact tie, to even (down)", '+', one, {0x1p-64, 0.0}, true},
        {"(1 + 2^-63) + 2^-64, an exact tie, to even (up)",
         '+',
         {1.0, 0x1p-63},
         {0x1p-64, 0.0},
         true},
        {"1 - 3·2^-66: the finer grid below a power of two, given up",
         '-',
         one,
         {0x3p-66, 0.0},
         false},
        {"1 + 3·2^-66: above it the grid of its binade", '+', one, {0x3p-66, 0.0}, true},
        {"1 - 0: a power of two itself", '-', one, zero, true},
        {"(1 + 2^-32)², an exact tie its error term cannot show",
         '*',
         {1.0 + 0x1p-32, 0.0},
         {1.0 + 0x1p-32, 0.0},
         false},
        {"(1 + 2^-63) + (2^-64 - 2^-118): a tie in the pair, a little below it exactly",
         '+',
         {1.0, 0x1p-63},
         {0x1p-64, -0x1p-118},
         false},
        {"(1 + 2^-63) + (2^-64 + 2^-118): the same a little above",
         '+',
         {1.0, 0x1p-63},
         {0x1p-64, 0x1p-118},
         false},
        {"a product with a carry into the next binade",
         '*',
         {0x1.fffffffffffffp0, 0x1.ffp-54},
         {0x1.fffffffffffffp0, 0x1.ffp-54},
         true},
        {"a sum that cancels all but the low parts", '+', {1.0, 0x1p-60}, {-1.0, 0x1p-62}, true},
        {"beyond 2^800", '*', {0x1p500, 0.0}, {0x1p400, 0.0}, false},
        {"below 2^-800", '*', {0x1p-500, 0.0}, {0x1p-400, 0.0}, false},
        {"an infinity", '+', {std::numeric_limits<double>::infinity(), 0.0}, one, false},
        {"a NaN passed on", '*', {std::numeric_limits<double>::quiet_NaN(), 0.0}, zero, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pair result = c.op == '+' ? c.a + c.b : (c.op == '-' ? c.a - c.b : c.a * c.b);
        if (!c.decided) {
            EXPECT_TRUE(std::isnan(result.high()));
            continue;
        }
        const SoftExtended a = soft_of(c.a);
        const SoftExtended b = soft_of(c.b);
        const SoftExtended expected = c.op == '+' ? a + b : (c.op == '-' ? a - b : a * b);
        EXPECT_EQ(outcome(result, expected), Outcome::exact) << text(expected);
    }
}

// Random operands of every kind the extended operand generator makes, wherever the pair form
// holds them: never a wrong result, and a result nearly always.
TEST(PairExtended, RandomOperandsNeverGiveAWrongResult) {
    std::mt19937_64 random(1);
    int compared = 0;
    int given_up = 0;
    while (compared < 300000) {
        const SoftExtended a = test_support::extended_operand(random(), random(), 0x3FFF);
        const SoftExtended b =
            test_support::extended_operand(random(), random(), a.sign_exponent() & 0x7FFF);
        if (!test_support::pair_operand(a) || !test_support::pair_operand(b)) continue;
        const Pair x = pair_of(a);
        const Pair y = pair_of(b);
        const std::pair<Pair, SoftExtended> results[] = {
            {x + y, a + b}, {x - y, a - b}, {x * y, a * b}};
        for (const auto& [pair, soft] : results) {
            ++compared;
            const Outcome o =
                test_support::pair_operand(soft) ? outcome(pair, soft) : Outcome::given_up;
            ASSERT_NE(o, Outcome::wrong) << text(a) << " and " << text(b) << ": " << text(soft);
            given_up += o == Outcome::given_up ? 1 : 0;
        }
    }
    // Those given up are ties and results out of the range; the generator makes many of both.
    EXPECT_LT(given_up, compared / 10);
}

// Every kernel this processor runs, on the entries where the arithmetic is most easily lost, on
// entries that make the pair arithmetic give up, and on random admissible ones: the bits of
// SoftExtended, quantity by quantity, and as many entries out as in.
TEST(PairExtended, EveryKernelComputesTheSoftwareBits) {
    std::vector<Entries> entries = test_support::sensitive_entries();
    const std::vector<Entries> for_the_pairs = {
        {-17.15, 10.0, 0.5, 45, 25.0, 0.95},         // T + 273.15 next to 256
        {0.05, 0.05, 0.5 + 0x1p-33, 45, 0.05, 0.5},  // exact ties; N² one the pair cannot decide
        {1e-300, -1e-300, 1e-300, 45, 5e-324, 5e-324},  // products below its range
        {std::numeric_limits<double>::quiet_NaN(), 1.0, 0.5, 45, 1.0, 0.5},
    };
    entries.insert(entries.end(), for_the_pairs.begin(), for_the_pairs.end());
    std::mt19937_64 random(18);
    for (int i = 0; i < 20000; ++i)
        entries.push_back(test_support::admissible_entries(random));
    std::vector<Quantities> expected;
    expected.reserve(entries.size());
    for (const Entries& e : entries)
        expected.push_back(compute_with<SoftExtended>(e));
    for (const block::Lanes& kernel : block::usable_kernels()) {
        SCOPED_TRACE(::testing::Message() << kernel.width << " lanes");
        // Lengths that end a block early, and one of several blocks.
        for (const std::size_t n : {std::size_t{1}, std::size_t{13}, entries.size()}) {
            std::vector<Quantities> out(n);
            block::compute_entries(std::span(entries).first(n), out, kernel.compute);
            for (std::size_t i = 0; i < n; ++i) {
                const Entries& in = entries[i];
                ASSERT_TRUE(same_bits(out[i], expected[i]))
                    << std::hexfloat << in.T << ' ' << in.TD << ' ' << in.N << ' ' << in.GS << ' '
                    << in.T0 << ' ' << in.D;
            }
        }
    }
    std::vector<Quantities> out(entries.size());
    compute_effective_radiation_software(entries, out);
    for (std::size_t i = 0; i < entries.size(); ++i)
        ASSERT_TRUE(same_bits(out[i], expected[i])) << i;
}

}  // namespace
}  // namespace effrad
