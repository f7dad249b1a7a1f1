// The two-lane kernel, in the instructions every processor of the target has.
// GCC schedules instructions before register allocation only when asked: that interleaves the two
// groups of lanes the kernel computes at once, and makes it about a third faster.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("schedule-insns", "sched-pressure")
#endif

#include "model/effective_radiation_block.h"

namespace effrad::block {

void compute_2(const Columns& in, QuantityColumns& out, std::size_t count) {
#if EFFRAD_HAS_VECTOR_EXTENSIONS
    compute<lanes::Doubles2, 2>(in, out, count);
#else
    compute<double, 2>(in, out, count);
#endif
}

}  // namespace effrad::block
