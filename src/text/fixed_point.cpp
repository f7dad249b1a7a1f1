// Fixed-point text of a double, computed exactly on the double's binary value with integer
// arithmetic. Floating-point scaling or printf would round on their own terms (round-half-even on
// the whole value, no fraction correction) and give different texts near every tie.
#include "text/fixed_point.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace effrad {
namespace {

__extension__ using u128 = unsigned __int128;

// A double is shown with at most this many significant digits.
constexpr int kSignificantDigits = 15;
// An integer part with more digits than this is written in scientific form.
constexpr int kMaxFixedDigits = 36;

constexpr u128 power(u128 base, int exponent) {
    u128 result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= base;
    return result;
}

// The fraction correction is 1 + eps with eps = 2.2204460493e-16 = kEpsNumerator / kEpsDenominator
// exactly (a decimal value, slightly above the double epsilon 2^-52).
constexpr u128 kEpsNumerator = 22204460493;
constexpr u128 kEpsDenominator = power(10, 26);

// |x| split exactly: integer part = int_mantissa * 2^int_shift,
// fraction = frac_numerator / 2^frac_shift (below 1, frac_numerator below 2^53).
struct Parts {
    std::uint64_t int_mantissa = 0;
    int int_shift = 0;
    std::uint64_t frac_numerator = 0;
    int frac_shift = 0;
};

Parts split(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074;  // |x| = mantissa * 2^exponent; this is the subnormal case
    if (biased_exponent != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased_exponent - 1075;
    }
    Parts parts;
    if (exponent >= 0) {
        parts.int_mantissa = mantissa;
        parts.int_shift = exponent;
    } else if (exponent <= -53) {  // the mantissa is below 2^53: no integer part
        parts.frac_numerator = mantissa;
        parts.frac_shift = -exponent;
    } else {
        const int shift = -exponent;
        parts.int_mantissa = mantissa >> shift;
        parts.frac_numerator = mantissa & ((std::uint64_t{1} << shift) - 1);
        parts.frac_shift = shift;
    }
    return parts;
}

// The decimal digits of value * 2^shift, without leading zeros ("" for zero). The number is held
// in base-10^9 limbs, least significant first, and doubled up to 29 times per pass, which keeps
// limb * 2^29 + carry below 2^64; so even the largest double (~1.8e308) comes out exactly.
std::string decimal_digits(std::uint64_t value, int shift) {
    constexpr std::uint64_t kBase = 1'000'000'000;
    std::vector<std::uint32_t> limbs;
    for (; value != 0; value /= kBase)
        limbs.push_back(static_cast<std::uint32_t>(value % kBase));
    while (shift > 0) {
        const int step = std::min(shift, 29);
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs) {
            const std::uint64_t product = (std::uint64_t{limb} << step) + carry;
            limb = static_cast<std::uint32_t>(product % kBase);
            carry = product / kBase;
        }
        for (; carry != 0; carry /= kBase)
            limbs.push_back(static_cast<std::uint32_t>(carry % kBase));
        shift -= step;
    }
    std::string digits;
    for (auto limb = limbs.rbegin(); limb != limbs.rend(); ++limb) {
        char group[9];
        std::uint32_t rest = *limb;
        for (int i = 8; i >= 0; --i, rest /= 10)
            group[i] = static_cast<char>('0' + rest % 10);
        digits.append(group, 9);
    }
    digits.erase(0, digits.find_first_not_of('0'));  // clears a string of zeros entirely
    return digits;
}

// value in decimal, zeros in front up to `width` digits.
std::string zero_padded(std::uint64_t value, int width) {
    std::string digits = decimal_digits(value, 0);
    if (static_cast<int>(digits.size()) < width) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return digits;
}

// Adds one to a decimal digit string ("" stands for zero).
void increment(std::string& digits) {
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
        if (*digit != '9') {
            ++*digit;
            return;
        }
        *digit = '0';
    }
    digits.insert(digits.begin(), '1');
}

// floor(r * (1 + eps) * 10^k + 1/2) for the fraction r = numerator / 2^shift, computed exactly.
// r * 10^k = numerator * 5^k / 2^(shift - k) = a / 2^s, where a < 2^53 * 5^15 < 2^88. The
// correction adds a * eps / 2^s, less than 10^15 * eps < 0.23 units: it can lift a value lying
// below a half over that half, never past the next one.
std::uint64_t round_fraction(std::uint64_t numerator, int shift, int k) {
    const u128 a = numerator * power(5, k);
    const int s = shift - k;
    if (s <= 0) {
        // r * 10^k is a whole number, and the correction stays below the half above it.
        return static_cast<std::uint64_t>(a << -s);
    }
    if (s > 100) return 0;  // r * 10^k < 2^-12: far below one half even when corrected
    const u128 whole = a >> s;
    const u128 rest = a - (whole << s);  // what lies below the unit, in units of 2^-s
    const u128 half = u128{1} << (s - 1);
    if (rest >= half) return static_cast<std::uint64_t>(whole + 1);
    // The correction a * eps is below a * 2^-51 (eps < 2^-51), so below (a >> 51) + 1: when the
    // half lies further than that above, it cannot be reached, and the division is spared.
    if (half - rest > (a >> 51) + 1) return static_cast<std::uint64_t>(whole);
    // Rounds up when the correction reaches the half: a * eps >= half - rest (in units of 2^-s),
    // that is a * kEpsNumerator >= (half - rest) * 10^26; a * kEpsNumerator < 2^123 fits, and the
    // right side is a whole multiple of 10^26, so compare it with the floor of the left side.
    const u128 lift = a * kEpsNumerator / kEpsDenominator;
    return static_cast<std::uint64_t>(half - rest <= lift ? whole + 1 : whole);
}

