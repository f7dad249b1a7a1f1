// An exact decimal reference for the tests of number conversion and formatting, written without
// the code under test: big whole numbers, and every decimal digit of a binary value m · 2^p (a
// double, or a point between two doubles).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace effrad::test_support {

// A non-negative whole number in base-10^9 limbs, least significant first.
class BigNat {
public:
    explicit BigNat(std::uint64_t value);
    // From decimal digits; leading zeros are allowed, "" is zero.
    static BigNat from_decimal(std::string_view digits);

    void multiply(std::uint64_t factor);
    // Multiplies by base^count (count >= 0) in as few steps as fit 64 bits.
    void multiply_by_power(std::uint32_t base, int count);
    void add(const BigNat& other);

    // Decimal digits without leading zeros; "" for zero.
    std::string decimal() const;

private:
    static constexpr std::uint64_t kBase = 1'000'000'000;
    std::vector<std::uint32_t> limbs_;
};

// A non-negative value as exact decimal digits: the integer part without leading zeros ("" for
// zero) and every digit of the fraction, trailing zeros included.
struct ExactDecimal {
    std::string integer;
    std::string fraction;
};

// significand · 2^exponent: m · 2^p for p >= 0, m · 5^-p / 10^-p otherwise (-p fraction digits).
ExactDecimal exact_decimal(std::uint64_t significand, int exponent);
// |x| of a finite double: its 53-bit significand times a power of two, so 53 fraction digits at
// least, also for zero.
ExactDecimal exact_decimal(double x);

// Adds one to the last of a string of decimal digits; nines carry, all nines grow a leading 1.
void add_one(std::string& digits);

}  // namespace effrad::test_support
