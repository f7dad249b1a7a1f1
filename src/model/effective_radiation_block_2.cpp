// The two-lane kernel, in the instructions every processor of the target has.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("schedule-insns", "sched-pressure")  // see effective_radiation_block.h
#endif

#include "model/effective_radiation_block.h"

namespace effrad::block {

void compute_2(const Columns& in, QuantityColumns& out, std::size_t count) {
#if EFFRAD_HAS_VECTOR_EXTENSIONS
    compute<lanes::Doubles2>(in, out, count);
#else
    compute<double>(in, out, count);
#endif
}

}  // namespace effrad::block