// round_fraction(numerator, shift, 2) in 64 bits for a shift up to 60 (numerator * 25 < 2^58), the
// exact test of the correction left to round_fraction where the half lies within its reach.
std::uint64_t round_hundredths(std::uint64_t numerator, int shift) {
    const std::uint64_t a = numerator * 25;
    const int s = shift - 2;
    if (s <= 0) return a << -s;
    const std::uint64_t whole = a >> s;
    const std::uint64_t rest = a - (whole << s);
    const std::uint64_t half = std::uint64_t{1} << (s - 1);
    if (rest >= half) return whole + 1;
    if (half - rest > (a >> 51) + 1) return whole;
    return round_fraction(numerator, shift, 2);
}

// The text of a finite x with d decimals (0..15).
std::string finite_text(double x, int d) {
    const bool negative = std::signbit(x);
    const Parts parts = split(x);
    std::string int_digits = decimal_digits(parts.int_mantissa, parts.int_shift);
    const int n = static_cast<int>(int_digits.size());

    std::string decimals;
    if (n <= kSignificantDigits) {
        // The fraction gets the significant digits the integer part leaves over.
        const int k = std::min(d, kSignificantDigits - n);
        const std::uint64_t scaled = round_fraction(parts.frac_numerator, parts.frac_shift, k);
        if (scaled == power(10, k)) {  // the rounding carried out of the fraction
            increment(int_digits);
            decimals.assign(static_cast<std::size_t>(k), '0');
        } else {
            decimals = zero_padded(scaled, k);
        }
        decimals.append(static_cast<std::size_t>(d - k), '0');
    } else {
        // Only 15 significant digits are shown: the 16th decides, the fraction plays no part.
        const bool round_up = int_digits[kSignificantDigits] >= '5';
        int_digits.resize(kSignificantDigits);
        if (round_up) increment(int_digits);
        int_digits.append(static_cast<std::size_t>(n - kSignificantDigits), '0');
        decimals.assign(static_cast<std::size_t>(d), '0');
    }

    if (static_cast<int>(int_digits.size()) > kMaxFixedDigits) {
        const int exponent = static_cast<int>(int_digits.size()) - 1;
        std::string text(1, negative ? '-' : ' ');
        text += int_digits[0];
        text += '.';
        text += int_digits.substr(1, kSignificantDigits - 1);
        text += "E+";
        text += zero_padded(static_cast<std::uint64_t>(exponent), 3);
        return text;
    }
    std::string text = negative ? "-" : "";
    text += int_digits.empty() ? "0" : int_digits;
    if (d > 0) text += "." + decimals;
    return text;
}

}  // namespace

std::string format_fixed(double x, int width, int decimals) {
    std::string text;
    if (std::isnan(x)) {
        text = "Nan";
    } else if (std::isinf(x)) {
        text = x < 0 ? "-Inf" : "+Inf";
    } else {
        text = finite_text(x, std::clamp(decimals, 0, kSignificantDigits));
    }
    if (static_cast<int>(text.size()) < width) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    }
    return text;
}

char* format_two_decimals(char* first, double x) {
    // Below 10^13 the integer part has at most 13 digits, which leave two for the fraction.
    constexpr double kShortLimit = 1e13;
    if (!(std::fabs(x) < kShortLimit)) {  // large, infinite or NaN
        const std::string text = format_fixed(x, 0, 2);
        return std::copy(text.begin(), text.end(), first);
    }
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074;
    if (biased_exponent != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased_exponent - 1075;
    }
    std::uint64_t integer = 0;
    std::uint64_t hundredths = 0;
    if (exponent >= 0) {
        integer = mantissa << exponent;  // below 10^13: nothing is shifted out
    } else {
        const int shift = -exponent;
        std::uint64_t fraction = mantissa;
        if (shift < 64) {
            integer = mantissa >> shift;
            fraction = mantissa & ((std::uint64_t{1} << shift) - 1);
        }
        hundredths =
            shift <= 60 ? round_hundredths(fraction, shift) : round_fraction(fraction, shift, 2);
        if (hundredths == 100) {  // the rounding carried out of the fraction
            ++integer;
            hundredths = 0;
        }
    }
    char* out = first;
    if (std::signbit(x)) *out++ = '-';
    char digits[20];
    char* digit = digits + sizeof digits;
    do {
        *--digit = static_cast<char>('0' + integer % 10);
        integer /= 10;
    } while (integer != 0);
    out = std::copy(digit, digits + sizeof digits, out);
    *out++ = '.';
    *out++ = static_cast<char>('0' + hundredths / 10);
    *out++ = static_cast<char>('0' + hundredths % 10);
    return out;
}

bool two_decimals_settled(double x, double bound) {
    if (bound == 0.0) return std::isfinite(x);  // x itself
    const double magnitude = std::abs(x);
    // Within 10^12 the text has its two decimals; the sign is the sign bit's.
    if (!(bound >= 0.0 && magnitude > bound && magnitude < 1e12)) return false;
    // The second decimal rounds half up at the halves of y = 100 |x| (the fraction's lift by
    // 1 + 2^-52 moves them by less than 10^-13): y's rounding, up to y 2^-53, and that lift
    // within the margin.
    const double y = magnitude * 100.0;
    const double fraction = y - std::floor(y);
    const double margin = 100.0 * bound + y * 0x1p-50 + 1e-12;
    return std::abs(fraction - 0.5) > margin;
}

}  // namespace effrad
