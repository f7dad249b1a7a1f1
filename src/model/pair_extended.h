// The x87 extended format on a machine's double arithmetic, for speed over arrays: a value x with a
// 64-bit significand held as the double nearest to it, h (ties to even, as the unit stores it), and
// the rest, l = x - h, which has at most 11 significant bits and so is a double too. Narrowing to a
// double is then h itself, and widening a double d is (d, 0).
//
// Each sum or product is first computed as an unevaluated pair of doubles Y = yh + yl (error-free
// transformations: TwoSum, and the product's error from a fused multiply-add or Dekker's
// splitting), together with a bound of its distance from the exact result X, and then rounded to
// the 64-bit grid: yh lies on that grid, so the rounding is that of yl to a multiple of the grid's
// step g, done by adding and subtracting 1.5·2^52·g. When Y is exact (bound 0), ties round to even
// as the unit rounds them. When it is not, the rounding of Y is that of X unless Y lies within the
// bound of a midpoint of the grid; there, and wherever a result leaves the range 2^-800..2^800 in
// which none of these steps can underflow or overflow, the operation gives up and returns a NaN,
// which every later operation passes on. The caller computes such an entry again with SoftExtended.
//
// The type is written over a lane type L: a double, or a vector of doubles (GCC's and Clang's
// vector extensions), so that one piece of code computes one entry or several at once. Nothing
// branches on the values: selects and bit operations only.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "model/soft_extended.h"

#if defined(__GNUC__) || defined(__clang__)
#define EFFRAD_HAS_VECTOR_EXTENSIONS 1
#else
#define EFFRAD_HAS_VECTOR_EXTENSIONS 0
#endif

