// The two-lane kernel, in the instructions every processor of the target has.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("schedule-insns", "sched-pressure")  // see effective_radiation_block.h
#endif

#include "model/effective_radiation_block.h"

namespace effrad::block {

void compute_2(const Columns& in, QuantityColumns& out, std::size_t count) {
#if defined(__wasm__)
    // Four lanes, each operation two f64x2 operations side by side. The engine compiles the
    // WebAssembly in its order without scheduling it again, and the pair arithmetic's long chains
    // of dependent operations, one chain after another on two lanes, kept the processor waiting:
    // 106 ns an entry in Chromium against 134.
    compute<lanes::Doubles4>(in, out, count);
#elif EFFRAD_HAS_VECTOR_EXTENSIONS
    compute<lanes::Doubles2>(in, out, count);
#else
    compute<double>(in, out, count);
#endif
}

}  // namespace effrad::block
