// Comparing the software extended arithmetic with the x87 unit: conversions between SoftExtended
// and long double bit for bit, and random operands and entries that reach every path of the
// arithmetic (shared by the unit tests, the fuzz target and the long comparison run).
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "model/arithmetic.h"
#include "model/effective_radiation.h"
#include "model/pair_extended.h"
#include "model/soft_extended.h"
#include "support/test_data.h"

namespace effrad::test_support {

#if EFFRAD_HAS_X87
inline long double to_long_double(SoftExtended x) {
    unsigned char bytes[sizeof(long double)] = {};
    const std::uint64_t significand = x.significand();
    const std::uint16_t sign_exponent = x.sign_exponent();
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &sign_exponent, 2);
    long double value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

inline SoftExtended from_long_double(long double value) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &value, sizeof value);
    std::uint64_t significand = 0;
    std::uint16_t sign_exponent = 0;
    std::memcpy(&significand, bytes, 8);
    std::memcpy(&sign_exponent, bytes + 8, 2);
    return SoftExtended::from_bits(sign_exponent, significand);
}

// The x87 unit's own operations, kept out of line so that the compiler cannot fold or regroup
// them.
[[gnu::noinline]] inline SoftExtended x87_add(SoftExtended a, SoftExtended b) {
    return from_long_double(to_long_double(a) + to_long_double(b));
}
[[gnu::noinline]] inline SoftExtended x87_subtract(SoftExtended a, SoftExtended b) {
    return from_long_double(to_long_double(a) - to_long_double(b));
}
[[gnu::noinline]] inline SoftExtended x87_multiply(SoftExtended a, SoftExtended b) {
    return from_long_double(to_long_double(a) * to_long_double(b));
}
[[gnu::noinline]] inline double x87_narrow(SoftExtended a) {
    return static_cast<double>(to_long_double(a));
}
[[gnu::noinline]] inline SoftExtended x87_widen(double d) {
    return from_long_double(static_cast<long double>(d));
}
#endif

// An extended value as the pair arithmetic holds it: the double nearest to it and the exact rest
// (for values whose double and rest are normal doubles), and back.
inline PairExtended<double> pair_of(SoftExtended x) {
    const double high = static_cast<double>(x);
    return {high, static_cast<double>(x - SoftExtended(high))};
}
inline SoftExtended soft_of(PairExtended<double> x) {
    // (The sum would turn -0 + 0 into +0.)
    return x.low() == 0.0 ? SoftExtended(x.high()) : SoftExtended(x.high()) + SoftExtended(x.low());
}
// Whether the pair arithmetic takes x as an operand: zero, or within 2^-700..2^700.
inline bool pair_operand(SoftExtended x) {
    const int exponent = x.sign_exponent() & 0x7FFF;
    return x.significand() == 0 || (exponent > 16383 - 700 && exponent < 16383 + 700);
}

// The same bits (for doubles: NaNs included, and -0 apart from +0).
inline bool same_bits(double a, double b) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}
inline bool same_bits(const Quantities& a, const Quantities& b) {
    return same_bits(a.F1, b.F1) && same_bits(a.KT, b.KT) && same_bits(a.KV, b.KV) &&
           same_bits(a.COB, b.COB) && same_bits(a.KOB, b.KOB) && same_bits(a.F0, b.F0);
}

// Whether a result of the pair arithmetic is right: given up (a NaN), or exactly the extended
// result as a pair.
inline bool pair_result_right(PairExtended<double> result, SoftExtended expected) {
    if (result.high() != result.high()) return true;
    const PairExtended<double> want = pair_of(expected);
    return same_bits(result.high(), want.high()) && same_bits(result.low(), want.low());
}

