// The x87 extended format done in software: a sign, a 15-bit biased exponent and a 64-bit
// significand with an explicit integer bit, and exactly the operations the model needs, each giving
// the bits the x87 unit gives in its set-up mode (64-bit precision, rounding to nearest with ties
// to even, every exception masked):
//   - widening a double (exact),
//   - addition, subtraction and multiplication, rounded once to 64 significant bits,
//   - narrowing to a double, rounded once to nearest-even in the double's own range (subnormals
//     included).
// Signed zeros follow the unit: x - x is +0, -0 + -0 is -0, a product's sign is the exclusive or.
// Results out of range become infinities (overflow) or subnormal extended values rounded once
// (underflow). NaNs are the unit's: an invalid operation (inf - inf, 0 * inf) gives its default
// NaN, the negative quiet NaN with significand 0xC000000000000000; a NaN operand is passed on
// quieted, and of two NaN operands the one with the larger significand.
//
// Every operation is written without branches that depend on the finite values (only selects and
// shifts clamped to range), so that a compiler can evaluate it over the lanes of a vector.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The rare cases out of line, so that the common ones inline into the formulas.
#if defined(__GNUC__) || defined(__clang__)
#define EFFRAD_SOFT_EXTENDED_RARE [[gnu::noinline, gnu::cold]]
#define EFFRAD_SOFT_EXTENDED_INLINE [[gnu::always_inline]] inline
#else
#define EFFRAD_SOFT_EXTENDED_RARE
#define EFFRAD_SOFT_EXTENDED_INLINE inline
#endif

namespace effrad {

namespace soft_extended_detail {

// A 128-bit unsigned number as two halves.
struct Wide {
    std::uint64_t hi;
    std::uint64_t lo;
};

inline Wide multiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    __extension__ using Product = unsigned __int128;
    const Product p = static_cast<Product>(a) * b;
    return {static_cast<std::uint64_t>(p >> 64u), static_cast<std::uint64_t>(p)};
#else
    const std::uint64_t a0 = a & 0xFFFFFFFFu;
    const std::uint64_t a1 = a >> 32u;
    const std::uint64_t b0 = b & 0xFFFFFFFFu;
    const std::uint64_t b1 = b >> 32u;
    const std::uint64_t p00 = a0 * b0;
    const std::uint64_t p01 = a0 * b1;
    const std::uint64_t p10 = a1 * b0;
    const std::uint64_t p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32u) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return {p11 + (p01 >> 32u) + (p10 >> 32u) + (middle >> 32u),
            (middle << 32u) | (p00 & 0xFFFFFFFFu)};
#endif
}

inline Wide add(Wide a, Wide b) {
    const std::uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + static_cast<std::uint64_t>(lo < a.lo), lo};
}

inline Wide subtract(Wide a, Wide b) {
    return {a.hi - b.hi - static_cast<std::uint64_t>(a.lo < b.lo), a.lo - b.lo};
}

// shift_right_jamming for n below 64.
inline Wide shift_right_jamming_below_64(Wide x, unsigned n) {
    const unsigned back = (64u - n) & 63u;
    const std::uint64_t into_lo = n == 0 ? 0 : x.hi << back;
    const std::uint64_t lost = n == 0 ? 0 : x.lo << back;
    return {x.hi >> n, (x.lo >> n) | into_lo | static_cast<std::uint64_t>(lost != 0)};
}

// Leading zeros of a nonzero number (128 for zero).
inline int leading_zeros(Wide x) {
    return x.hi != 0 ? std::countl_zero(x.hi) : 64 + std::countl_zero(x.lo);
}

// x · 2^n for n in 0..127.
inline Wide shift_left(Wide x, int n) {
    const auto s = static_cast<unsigned>(n & 63);
    const std::uint64_t carry = s == 0 ? 0 : x.lo >> (64u - s);
    const Wide small{(x.hi << s) | carry, x.lo << s};
    const Wide large{x.lo << s, 0};
    return n < 64 ? small : large;
}