namespace effrad {

namespace lanes {

// What the pair arithmetic needs of a lane type: its bits, comparisons giving masks, selects, and
// the error of a product.
template <class L>
struct Lane;

template <>
struct Lane<double> {
    using Bits = std::uint64_t;
    using Mask = bool;
    static constexpr int width = 1;
    EFFRAD_SOFT_EXTENDED_INLINE static Bits bits(double d) {
        Bits b = 0;
        std::memcpy(&b, &d, sizeof b);
        return b;
    }
    EFFRAD_SOFT_EXTENDED_INLINE static double value(Bits b) {
        double d = 0;
        std::memcpy(&d, &b, sizeof d);
        return d;
    }
    EFFRAD_SOFT_EXTENDED_INLINE static double select(Mask m, double a, double b) {
        return m ? a : b;
    }
    EFFRAD_SOFT_EXTENDED_INLINE static Mask both(Mask a, Mask b) {
        return (static_cast<unsigned>(a) & static_cast<unsigned>(b)) != 0;
    }
    EFFRAD_SOFT_EXTENDED_INLINE static Mask either(Mask a, Mask b) {
        return (static_cast<unsigned>(a) | static_cast<unsigned>(b)) != 0;
    }
    EFFRAD_SOFT_EXTENDED_INLINE static Mask bits_equal(Bits a, Bits b) { return a == b; }
    EFFRAD_SOFT_EXTENDED_INLINE static Mask negate(Mask a) { return !a; }
    EFFRAD_SOFT_EXTENDED_INLINE static Mask sign_differs(Bits a, Bits b) {
        return ((a ^ b) >> 63u) != 0;
    }
    EFFRAD_SOFT_EXTENDED_INLINE static double fma(double a, double b, double c) {
        return std::fma(a, b, c);
    }
    static constexpr double splat(double x) { return x; }
};

#if EFFRAD_HAS_VECTOR_EXTENSIONS
using Doubles2 = double __attribute__((vector_size(16)));
using Doubles4 = double __attribute__((vector_size(32)));
using Doubles8 = double __attribute__((vector_size(64)));
using Words2 = std::uint64_t __attribute__((vector_size(16)));
using Words4 = std::uint64_t __attribute__((vector_size(32)));
using Words8 = std::uint64_t __attribute__((vector_size(64)));
using Masks2 = std::int64_t __attribute__((vector_size(16)));
using Masks4 = std::int64_t __attribute__((vector_size(32)));
using Masks8 = std::int64_t __attribute__((vector_size(64)));

template <class L, class B, class M, int N>
struct VectorLane {
    using Bits = B;
    using Mask = M;
    static constexpr int width = N;
    EFFRAD_SOFT_EXTENDED_INLINE static Bits bits(L d) { return reinterpret_cast<Bits>(d); }
    EFFRAD_SOFT_EXTENDED_INLINE static L value(Bits b) { return reinterpret_cast<L>(b); }
    EFFRAD_SOFT_EXTENDED_INLINE static L select(Mask m, L a, L b) { return m ? a : b; }
    EFFRAD_SOFT_EXTENDED_INLINE static Mask both(Mask a, Mask b) { return a & b; }
    EFFRAD_SOFT_EXTENDED_INLINE static Mask either(Mask a, Mask b) { return a | b; }
    EFFRAD_SOFT_EXTENDED_INLINE static Mask bits_equal(Bits a, Bits b) { return a == b; }
    EFFRAD_SOFT_EXTENDED_INLINE static Mask negate(Mask a) { return ~a; }
    EFFRAD_SOFT_EXTENDED_INLINE static Mask sign_differs(Bits a, Bits b) {
        return reinterpret_cast<Mask>(a ^ b) < 0;
    }
    EFFRAD_SOFT_EXTENDED_INLINE static L fma(L a, L b, L c) {
#if defined(__FMA__) && defined(__x86_64__)
        if constexpr (N == 2) return __builtin_ia32_vfmaddpd(a, b, c);
        if constexpr (N == 4) return __builtin_ia32_vfmaddpd256(a, b, c);
#endif
#if defined(__AVX512F__)
        if constexpr (N == 8)
            return __builtin_ia32_vfmaddpd512_mask(a, b, c, static_cast<unsigned char>(0xFF), 4);
#endif
        L r{};
        for (int i = 0; i < N; ++i)
            r[i] = std::fma(a[i], b[i], c[i]);
        return r;
    }
};

// Each width only where the target has registers of it (passing wider vectors would change the
// ABI), and four in WebAssembly, whose kernel computes on two f64x2 at a time (always inlined: no
// such vector crosses a call).
template <>
struct Lane<Doubles2> : VectorLane<Doubles2, Words2, Masks2, 2> {
    static constexpr Doubles2 splat(double x) { return Doubles2{x, x}; }
};
#if defined(__AVX__) || defined(__wasm__)
template <>
struct Lane<Doubles4> : VectorLane<Doubles4, Words4, Masks4, 4> {
    static constexpr Doubles4 splat(double x) { return Doubles4{x, x, x, x}; }
};
#endif
#if defined(__AVX512F__)
template <>
struct Lane<Doubles8> : VectorLane<Doubles8, Words8, Masks8, 8> {
    static constexpr Doubles8 splat(double x) { return Doubles8{x, x, x, x, x, x, x, x}; }
};
#endif
#endif

}  // namespace lanes

template <class L>
class PairExtended;

// A double read into the pair arithmetic: the extended value whose rest is known to be zero, with
// shorter sums and products (a product of two is exact in a pair).
template <class L>
struct ExactDouble {
    EFFRAD_SOFT_EXTENDED_INLINE explicit ExactDouble(L d) : value(d) {}
    EFFRAD_SOFT_EXTENDED_INLINE operator PairExtended<L>() const {
        return PairExtended<L>(value, L{});
    }
    EFFRAD_SOFT_EXTENDED_INLINE friend PairExtended<L> operator*(ExactDouble x, ExactDouble y) {
        return PairExtended<L>::product_of_doubles(x.value, y.value);
    }
    L value;
};

template <class L>
class PairExtended {
    using Lane = lanes::Lane<L>;
    using Bits = typename Lane::Bits;
    using Mask = typename Lane::Mask;

public:
    constexpr PairExtended() = default;
    constexpr PairExtended(L h, L l) : h_(h), l_(l) {}

    EFFRAD_SOFT_EXTENDED_INLINE explicit operator L() const { return h_; }

    constexpr L high() const { return h_; }
    constexpr L low() const { return l_; }

    EFFRAD_SOFT_EXTENDED_INLINE friend PairExtended operator+(PairExtended x, PairExtended y) {
        return sum(x.h_, x.l_, y.h_, y.l_);
    }
    EFFRAD_SOFT_EXTENDED_INLINE friend PairExtended operator-(PairExtended x, PairExtended y) {
        return sum(x.h_, x.l_, -y.h_, -y.l_);
    }