// An extended operand from raw random bits, of a kind the bits choose: mostly ordinary numbers,
// but also numbers one rounding apart or at the ends of the exponent range, subnormals, zeros,
// infinities and NaNs, significands with long runs of ones or zeros (carries and ties). Only the
// encodings the unit itself produces: the integer bit is set exactly when the exponent is not 0.
inline SoftExtended extended_operand(std::uint64_t bits, std::uint64_t more, int near_exponent) {
    std::uint64_t significand = bits;
    switch (more & 7u) {
        case 0:
            significand = ~0ull << (more >> 3u & 63u);
            break;  // ones then zeros
        case 1:
            significand = (1ull << 63u) | ((1ull << (more >> 3u & 63u)) - 1);
            break;
        case 2:
            significand = (1ull << 63u) | (bits & 0xFFFFFFFFFF000000ull);
            break;  // short
        default:
            break;
    }
    const auto sign = static_cast<int>(more >> 9u & 1u);
    int exponent = 0;
    switch (more >> 10u & 15u) {
        case 0:
            exponent = 0;
            break;  // subnormal/0
        case 1:
            exponent = 0x7FFF;
            break;  // inf/NaN
        case 2:
            exponent = static_cast<int>(1 + (more >> 14u & 63u));
            break;  // near the bottom
        case 3:
            exponent = static_cast<int>(0x7FFE - (more >> 14u & 63u));
            break;  // near the top
        case 4:
            exponent = static_cast<int>(more >> 14u & 0x7FFFu);
            break;  // anywhere
        case 5:
            significand = 0;
            exponent = 0;
            break;  // zero
        case 6:
            exponent = static_cast<int>(1 + (more >> 14u & 0x7FFDu));
            break;
        default:  // near the other operand's exponent: cancellation and alignment
            exponent = near_exponent + static_cast<int>(more >> 14u & 127u) - 64;
            exponent = exponent < 1 ? 1 : (exponent > 0x7FFE ? 0x7FFE : exponent);
            break;
    }
    if (exponent == 0) {
        significand &= ~(1ull << 63u);
    } else {
        significand |= 1ull << 63u;
    }
    if (exponent == 0x7FFF && (more >> 21u & 1u) != 0) significand = 1ull << 63u;  // infinity
    return SoftExtended::from_bits(static_cast<std::uint16_t>((sign << 15) | exponent),
                                   significand);
}

// A random double of every kind: uniform bits, subnormals, zeros, infinities, NaNs.
inline double double_operand(std::uint64_t bits, std::uint64_t more) {
    switch (more & 7u) {
        case 0:
            bits &= 0x800FFFFFFFFFFFFFull;
            break;  // subnormal or zero
        case 1:
            bits |= 0x7FF0000000000000ull;
            break;  // inf/NaN
        case 2:
            bits &= 0x8000000000000000ull;
            break;  // zero
        default:
            break;
    }
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The entries where the extended arithmetic is most easily lost (tests/data/sensitive_entries.csv,
// the worked examples among them), and some far outside the ranges.
inline std::vector<Entries> sensitive_entries() {
    std::vector<Entries> entries = sensitive_data_entries();
    // Far outside the ranges: infinities and NaNs through every formula.
    entries.push_back({1e300, 0.0, 1e300, 0, -1e300, 1e300});
    entries.push_back({1e80, 46.31578947368421, 0.5, 45, 1e80, 0.0});
    return entries;
}

// Entries within the program's ranges: as typed (a few decimals, the nearest double), or any
// double of the range.
inline Entries admissible_entries(std::mt19937_64& random) {
    std::uniform_int_distribution<int> kind(0, 3);
    auto value = [&](double low, double high) {
        const int decimals = kind(random);
        const double x = std::uniform_real_distribution<double>(low, high)(random);
        if (decimals == 3) return x;
        double scale = 1;
        for (int i = 0; i <= decimals; ++i)
            scale *= 10;
        const auto steps = static_cast<long long>(x * scale);
        return static_cast<double>(steps) / scale;
    };
    Entries e;
    e.T = value(-30, 50);
    e.TD = value(-30, 50);
    e.N = value(0, 1);
    e.GS = static_cast<std::int16_t>(std::uniform_int_distribution<int>(0, 90)(random));
    e.T0 = value(-50, 200);
    e.D = value(0, 1);
    return e;
}

}  // namespace effrad::test_support
