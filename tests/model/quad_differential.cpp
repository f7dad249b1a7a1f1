// The computation in IEEE quadruple precision (what long double is on ARM64 and WebAssembly) beside
// the x87 unit's, over random admissible entries: prints the entries whose quantities differ, with
// the x87 unit's F0 (the table of such entries in the unit tests comes from this run).
// Usage: effrad_quad_differential COUNT [SEED]
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "model/effective_radiation_formulas.h"
#include "model/extended_constants.h"
#include "support/extended_operands.h"

namespace effrad {

__extension__ using Quad = __float128;

// The quadruple numbers nearest to the decimals, as a long double literal gives them there: each a
// quotient of two integers exact in the format, rounded once.
template <>
struct ExtendedConstants<Quad> {
    static inline const Quad STBO = Quad(567) / Quad(10000000000);
    static inline const Quad KELVIN = Quad(27315) / Quad(100);
    static inline const Quad KV_BASE = Quad(264) / Quad(1000);
    static inline const Quad KV_SLOPE = Quad(57) / Quad(10000);
    static inline const Quad ONE = Quad(1);
};

}  // namespace effrad

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 300000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    effrad::set_up_arithmetic();
    std::mt19937_64 random(seed);
    long differ = 0;
    for (long i = 0; i < count; ++i) {
        const effrad::Entries e = effrad::test_support::admissible_entries(random);
        const effrad::Quantities x87 = effrad::compute_effective_radiation_x87(e);
        const effrad::Quantities quad = effrad::compute_with<effrad::Quad>(e);
        if (effrad::test_support::same_bits(x87, quad)) continue;
        ++differ;
        std::printf(
            "{{%.17g, %.17g, %.17g, %d, %.17g, %.17g}, %a}, // F1 %d KT %d KV %d KOB %d F0 %d\n",
            e.T, e.TD, e.N, e.GS, e.T0, e.D, x87.F0, x87.F1 != quad.F1, x87.KT != quad.KT,
            x87.KV != quad.KV, x87.KOB != quad.KOB, x87.F0 != quad.F0);
    }
    static_cast<void>(std::fprintf(stderr, "%ld of %ld entries differ\n", differ, count));
    return 0;
}
