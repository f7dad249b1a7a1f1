// The formulas of the flux, written once over the extended arithmetic (effective_radiation.cpp
// instantiates them for the x87 unit and for the software types; a test tool for other formats).
#pragma once

#include "model/effective_radiation.h"
#include "model/pair_extended.h"
#include "model/soft_extended.h"

namespace effrad {

template <class Extended>
struct ExtendedConstants;

// The stored quantities of one computation, or of several side by side: D is a double, or a vector
// of doubles for the arithmetic that computes over lanes.
template <class D>
struct StoredQuantities {
    D F1;
    D KT;
    D KV;
    D COB;
    D KOB;
    D F0;
};

namespace formulas {

// What a stored double becomes in a formula: a value of X, or for the pair arithmetic a double it
// knows to be exact (which becomes a pair where it meets one, by shorter ways).
template <class X>
struct Widened {
    using type = X;
};
template <class L>
struct Widened<PairExtended<L>> {
    using type = ExactDouble<L>;
};

// A stored double read into a formula (exact), and a formula's value stored (rounded).
template <class X, class D>
EFFRAD_SOFT_EXTENDED_INLINE typename Widened<X>::type widen(D d) {
    return static_cast<typename Widened<X>::type>(d);
}
template <class D, class X>
EFFRAD_SOFT_EXTENDED_INLINE D store(X x) {
    return static_cast<D>(x);
}

// (t + 273.15)⁴ as x⁴ = (x²)², each product rounded to the extended format.
template <class X, class D>
EFFRAD_SOFT_EXTENDED_INLINE X fourth_power_kelvin(D t) {
    using C = ExtendedConstants<X>;
    const X x = widen<X>(t) + C::KELVIN;
    const X x2 = x * x;
    return x2 * x2;
}

}  // namespace formulas

// The computation over the extended type X: any type with +, -, * rounded to its format, an
// explicit conversion from the stored type D (exact) and to it (rounded), and its
// ExtendedConstants<X>. COB is the cloud coefficient of the entries' latitude.
template <class X, class D>
EFFRAD_SOFT_EXTENDED_INLINE StoredQuantities<D> compute_stored(D T, D TD, D N, D COB, D T0, D D_) {
    using C = ExtendedConstants<X>;
    using formulas::fourth_power_kelvin;
    using formulas::store;
    using formulas::widen;

    StoredQuantities<D> q;
    q.F1 = store<D>(fourth_power_kelvin<X>(T) * C::STBO);
    // The fourth power of T is computed again rather than recovered from F1: F1 holds it only
    // multiplied by STBO and rounded to double.
    q.KT = store<D>((fourth_power_kelvin<X>(T0) - fourth_power_kelvin<X>(T)) * C::STBO);
    q.KV = store<D>(C::KV_BASE - widen<X>(TD) * C::KV_SLOPE);
    q.COB = COB;
    q.KOB = store<D>(C::ONE - (widen<X>(N) * widen<X>(N)) * widen<X>(q.COB));
    // With D = 0 the product is a zero carrying the sign of the bracket: a colder surface gives
    // -0, which the result line shows as "-0.00".
    q.F0 = store<D>(((widen<X>(q.KV) * widen<X>(q.F1)) * widen<X>(q.KOB) + widen<X>(q.KT)) *
                    widen<X>(D_));
    return q;
}

template <class X>
Quantities compute_with(const Entries& entries) {
    const StoredQuantities<double> s = compute_stored<X, double>(
        entries.T, entries.TD, entries.N, cloud_coefficient(entries.GS), entries.T0, entries.D);
    return {s.F1, s.KT, s.KV, s.COB, s.KOB, s.F0};
}

}  // namespace effrad
