// Constants of the formulas, held as the extended values nearest to their decimals. In the
// software arithmetic they are spelled as their fields; on the x87 unit as long double literals
// (the L suffix matters: a double literal widened would be a different number). The unit tests
// check that both spellings are the same bits.
#pragma once

#include "model/arithmetic.h"
#include "model/pair_extended.h"
#include "model/soft_extended.h"

namespace effrad {

template <class Extended>
struct ExtendedConstants;

template <>
struct ExtendedConstants<SoftExtended> {
    // Stefan–Boltzmann constant, 5.67e-8 W·m⁻²·K⁻⁴
    static constexpr SoftExtended STBO = SoftExtended::from_bits(0x3FE6, 0xF3864F2DF354E235);
    // °C → K, 273.15
    static constexpr SoftExtended KELVIN = SoftExtended::from_bits(0x4007, 0x8893333333333333);
    // humidity factor at a dew point of 0 °C, 0.264
    static constexpr SoftExtended KV_BASE = SoftExtended::from_bits(0x3FFD, 0x872B020C49BA5E35);
    // decrease of the humidity factor per °C of dew point, 0.0057
    static constexpr SoftExtended KV_SLOPE = SoftExtended::from_bits(0x3FF7, 0xBAC710CB295E9E1B);
    static constexpr SoftExtended ONE = SoftExtended::from_bits(0x3FFF, 0x8000000000000000);
};

// The same values as the double nearest to each and the exact rest.
template <class L>
struct ExtendedConstants<PairExtended<L>> {
    static constexpr PairExtended<L> pair(double high, double low) {
        return {lanes::Lane<L>::splat(high), lanes::Lane<L>::splat(low)};
    }
    static constexpr PairExtended<L> STBO = pair(0x1.e70c9e5be6a9cp-25, 0x1.1a8p-79);
    static constexpr PairExtended<L> KELVIN = pair(0x1.1126666666666p+8, 0x1.998p-46);
    static constexpr PairExtended<L> KV_BASE = pair(0x1.0e5604189374cp-2, -0x1.cbp-57);
    static constexpr PairExtended<L> KV_SLOPE = pair(0x1.758e219652bd4p-8, -0x1.e5p-63);
    static constexpr PairExtended<L> ONE = pair(1.0, 0.0);
};

#if EFFRAD_HAS_X87
template <>
struct ExtendedConstants<long double> {
    static constexpr long double STBO = 5.67e-8L;
    static constexpr long double KELVIN = 273.15L;
    static constexpr long double KV_BASE = 0.264L;
    static constexpr long double KV_SLOPE = 0.0057L;
    static constexpr long double ONE = 1.0L;
};
#endif

}  // namespace effrad