// x / 2^n truncated, with every bit shifted out ORed into the lowest bit ("jamming"), so that
// rounding the result at any bit above the lowest two gives the rounding of the exact quotient.
// Any n >= 0.
inline Wide shift_right_jamming(Wide x, int n) {
    const int c = n < 128 ? n : 128;
    const auto s = static_cast<unsigned>(c & 63);
    // c in 0..63: both halves move down, the low half's lost bits are sticky.
    const std::uint64_t into_lo = s == 0 ? 0 : x.hi << (64u - s);
    const std::uint64_t lost_small = s == 0 ? 0 : x.lo << (64u - s);
    const Wide small{x.hi >> s,
                     (x.lo >> s) | into_lo | static_cast<std::uint64_t>(lost_small != 0)};
    // c in 64..127: the high half moves into the low one; the whole low half is lost.
    const std::uint64_t lost_high = s == 0 ? 0 : x.hi << (64u - s);
    const Wide large{0, (x.hi >> s) | static_cast<std::uint64_t>((lost_high | x.lo) != 0)};
    // c = 128: nothing but whether anything was there.
    const Wide all{0, static_cast<std::uint64_t>((x.hi | x.lo) != 0)};
    return c < 64 ? small : (c < 128 ? large : all);
}

// A double's bits and back (std::bit_cast is missing from some C++ libraries: Emscripten's).
inline std::uint64_t bits_of(double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}
inline double double_of(std::uint64_t bits) {
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

constexpr std::uint64_t kIntegerBit = 0x8000000000000000u;
constexpr std::uint64_t kQuietBit = 0x4000000000000000u;
constexpr int kMaxExponent = 0x7FFF;  // the biased exponent of infinities and NaNs
constexpr int kBias = 16383;

}  // namespace soft_extended_detail

class SoftExtended {
public:
    constexpr SoftExtended() = default;

    // The extended value with these fields: sign and biased exponent as the unit stores them in the
    // top 16 bits, and the 64-bit significand with its integer bit.
    static constexpr SoftExtended from_bits(std::uint16_t sign_exponent,
                                            std::uint64_t significand) {
        SoftExtended x;
        x.sign_exponent_ = sign_exponent;
        x.significand_ = significand;
        return x;
    }
    constexpr std::uint16_t sign_exponent() const { return sign_exponent_; }
    constexpr std::uint64_t significand() const { return significand_; }

