// The four-lane kernel: compiled for AVX2 and FMA, run only where the processor has them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("schedule-insns", "sched-pressure")  // see effective_radiation_block.h
#endif

#include "model/effective_radiation_block.h"

namespace effrad::block {

void compute_4(const Columns& in, QuantityColumns& out, std::size_t count) {
    compute<lanes::Doubles4>(in, out, count);
}

}  // namespace effrad::block
