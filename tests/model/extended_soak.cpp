// The long comparison of the software extended arithmetic with the x87 unit: first the sensitive
// entries of tests/data, then random operands of every operation (SoftExtended, and the pair
// arithmetic where it decides), and random admissible entries through the whole computation
// (SoftExtended one at a time, and every kernel of vector lanes this processor runs, a batch at a
// time), until the count asked for; stops at the first difference. Usage: effrad_extended_soak
// COUNT [SEED]   (COUNT comparisons in all, model entries included)
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "model/effective_radiation_block.h"
#include "support/extended_operands.h"

namespace {

using effrad::SoftExtended;
using namespace effrad::test_support;

// Prints the sign-and-exponent word as 4 hex digits and the significand as 16, so a failing
// operand can be rebuilt bit for bit; a decimal rendering could hide a difference in the last
// place.
void print(const char* what, SoftExtended x) {
    static_cast<void>(
        std::fprintf(stderr, "%s %04X %016" PRIX64 "\n", what, x.sign_exponent(), x.significand()));
}

}  // namespace

// Exit status 2 means COUNT was not given, 1 that a difference was found, 0 that the run reached
// COUNT without one.
int main(int argc, char** argv) {
    if (argc < 2) {
        static_cast<void>(std::fprintf(stderr, "usage: %s COUNT [SEED]\n", argv[0]));
        return 2;
    }
    const std::uint64_t count = std::strtoull(argv[1], nullptr, 10);
    // The seed defaults to a constant, so a run without SEED draws the same sequence each time and
    // a reported difference can be met again.
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    // Must come before the first x87 computation: the unit's results serve as the reference below,
    // and they depend on the precision and rounding set in its control word.
    effrad::set_up_arithmetic();
    std::mt19937_64 random(seed);
    // Total of random comparisons, which decides when the loop ends. The three counters after it
    // are shares of this total, not additions to it; the sensitive entries are not counted.
    std::uint64_t done = 0;
    std::uint64_t entries_done = 0;
    std::uint64_t pair_done = 0;
    std::uint64_t lanes_done = 0;
    std::vector<effrad::Entries> batch(4096);
    std::vector<effrad::Quantities> batch_out(batch.size());
    // The entries whose flux hangs on the last bit, one at a time and through every kernel.
    const std::vector<effrad::Entries> sensitive = sensitive_entries();
    std::vector<effrad::Quantities> sensitive_out(sensitive.size());
    for (const effrad::block::Lanes& kernel : effrad::block::usable_kernels()) {
        effrad::block::compute_entries(sensitive, sensitive_out, kernel.compute);
        for (std::size_t i = 0; i < sensitive.size(); ++i) {
            const effrad::Entries& e = sensitive[i];
            // One x87 result is the reference for both the kernel's output and the software
            // computation of the same entry.
            const effrad::Quantities unit = effrad::compute_effective_radiation_x87(e);
            if (!same_bits(sensitive_out[i], unit) ||
                !same_bits(effrad::compute_effective_radiation_software(e), unit)) {
                // %a writes each double in hexadecimal without rounding, so the entries can be fed
                // back exactly.
                static_cast<void>(std::fprintf(stderr,
                                               "%d lanes: sensitive entries differ: %a %a %a %d %a "
                                               "%a\n",
                                               kernel.width, e.T, e.TD, e.N, e.GS, e.T0, e.D));
                return 1;
            }
        }
    }
    // The count is tested only between rounds, so the total can pass it: COUNT 1 still runs a
    // whole round of at least 5 comparisons.
    while (done < count) {
        // Drawn in separate statements because C++ leaves the evaluation order of function
        // arguments open; drawing inside the calls could change the sequence for a given seed.
        const std::uint64_t r0 = random();
        const std::uint64_t r1 = random();
        const std::uint64_t r2 = random();
        const std::uint64_t r3 = random();
        const SoftExtended a = extended_operand(r0, r1, 0x3FFF);
        // The mask drops the sign bit of a and passes on its 15-bit exponent field; a itself was
        // given 0x3FFF, the exponent field of 1.0.
        const SoftExtended b = extended_operand(r2, r3, a.sign_exponent() & 0x7FFF);
        const bool add_ok = identical(a + b, x87_add(a, b));
        const bool sub_ok = identical(a - b, x87_subtract(a, b));
        const bool mul_ok = identical(a * b, x87_multiply(a, b));
        const bool narrow_ok = same_bits(static_cast<double>(a), x87_narrow(a));
        const double d = double_operand(r0, r3);
        const bool widen_ok = identical(SoftExtended(d), x87_widen(d));
        // Five for add, subtract, multiply, narrow and widen. Their flags are examined only after
        // the pair checks, so a count in a message already includes these five.
        done += 5;
        if (pair_operand(a) && pair_operand(b)) {
            const effrad::PairExtended<double> x = pair_of(a);
            const effrad::PairExtended<double> y = pair_of(b);
            // The mixed operations take only the high double of a pair. The x87 side must then use
            // that same double widened, as c, and not b, whose low part would be missing.
            const effrad::ExactDouble<double> exact(y.high());
            const effrad::ExactDouble<double> other(x.high());
            const SoftExtended c = x87_widen(y.high());
            // The operand order matters in exact - x, which is matched with c - a. The last
            // product has a plain double on both sides.
            if (!pair_result_right(x + y, x87_add(a, b)) ||
                !pair_result_right(x - y, x87_subtract(a, b)) ||
                !pair_result_right(x * y, x87_multiply(a, b)) ||
                !pair_result_right(x + exact, x87_add(a, c)) ||
                !pair_result_right(exact - x, x87_subtract(c, a)) ||
                !pair_result_right(x * exact, x87_multiply(a, c)) ||
                !pair_result_right(other * exact, x87_multiply(x87_widen(x.high()), c))) {
                static_cast<void>(std::fprintf(
                    stderr, "pair arithmetic differs after %" PRIu64 " comparisons\n", done));
                print("a", a);
                print("b", b);
                return 1;
            }
            done += 7;
            pair_done += 7;
        }
        if (!(add_ok && sub_ok && mul_ok && narrow_ok && widen_ok)) {
            static_cast<void>(std::fprintf(stderr,
                                           "difference after %" PRIu64
                                           " comparisons: add %d sub %d mul %d "
                                           "narrow %d widen %d (d bits %016" PRIX64 ")\n",
                                           done, add_ok, sub_ok, mul_ok, narrow_ok, widen_ok, r0));
            print("a", a);
            print("b", b);
            print("soft a+b", a + b);
            print("x87  a+b", x87_add(a, b));
            print("soft a-b", a - b);
            print("x87  a-b", x87_subtract(a, b));
            print("soft a*b", a * b);
            print("x87  a*b", x87_multiply(a, b));
            return 1;
        }
        // About every 1024th round a batch of 4096 admissible entries through every kernel.
        if ((r1 & 1023u) == 0) {
            // One batch is drawn for all kernels, so they are compared on the same entries.
            for (auto& e : batch)
                e = admissible_entries(random);
            for (const effrad::block::Lanes& kernel : effrad::block::usable_kernels()) {
                effrad::block::compute_entries(batch, batch_out, kernel.compute);
                for (std::size_t i = 0; i < batch.size(); ++i) {
                    const effrad::Entries& e = batch[i];
                    if (!same_bits(batch_out[i], effrad::compute_effective_radiation_x87(e))) {
                        static_cast<void>(
                            std::fprintf(stderr, "%d lanes: entries differ: %a %a %a %d %a %a\n",
                                         kernel.width, e.T, e.TD, e.N, e.GS, e.T0, e.D));
                        return 1;
                    }
                }
                // Added once per kernel: two usable kernels add 8192 for one batch of 4096.
                done += batch.size();
                lanes_done += batch.size();
            }
        }
        // One computation in every eight rounds: six quantities, eleven operations each way.
        if ((r1 & 7u) == 0) {
            // A round that ran a batch also comes here, since ten zero low bits of r1 include the
            // three tested.
            const effrad::Entries e = admissible_entries(random);
            if (!same_bits(effrad::compute_effective_radiation_software(e),
                           effrad::compute_effective_radiation_x87(e))) {
                static_cast<void>(std::fprintf(stderr, "entries differ: %a %a %a %d %a %a\n", e.T,
                                               e.TD, e.N, e.GS, e.T0, e.D));
                return 1;
            }
            ++done;
            ++entries_done;
        }
    }
    std::printf("%" PRIu64 " comparisons (%" PRIu64
                " computations of admissible entries one at a time, %" PRIu64
                " through the kernels of vector lanes, %" PRIu64
                " operations of the pair arithmetic), no difference\n",
                done, entries_done, lanes_done, pair_done);
    return 0;
}