    // The double, exactly.
    EFFRAD_SOFT_EXTENDED_INLINE explicit SoftExtended(double d) {
        using namespace soft_extended_detail;
        const auto bits = bits_of(d);
        const auto field = static_cast<unsigned>((bits >> 52u) & 0x7FFu);
        if (field - 1u < 0x7FEu) [[likely]] {  // a normal double
            significand_ = kIntegerBit | (bits << 11u);
            sign_exponent_ =
                static_cast<std::uint16_t>(((bits >> 48u) & 0x8000u) | (field + kBias - 1023));
            return;
        }
        *this = widen_general(bits);
    }

private:
    EFFRAD_SOFT_EXTENDED_RARE static SoftExtended widen_general(std::uint64_t bits) {
        using namespace soft_extended_detail;
        SoftExtended result;
        const std::uint64_t fraction = bits & 0x000FFFFFFFFFFFFFu;
        const auto exponent = static_cast<int>((bits >> 52u) & 0x7FFu);
        const auto sign = static_cast<int>(bits >> 63u);
        // Normal: the fraction under an explicit integer bit. Subnormal: normalized, the exponent
        // lowered by the shift. Zero stays zero; infinity and NaN (quieted) keep their fraction.
        const int shift = std::countl_zero(fraction) - 11;  // 1..52 for a subnormal's fraction
        const bool subnormal = exponent == 0 && fraction != 0;
        const bool zero = exponent == 0 && fraction == 0;
        const bool special = exponent == 0x7FF;
        const std::uint64_t normal_significand = kIntegerBit | (fraction << 11u);
        const std::uint64_t subnormal_significand = fraction
                                                    << static_cast<unsigned>((shift + 11) & 63);
        const std::uint64_t special_significand =
            normal_significand | (fraction != 0 ? kQuietBit : 0);
        result.significand_ =
            zero ? 0
                 : (subnormal ? subnormal_significand
                              : (special ? special_significand : normal_significand));
        const int extended_exponent =
            zero ? 0
                 : (subnormal ? kBias - 1022 - shift
                              : (special ? kMaxExponent : exponent - 1023 + kBias));
        result.sign_exponent_ = static_cast<std::uint16_t>((sign << 15) | extended_exponent);
        return result;
    }

public:
    // Rounded to nearest-even in the double format: out of its range to an infinity, below it to a
    // subnormal or zero, with one rounding.
    EFFRAD_SOFT_EXTENDED_INLINE explicit operator double() const {
        using namespace soft_extended_detail;
        // A normal extended number in the normal range of doubles: 53 bits kept, rounded on 11.
        const auto double_field = static_cast<unsigned>((sign_exponent_ & 0x7FFF) - kBias + 1023);
        if (double_field - 1u < 0x7FEu) [[likely]] {
            const std::uint64_t kept = (significand_ >> 11u) & 0x000FFFFFFFFFFFFFu;
            const std::uint64_t round = (significand_ >> 10u) & 1u;
            const std::uint64_t sticky = static_cast<std::uint64_t>((significand_ & 0x3FFu) != 0);
            // A carry out of the fraction raises the exponent field (to infinity at the top).
            const std::uint64_t magnitude =
                ((static_cast<std::uint64_t>(double_field) << 52u) | kept) +
                (round & (sticky | (kept & 1u)));
            return double_of((static_cast<std::uint64_t>(sign_exponent_ >> 15) << 63u) | magnitude);
        }
        return narrow_general();
    }

private:
    EFFRAD_SOFT_EXTENDED_RARE double narrow_general() const {
        using namespace soft_extended_detail;
        const int sign = sign_exponent_ >> 15;
        const int exponent = sign_exponent_ & 0x7FFF;
        // The value as significand · 2^(e - bias - 63) with the integer bit set (extended
        // subnormals normalized; a zero keeps 0).
        const int shift = significand_ == 0 ? 0 : std::countl_zero(significand_);
        const std::uint64_t normalized = significand_ << static_cast<unsigned>(shift);
        const int e = (exponent == 0 ? 1 : exponent) - shift;
        int double_exponent = e - kBias + 1023;
        // Keep 53 bits, fewer for a subnormal double; round on the rest.
        const int drop = 11 + (double_exponent <= 0 ? 1 - double_exponent : 0);
        double_exponent = double_exponent <= 0 ? 0 : double_exponent;
        const Wide kept = shift_right_jamming(Wide{normalized, 0}, drop);
        const std::uint64_t round = kept.lo >> 63u;
        const std::uint64_t sticky = static_cast<std::uint64_t>((kept.lo << 1u) != 0);
        const std::uint64_t rounded = kept.hi + (round & (sticky | (kept.hi & 1u)));
        // The integer bit, once rounded, adds into the exponent field: a carry out of the
        // significand raises the exponent, a subnormal rounded up becomes the least normal.
        const std::uint64_t finite_magnitude =
            (double_exponent > 0 ? static_cast<std::uint64_t>(double_exponent - 1) << 52u : 0) +
            rounded;
        const std::uint64_t infinity = 0x7FF0000000000000u;
        const std::uint64_t magnitude =
            exponent == kMaxExponent
                ? infinity | ((significand_ << 1u) >> 12u) |
                      ((significand_ << 1u) != 0 ? 0x0008000000000000u : 0)  // NaN, quieted
                : (significand_ == 0 ? 0
                                     : (double_exponent >= 0x7FF || finite_magnitude > infinity
                                            ? infinity
                                            : finite_magnitude));
        return double_of((static_cast<std::uint64_t>(sign) << 63u) | magnitude);
    }

public:
    EFFRAD_SOFT_EXTENDED_INLINE friend SoftExtended operator+(SoftExtended a, SoftExtended b) {
        return sum(a, b, false);
    }
    EFFRAD_SOFT_EXTENDED_INLINE friend SoftExtended operator-(SoftExtended a, SoftExtended b) {
        return sum(a, b, true);
    }