    EFFRAD_SOFT_EXTENDED_INLINE friend PairExtended operator+(PairExtended x, ExactDouble<L> y) {
        return sum_with_double(x.h_, x.l_, y.value);
    }
    EFFRAD_SOFT_EXTENDED_INLINE friend PairExtended operator+(ExactDouble<L> x, PairExtended y) {
        return sum_with_double(y.h_, y.l_, x.value);
    }
    EFFRAD_SOFT_EXTENDED_INLINE friend PairExtended operator-(PairExtended x, ExactDouble<L> y) {
        return sum_with_double(x.h_, x.l_, -y.value);
    }
    EFFRAD_SOFT_EXTENDED_INLINE friend PairExtended operator-(ExactDouble<L> x, PairExtended y) {
        return sum_with_double(-y.h_, -y.l_, x.value);
    }
    EFFRAD_SOFT_EXTENDED_INLINE friend PairExtended operator*(PairExtended x, ExactDouble<L> y) {
        return product_with_double(x.h_, x.l_, y.value);
    }
    EFFRAD_SOFT_EXTENDED_INLINE friend PairExtended operator*(ExactDouble<L> x, PairExtended y) {
        return product_with_double(y.h_, y.l_, x.value);
    }
    EFFRAD_SOFT_EXTENDED_INLINE static PairExtended product_of_doubles(L a, L b) {
        // a·b = P + E exactly, and P is the double nearest to it: the pair itself.
        const L P = a * b;
        const L E = product_error(a, b, P);
        return round(P, E, L{}, Lane::either(a == 0.0, b == 0.0), P);
    }

    EFFRAD_SOFT_EXTENDED_INLINE friend PairExtended operator*(PairExtended x, PairExtended y) {
        const L a = x.h_;
        const L alpha = x.l_;
        const L b = y.h_;
        const L beta = y.l_;
        // X = a·b + a·β + α·b + α·β, with a·b = P + E exactly; α·β is below 2^-106 |X|.
        const L P = a * b;
        const L E = product_error(a, b, P);
        const L A = a * beta;
        const L B = alpha * b;
        const L S = E + (A + B);
        // Y = P + S exactly (|S| is below 2^-50 |P|, so two operations do).
        const L yh = P + S;
        const L yl = S - (yh - P);
        // Four roundings, each of at most 2^-53 of its result, and α·β left out (below 2^-53 |B|):
        // within 2^-51 (|A| + |B| + |E|) of X; the bound takes twice that. Zero when the product
        // is exact in a double.
        const L bound = 0x1p-50 * ((magnitude(A) + magnitude(B)) + magnitude(E));
        // A zero operand gives the product's zero, signed as the unit signs it.
        return round(yh, yl, bound, Lane::either(a == 0.0, b == 0.0), P);
    }

private:
    EFFRAD_SOFT_EXTENDED_INLINE static L magnitude(L x) {
#if defined(__wasm__) && EFFRAD_HAS_VECTOR_EXTENSIONS
        // WebAssembly's f64x2.abs clears the sign bit, as the mask does, in fewer instructions
        // than a mask constant of the module's (the kernel 104 against 106 ns an entry).
        if constexpr (Lane::width > 1) return __builtin_elementwise_abs(x);
#endif
        return Lane::value(Lane::bits(x) & Bits(Bits{} + 0x7FFFFFFFFFFFFFFFu));
    }

    // The error of the rounded product p = a·b: a·b - p exactly (no underflow).
    EFFRAD_SOFT_EXTENDED_INLINE static L product_error(L a, L b, L p) {
#if defined(__FMA__) || defined(__aarch64__)
        return Lane::fma(a, b, -p);
#else
        // Dekker's product with Veltkamp's splitting into halves of 26 and 27 bits.
        constexpr double kSplitter = 134217729.0;  // 2^27 + 1
        const L ca = kSplitter * a;
        const L a_hi = ca - (ca - a);
        const L a_lo = a - a_hi;
        const L cb = kSplitter * b;
        const L b_hi = cb - (cb - b);
        const L b_lo = b - b_hi;
        return ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo;
#endif
    }

