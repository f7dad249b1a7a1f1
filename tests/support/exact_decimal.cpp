/*
 * Turns a binary value into its exact decimal digits using whole-number arithmetic. A double is
 * split into a 53-bit significand and a power of two; the integer overload scales that significand
 * in a BigNat by twos or fives and cuts its digit string at the decimal point. Zero limbs may
 * remain at the top of a BigNat, and decimal() drops their digits.
 */
#include "support/exact_decimal.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "support/cat.h"

namespace effrad::test_support {

namespace {

__extension__ using u128 = unsigned __int128;

}  // namespace

BigNat::BigNat(std::uint64_t value) {
    for (; value != 0; value /= kBase)
        limbs_.push_back(static_cast<std::uint32_t>(value % kBase));
}

BigNat BigNat::from_decimal(std::string_view digits) {
    // Zero leaves the limb list empty, so the first chunk pushed becomes the lowest limb.
    BigNat result(0);
    for (std::size_t end = digits.size(); end > 0;) {
        // Chunks are cut from the end, so only the top one can be short: "1234567890" gives
        // 234567890, then 1.
        const std::size_t begin = end >= 9 ? end - 9 : 0;
        std::uint32_t limb = 0;
        for (std::size_t i = begin; i < end; ++i)
            limb = limb * 10 + static_cast<std::uint32_t>(digits[i] - '0');
        result.limbs_.push_back(limb);
        end = begin;
    }
    return result;
}

void BigNat::multiply(std::uint64_t factor) {
    u128 carry = 0;
    for (std::uint32_t& limb : limbs_) {
        const u128 product = u128{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product % kBase);
        carry = product / kBase;
    }
    // A 64-bit factor can leave a carry of several limbs.
    for (; carry != 0; carry /= kBase)
        limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
}

// The base must be at least 2, or the first loop cannot finish; for 5 it stops at 5^27, so step is
// 27.
void BigNat::multiply_by_power(std::uint32_t base, int count) {
    std::uint64_t step_factor = 1;
    int step = 0;
    while (step_factor <= std::numeric_limits<std::uint64_t>::max() / base) {
        step_factor *= base;
        ++step;
    }
    for (; count >= step; count -= step)
        multiply(step_factor);
    for (; count > 0; --count)
        multiply(base);
}

void BigNat::add(const BigNat& other) {
    std::uint64_t carry = 0;
    // A last carry runs one limb further: 999999999 + 1 becomes limbs 0, 1.
    for (std::size_t i = 0; i < std::max(limbs_.size(), other.limbs_.size()) || carry; ++i) {
        if (i == limbs_.size()) limbs_.push_back(0);
        const std::uint64_t sum =
            std::uint64_t{limbs_[i]} + (i < other.limbs_.size() ? other.limbs_[i] : 0) + carry;
        limbs_[i] = static_cast<std::uint32_t>(sum % kBase);
        carry = sum / kBase;
    }
}

std::string BigNat::decimal() const {
    std::string text;
    for (std::uint32_t limb : limbs_) {  // least significant first, reversed below
        // Inner limbs need all nine digits, zeros included, to keep the place of those above.
        for (int i = 0; i < 9; ++i, limb /= 10)
            text.push_back(static_cast<char>('0' + limb % 10));
    }
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    std::reverse(text.begin(), text.end());
    return text;
}

ExactDecimal exact_decimal(std::uint64_t significand, int exponent) {
    BigNat value(significand);
    std::size_t fraction_digits = 0;
    if (exponent >= 0) {
        value.multiply_by_power(2, exponent);
    } else {
        value.multiply_by_power(5, -exponent);
        fraction_digits = static_cast<std::size_t>(-exponent);
    }
    std::string digits = value.decimal();
    // 1 · 2^-4 gives 625 with four fraction digits, padded to "0625"; without this the subtraction
    // below would wrap.
    if (digits.size() < fraction_digits) digits.insert(0, fraction_digits - digits.size(), '0');
    ExactDecimal result;
    result.integer = digits.substr(0, digits.size() - fraction_digits);
    result.fraction = digits.substr(digits.size() - fraction_digits);
    result.integer.erase(0, result.integer.find_first_not_of('0'));
    return result;
}

ExactDecimal exact_decimal(double x) {
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(x), &exponent);  // |x| = mantissa * 2^exponent
    // The mantissa is zero or in [0.5, 1), so scaling by 2^53 gives a whole number and the cast
    // loses nothing.
    return exact_decimal(static_cast<std::uint64_t>(std::ldexp(mantissa, 53)), exponent - 53);
}

void add_one(std::string& digits) {
    std::size_t i = digits.size();
    // "1299" becomes "1200" here, then "1300" below.
    while (i > 0 && digits[i - 1] == '9')
        digits[--i] = '0';
    if (i == 0) {
        digits = cat("1", digits);
    } else {
        ++digits[i - 1];
    }
}

}  // namespace effrad::test_support