    EFFRAD_SOFT_EXTENDED_INLINE friend SoftExtended operator*(SoftExtended a, SoftExtended b) {
        using namespace soft_extended_detail;
        const auto fa = static_cast<unsigned>(a.sign_exponent_ & 0x7FFF);
        const auto fb = static_cast<unsigned>(b.sign_exponent_ & 0x7FFF);
        if (fa - 1u < 0x7FFEu && fb - 1u < 0x7FFEu) [[likely]] {  // both normal
            const Wide p = multiply(a.significand_, b.significand_);
            // The product is in [2^126, 2^128): its top bit brought to bit 127.
            const std::uint64_t top = p.hi >> 63u;
            const std::uint64_t hi = top != 0 ? p.hi : (p.hi << 1u) | (p.lo >> 63u);
            const std::uint64_t lo = top != 0 ? p.lo : p.lo << 1u;
            const int e = static_cast<int>(fa + fb + top) - kBias;
            if (static_cast<unsigned>(e) - 1u < 0x7FFEu) [[likely]] {
                const int sign = (a.sign_exponent_ ^ b.sign_exponent_) & 0x8000;
                return round_normal(sign, e, hi, lo);
            }
        }
        return multiply_general(a, b);
    }

private:
    // hi:lo (top bit set) · 2^(e - bias - 127) with e in the normal range, rounded on lo; a carry
    // out of the significand raises the exponent, to infinity at the top.
    EFFRAD_SOFT_EXTENDED_INLINE static SoftExtended round_normal(int sign, int e, std::uint64_t hi,
                                                                 std::uint64_t lo) {
        using namespace soft_extended_detail;
        const std::uint64_t round = lo >> 63u;
        const std::uint64_t sticky = static_cast<std::uint64_t>((lo << 1u) != 0);
        const std::uint64_t rounded = hi + (round & (sticky | (hi & 1u)));
        const bool carry = rounded == 0;
        const int e_rounded = e + static_cast<int>(carry);
        const std::uint64_t significand = carry ? kIntegerBit : rounded;
        return e_rounded == kMaxExponent
                   ? infinity(sign >> 15)
                   : from_bits(static_cast<std::uint16_t>(sign | e_rounded), significand);
    }

    EFFRAD_SOFT_EXTENDED_RARE static SoftExtended multiply_general(SoftExtended a, SoftExtended b) {
        using namespace soft_extended_detail;
        const int sign = (a.sign_exponent_ ^ b.sign_exponent_) >> 15;
        const int ea = a.sign_exponent_ & 0x7FFF;
        const int eb = b.sign_exponent_ & 0x7FFF;
        // Normalized operands (subnormals shifted up, their exponents below 1).
        const int za = a.significand_ == 0 ? 0 : std::countl_zero(a.significand_);
        const int zb = b.significand_ == 0 ? 0 : std::countl_zero(b.significand_);
        const std::uint64_t ma = a.significand_ << static_cast<unsigned>(za);
        const std::uint64_t mb = b.significand_ << static_cast<unsigned>(zb);
        const Wide product = multiply(ma, mb);
        // The product is in [2^126, 2^128): bring its top bit to bit 127.
        const int low_top = static_cast<int>(product.hi >> 63u) ^ 1;
        const Wide normalized = shift_left(product, low_top);
        const int exponent =
            (ea == 0 ? 1 : ea) - za + (eb == 0 ? 1 : eb) - zb - kBias + 1 - low_top;
        const bool zero = a.significand_ == 0 || b.significand_ == 0;
        const SoftExtended finite =
            zero ? signed_zero(sign) : round_and_pack(sign, exponent, normalized);
        if (ea == kMaxExponent || eb == kMaxExponent) [[unlikely]] {
            return special_product(a, b, sign);
        }
        return finite;
    }

public:
    // The bits are the value: two extended numbers are identical when their fields are.
    friend constexpr bool identical(SoftExtended a, SoftExtended b) {
        return a.sign_exponent_ == b.sign_exponent_ && a.significand_ == b.significand_;
    }

private:
    static SoftExtended signed_zero(int sign) {
        return from_bits(static_cast<std::uint16_t>(sign << 15), 0);
    }
    static SoftExtended default_nan() {
        return from_bits(0xFFFF,
                         soft_extended_detail::kIntegerBit | soft_extended_detail::kQuietBit);
    }
    static SoftExtended infinity(int sign) {
        return from_bits(static_cast<std::uint16_t>((sign << 15) | 0x7FFF),
                         soft_extended_detail::kIntegerBit);
    }

