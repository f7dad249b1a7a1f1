// The formulas of the flux, written once over the extended arithmetic (effective_radiation.cpp
// instantiates them for the x87 unit and for the software type; a test tool for other formats).
#pragma once

#include "model/effective_radiation.h"
#include "model/soft_extended.h"

namespace effrad {

template <class Extended>
struct ExtendedConstants;

namespace formulas {

// A stored double read into a formula (exact), and a formula's value stored (rounded).
template <class X>
EFFRAD_SOFT_EXTENDED_INLINE X widen(double d) {
    return static_cast<X>(d);
}
template <class X>
EFFRAD_SOFT_EXTENDED_INLINE double store(X x) {
    return static_cast<double>(x);
}

// (t + 273.15)⁴ as x⁴ = (x²)², each product rounded to the extended format.
template <class X>
EFFRAD_SOFT_EXTENDED_INLINE X fourth_power_kelvin(double t) {
    using C = ExtendedConstants<X>;
    const X x = widen<X>(t) + C::KELVIN;
    const X x2 = x * x;
    return x2 * x2;
}

}  // namespace formulas

// The computation over the extended type X: any type with +, -, * rounded to its format, an
// explicit conversion from double (exact) and to double (rounded), and its ExtendedConstants<X>.
template <class X>
Quantities compute_with(const Entries& entries) {
    using C = ExtendedConstants<X>;
    using formulas::fourth_power_kelvin;
    using formulas::store;
    using formulas::widen;
    const double T = entries.T;
    const double TD = entries.TD;
    const double N = entries.N;
    const double T0 = entries.T0;
    const double D = entries.D;

    Quantities q;
    q.F1 = store(fourth_power_kelvin<X>(T) * C::STBO);
    // The fourth power of T is computed again rather than recovered from F1: F1 holds it only
    // multiplied by STBO and rounded to double.
    q.KT = store((fourth_power_kelvin<X>(T0) - fourth_power_kelvin<X>(T)) * C::STBO);
    q.KV = store(C::KV_BASE - widen<X>(TD) * C::KV_SLOPE);
    q.COB = cloud_coefficient(entries.GS);
    q.KOB = store(C::ONE - (widen<X>(N) * widen<X>(N)) * widen<X>(q.COB));
    // With D = 0 the product is a zero carrying the sign of the bracket: a colder surface gives
    // -0, which the result line shows as "-0.00".
    q.F0 =
        store(((widen<X>(q.KV) * widen<X>(q.F1)) * widen<X>(q.KOB) + widen<X>(q.KT)) * widen<X>(D));
    return q;
}

}  // namespace effrad