    // s + e = a + b exactly, s the rounded sum (Knuth's TwoSum: no condition on the operands).
    EFFRAD_SOFT_EXTENDED_INLINE static void two_sum(L a, L b, L& s, L& e) {
        s = a + b;
        const L b_part = s - a;
        e = (a - (s - b_part)) + (b - b_part);
    }

    // X = a + α + b: three TwoSums leave X = yh + yl + se exactly.
    EFFRAD_SOFT_EXTENDED_INLINE static PairExtended sum_with_double(L a, L alpha, L b) {
        L s, e, S, se, yh, yl;
        two_sum(a, b, s, e);
        two_sum(e, alpha, S, se);
        two_sum(s, S, yh, yl);
        return round(yh, yl, magnitude(se), Lane::both(s == 0.0, alpha == 0.0), s);
    }

    // X = a·b + α·b, as the product of two pairs without the terms of b's zero rest.
    EFFRAD_SOFT_EXTENDED_INLINE static PairExtended product_with_double(L a, L alpha, L b) {
        const L P = a * b;
        const L E = product_error(a, b, P);
        const L B = alpha * b;
        const L S = E + B;
        const L yh = P + S;
        const L yl = S - (yh - P);
        // Two roundings of at most 2^-53 of their results: within 2^-52 (|B| + |E|) of X.
        const L bound = 0x1p-51 * (magnitude(B) + magnitude(E));
        return round(yh, yl, bound, Lane::either(a == 0.0, b == 0.0), P);
    }

    EFFRAD_SOFT_EXTENDED_INLINE static PairExtended sum(L a, L alpha, L b, L beta) {
        // X = a + b + α + β: four TwoSums leave X = yh + yl + se + te exactly.
        L s, e, t, te, S, se, yh, yl;
        two_sum(a, b, s, e);
        two_sum(alpha, beta, t, te);
        two_sum(e, t, S, se);
        two_sum(s, S, yh, yl);
        const L bound = magnitude(se) + magnitude(te);
        // An exact zero: a = -b and α = -β, and then a + b is the zero the unit gives (+0, or -0
        // from two negative zeros).
        return round(yh, yl, bound, Lane::both(s == 0.0, t == 0.0), s);
    }

    // Y = yh + yl (|yl| at most half an ulp of yh) rounded to the extended format, given an exact
    // result within `bound` of Y, or exactly `zero` where `is_zero`; NaN where that cannot decide,
    // or out of range.
    EFFRAD_SOFT_EXTENDED_INLINE static PairExtended round(L yh, L yl, L bound, Mask is_zero,
                                                          L zero) {
        const Bits hb = Lane::bits(yh);
        constexpr std::uint64_t kExponent = 0x7FF0000000000000u;
        constexpr std::uint64_t kFraction = 0x000FFFFFFFFFFFFFu;
        // 2^E for yh in [2^E, 2^(E+1)); the grid's step g is 2^(E-63). (Below a power of two the
        // grid is finer: where yh is one and yl takes Y below it, the operation gives up.)
        const L binade = Lane::value(hb & kExponent);
        const Mask beneath = Lane::both(Lane::bits_equal(hb & kFraction, Bits{} + 0),
                                        Lane::sign_differs(hb, Lane::bits(yl)));
        const L half_step = binade * 0x1p-64;
        const L K = half_step * 0x1.8p53;  // 1.5·2^52·g
        const L q = (yl + K) - K;          // yl to a multiple of g, ties to even
        const L off = magnitude(yl - q);
        // Where Y is exact (bound 0) that holds even at a tie, which the addition above broke to
        // even; elsewhere the error is below twice its bound, and X lies on Y's side of the
        // midpoint.
        const Mask decided = half_step - off >= bound + bound;
        const Mask in_range = Lane::both(binade >= 0x1p-800, binade <= 0x1p800);
        // Z = yh + q has 64 significant bits: h is its double, l the exact rest.
        const L h = yh + q;
        const L l = q - (h - yh);
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        const Mask good = Lane::both(Lane::both(decided, in_range), Lane::negate(beneath));
        return PairExtended(Lane::select(is_zero, zero, Lane::select(good, h, L{} + nan)),
                            Lane::select(is_zero, L{} + 0.0, l));
    }

    L h_{};
    L l_{};
};

}  // namespace effrad