    // m · 2^(exponent - bias - 127), m with its top bit at bit 127, rounded to the format.
    static SoftExtended round_and_pack(int sign, int exponent, soft_extended_detail::Wide m) {
        using namespace soft_extended_detail;
        // Below the normal range: shifted to the subnormals' scale first, rounded once there.
        const bool tiny = exponent <= 0;
        const Wide scaled = shift_right_jamming(m, tiny ? 1 - exponent : 0);
        const int e = tiny ? 0 : exponent;
        const std::uint64_t round = scaled.lo >> 63u;
        const std::uint64_t sticky = static_cast<std::uint64_t>((scaled.lo << 1u) != 0);
        const std::uint64_t rounded = scaled.hi + (round & (sticky | (scaled.hi & 1u)));
        // A carry out of the significand (all ones rounded up) is 2^64: the integer bit one place
        // up. A subnormal rounded up to the integer bit is the least normal number.
        const bool carry = rounded == 0 && scaled.hi != 0;
        const std::uint64_t significand = carry ? kIntegerBit : rounded;
        const int e_rounded = carry ? e + 1 : (e == 0 && (rounded & kIntegerBit) != 0 ? 1 : e);
        const SoftExtended finite =
            from_bits(static_cast<std::uint16_t>((sign << 15) | (e_rounded & 0x7FFF)), significand);
        return e_rounded >= kMaxExponent ? infinity(sign) : finite;
    }

    // a + b (or a - b): the operand of larger magnitude first, the other aligned to it with its
    // lost bits jammed, added or subtracted in 128 bits, normalized and rounded once.
    EFFRAD_SOFT_EXTENDED_INLINE static SoftExtended sum(SoftExtended a, SoftExtended b,
                                                        bool negate_b) {
        using namespace soft_extended_detail;
        const auto fa = static_cast<unsigned>(a.sign_exponent_ & 0x7FFF);
        const auto fb = static_cast<unsigned>(b.sign_exponent_ & 0x7FFF);
        if (fa - 1u < 0x7FFEu && fb - 1u < 0x7FFEu) [[likely]] {  // both normal
            const int sb = (b.sign_exponent_ ^ (negate_b ? 0x8000 : 0)) & 0x8000;
            const int sa = a.sign_exponent_ & 0x8000;
            const bool swap = fb > fa || (fb == fa && b.significand_ > a.significand_);
            const std::uint64_t big = swap ? b.significand_ : a.significand_;
            const std::uint64_t small = swap ? a.significand_ : b.significand_;
            const unsigned e_big = swap ? fb : fa;
            const unsigned d = e_big - (swap ? fa : fb);
            if (d < 64) [[likely]] {
                // As in the general case, at bits 125..62, the smaller one shifted by d < 64.
                const Wide wide_big{big >> 2u, big << 62u};
                const Wide wide_small = shift_right_jamming_below_64(
                    Wide{small >> 2u, small << 62u}, static_cast<unsigned>(d));
                const bool opposite = sa != sb;
                const Wide m =
                    opposite ? subtract(wide_big, wide_small) : add(wide_big, wide_small);
                if ((m.hi | m.lo) == 0) return signed_zero(0);  // x - x, rounding to nearest
                const int z = leading_zeros(m);
                const int e = static_cast<int>(e_big) + 2 - z;
                if (static_cast<unsigned>(e) - 1u < 0x7FFEu) [[likely]] {
                    const Wide n = shift_left(m, z);
                    return round_normal(swap ? sb : sa, e, n.hi, n.lo);
                }
            }
        }
        return sum_general(a, b, negate_b);
    }

