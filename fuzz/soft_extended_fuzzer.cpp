// Fuzz target: the software extended arithmetic (SoftExtended, and the pair arithmetic where it
// decides) against the x87 unit.
//
// Input: a mode byte, then bytes read as the operands.
//   mode even: six admissible entries, each from 8 bytes (T, TD, N, T0, D mapped into their ranges
//              from a fraction of 2^64, or, with the mode's bit 1, read as decimals of the typed
//              kind; GS from one byte), through the whole computation both ways, every quantity
//              compared bit for bit, and through every kernel of vector lanes this processor
//              runs. With the mode's bit 2 instead: one of the sensitive entries of tests/data
//              (a byte chooses it), each real entry moved by a signed byte's units in the last
//              place. The estimate of F0 in double arithmetic against its bound too.
//   mode odd:  two extended operands (10 bytes each: 8 of significand, 2 of sign and exponent, the
//              integer bit made consistent with the exponent as the unit stores it) and a double
//              (8 bytes), through every operation both ways; and in the pair arithmetic, where the
//              pair form holds them, each result given up or the unit's.
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/effective_radiation_block.h"
#include "oracle.h"
#include "support/extended_operands.h"

namespace {

using effrad::SoftExtended;
using effrad::fuzz::expect;

// Reads n bytes (zeros past the end).
std::uint64_t take(const std::uint8_t*& data, std::size_t& size, std::size_t n) {
    std::uint64_t value = 0;
    const std::size_t k = n < size ? n : size;
    std::memcpy(&value, data, k);
    data += k;
    size -= k;
    return value;
}

// A value of [low, high] from 8 bytes: anywhere, or a decimal with up to three places.
double in_range(std::uint64_t bits, double low, double high, bool typed) {
    const double fraction = static_cast<double>(bits >> 11u) * 0x1p-53;
    const double x = low + (high - low) * fraction;
    if (!typed) return x < low ? low : (x > high ? high : x);
    const double scale = 1000.0;
    const auto steps = static_cast<long long>(x * scale);
    return static_cast<double>(steps) / scale;
}

std::string text(SoftExtended x) {
    char buffer[40];
    static_cast<void>(std::snprintf(buffer, sizeof buffer, "%04X:%016" PRIX64, x.sign_exponent(),
                                    x.significand()));
    return buffer;
}

SoftExtended operand(std::uint64_t significand, std::uint64_t sign_exponent) {
    const auto field = static_cast<std::uint16_t>(sign_exponent);
    const bool normal = (field & 0x7FFFu) != 0;
    significand = normal ? significand | (1ull << 63u) : significand & ~(1ull << 63u);
    return SoftExtended::from_bits(field, significand);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace effrad::test_support;
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    if ((mode & 1u) == 0) {
        const bool typed = (mode & 2u) != 0;
        effrad::Entries e;
        if ((mode & 4u) != 0) {
            // Next to the entries whose flux hangs on the last bit (tests/data): one of them, each
            // real entry moved by up to 128 units in its last place.
            static const std::vector<effrad::Entries> sensitive = sensitive_entries();
            e = sensitive[take(data, size, 1) % sensitive.size()];
            for (double effrad::Entries::*field :
                 {&effrad::Entries::T, &effrad::Entries::TD, &effrad::Entries::N,
                  &effrad::Entries::T0, &effrad::Entries::D}) {
                const auto steps = static_cast<std::int8_t>(take(data, size, 1));
                e.*field = std::bit_cast<double>(std::bit_cast<std::uint64_t>(e.*field) +
                                                 static_cast<std::uint64_t>(steps));
            }
        } else {
            e.T = in_range(take(data, size, 8), -30, 50, typed);
            e.TD = in_range(take(data, size, 8), -30, 50, typed);
            e.N = in_range(take(data, size, 8), 0, 1, typed);
            e.GS = static_cast<std::int16_t>(take(data, size, 1) % 91);
            e.T0 = in_range(take(data, size, 8), -50, 200, typed);
            e.D = in_range(take(data, size, 8), 0, 1, typed);
        }
        const effrad::Quantities soft = effrad::compute_effective_radiation_software(e);
        const effrad::Quantities unit = effrad::compute_effective_radiation_x87(e);
        const auto describe = [&](const char* path, double F0) {
            char buffer[220];
            static_cast<void>(std::snprintf(buffer, sizeof buffer,
                                            "%s, entries %a %a %a %d %a %a: F0 %a, the unit's %a",
                                            path, e.T, e.TD, e.N, e.GS, e.T0, e.D, F0, unit.F0));
            return std::string(buffer);
        };
        expect(same_bits(soft, unit), [&] { return describe("SoftExtended", soft.F0); });
        // The estimate in double arithmetic lies within its bound (its analysis, half of it),
        // or is the very zero where the bound is zero.
        const effrad::FluxEstimate estimate = effrad::estimate_flux(e);
        if (estimate.bound == 0) {
            expect(same_bits(estimate.F0, unit.F0),
                   [&] { return describe("the estimate, exact", estimate.F0); });
        } else if (std::isfinite(estimate.bound)) {
            expect(std::abs(estimate.F0 - unit.F0) <= estimate.bound / 2, [&] {
                return describe(("the estimate, bound " + std::to_string(estimate.bound)).c_str(),
                                estimate.F0);
            });
        }
        for (const effrad::block::Lanes& kernel : effrad::block::usable_kernels()) {
            effrad::Quantities lanes;
            effrad::block::compute_entries({&e, 1}, {&lanes, 1}, kernel.compute);
            expect(same_bits(lanes, unit), [&] {
                return describe((std::to_string(kernel.width) + " lanes").c_str(), lanes.F0);
            });
        }
        return 0;
    }
    const std::uint64_t sa = take(data, size, 8);
    const std::uint64_t ea = take(data, size, 2);
    const std::uint64_t sb = take(data, size, 8);
    const std::uint64_t eb = take(data, size, 2);
    const auto d = std::bit_cast<double>(take(data, size, 8));
    const SoftExtended a = operand(sa, ea);
    const SoftExtended b = operand(sb, eb);
    const auto both = [&] { return text(a) + ", " + text(b); };
    expect(identical(a + b, x87_add(a, b)), [&] { return "sum of " + both(); });
    expect(identical(a - b, x87_subtract(a, b)), [&] { return "difference of " + both(); });
    expect(identical(a * b, x87_multiply(a, b)), [&] { return "product of " + both(); });
    expect(same_bits(static_cast<double>(a), x87_narrow(a)), [&] { return "narrowed " + text(a); });
    if (pair_operand(a) && pair_operand(b)) {
        const effrad::PairExtended<double> x = pair_of(a);
        const effrad::PairExtended<double> y = pair_of(b);
        expect(pair_result_right(x + y, x87_add(a, b)), [&] { return "pair sum of " + both(); });
        expect(pair_result_right(x - y, x87_subtract(a, b)),
               [&] { return "pair difference of " + both(); });
        expect(pair_result_right(x * y, x87_multiply(a, b)),
               [&] { return "pair product of " + both(); });
    }
    expect(identical(SoftExtended(d), x87_widen(d)),
           [&] { return "widened " + std::to_string(std::bit_cast<std::uint64_t>(d)); });
    return 0;
}