    EFFRAD_SOFT_EXTENDED_RARE static SoftExtended sum_general(SoftExtended a, SoftExtended b,
                                                              bool negate_b) {
        using namespace soft_extended_detail;
        const int ea = a.sign_exponent_ & 0x7FFF;
        const int eb = b.sign_exponent_ & 0x7FFF;
        if (ea == kMaxExponent || eb == kMaxExponent) [[unlikely]] {
            return special_sum(a, b, negate_b);
        }
        b.sign_exponent_ = static_cast<std::uint16_t>(b.sign_exponent_ ^ (negate_b ? 0x8000u : 0u));
        // |a| >= |b| after the swap: exponent field first, then significand.
        const bool swap = eb > ea || (eb == ea && b.significand_ > a.significand_);
        const SoftExtended big = swap ? b : a;
        const SoftExtended small = swap ? a : b;
        const int big_sign = big.sign_exponent_ >> 15;
        const bool opposite = ((big.sign_exponent_ ^ small.sign_exponent_) >> 15) != 0;
        // Subnormals (exponent field 0) are scaled as exponent 1 without the integer bit.
        const int e_big = (swap ? eb : ea) == 0 ? 1 : (swap ? eb : ea);
        const int e_small = (swap ? ea : eb) == 0 ? 1 : (swap ? ea : eb);
        // Both significands at bits 125..62: room for the carry of a sum above them, and 62 bits
        // below for the shifted one before its bits are jammed.
        const Wide wide_big{big.significand_ >> 2u, big.significand_ << 62u};
        const Wide wide_small = shift_right_jamming(
            Wide{small.significand_ >> 2u, small.significand_ << 62u}, e_big - e_small);
        const Wide m = opposite ? subtract(wide_big, wide_small) : add(wide_big, wide_small);
        const bool zero = (m.hi | m.lo) == 0;
        const int z = zero ? 0 : leading_zeros(m);
        const Wide normalized = shift_left(m, z);
        // An exact zero sum is +0 (rounding to nearest), unless both operands are -0.
        const int zero_sign = opposite ? 0 : big_sign;
        return zero ? signed_zero(zero_sign) : round_and_pack(big_sign, e_big + 2 - z, normalized);
    }

    // NaNs, infinities: an operand's NaN quieted (of two, see below), infinity
    // minus infinity the default NaN, otherwise the infinity.
    static SoftExtended propagate_nan(SoftExtended a, SoftExtended b) {
        using namespace soft_extended_detail;
        const bool a_nan =
            (a.sign_exponent_ & 0x7FFF) == kMaxExponent && (a.significand_ << 1u) != 0;
        const bool b_nan =
            (b.sign_exponent_ & 0x7FFF) == kMaxExponent && (b.significand_ << 1u) != 0;
        const bool a_quiet = (a.significand_ & kQuietBit) != 0;
        const bool b_quiet = (b.significand_ & kQuietBit) != 0;
        a.significand_ |= kQuietBit;
        b.significand_ |= kQuietBit;
        if (a_nan && b_nan) {
            // A quiet NaN before a signalling one; of two alike, the larger significand.
            if (a_quiet != b_quiet) return a_quiet ? a : b;
            if (a.significand_ != b.significand_) return a.significand_ > b.significand_ ? a : b;
            return (a.sign_exponent_ >> 15) == 0 ? a : b;
        }
        return a_nan ? a : b;
    }
    static bool is_nan(SoftExtended x) {
        return (x.sign_exponent_ & 0x7FFF) == soft_extended_detail::kMaxExponent &&
               (x.significand_ << 1u) != 0;
    }
    static SoftExtended special_sum(SoftExtended a, SoftExtended b, bool negate_b) {
        using namespace soft_extended_detail;
        // A NaN keeps its sign through a subtraction.
        if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
        b.sign_exponent_ = static_cast<std::uint16_t>(b.sign_exponent_ ^ (negate_b ? 0x8000u : 0u));
        const bool a_inf = (a.sign_exponent_ & 0x7FFF) == kMaxExponent;
        const bool b_inf = (b.sign_exponent_ & 0x7FFF) == kMaxExponent;
        if (a_inf && b_inf && ((a.sign_exponent_ ^ b.sign_exponent_) >> 15) != 0) {
            return default_nan();
        }
        return a_inf ? a : b;
    }
    static SoftExtended special_product(SoftExtended a, SoftExtended b, int sign) {
        if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
        if (a.significand_ == 0 || b.significand_ == 0) return default_nan();  // 0 · inf
        return infinity(sign);
    }

    std::uint64_t significand_ = 0;
    std::uint16_t sign_exponent_ = 0;
};

}  // namespace effrad
