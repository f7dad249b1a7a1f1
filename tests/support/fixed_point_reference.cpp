/*
 * Works out the expected text digit by digit from the exact decimal expansion, so no
 * floating-point arithmetic takes part in the rounding. A finite value is rounded to at most 15
 * significant digits in one of two branches, chosen by the length of its integer part, and both
 * branches carry on the digit strings. Sign, exponent form and padding are then added in common.
 * Two more functions supply inputs: double_of_input turns fuzz bytes into a double and uses
 * steps_from to reach its neighbours.
 */
#include "support/fixed_point_reference.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "support/exact_decimal.h"

namespace effrad::test_support {

namespace {

std::string blanks(int count) {
    return std::string(static_cast<std::size_t>(count), ' ');
}
std::string zeros(int count) {
    return std::string(static_cast<std::size_t>(count), '0');
}

// Whether the digits 0.t (t read after a rounding position) lie strictly within 10^-m of one half.
bool within_of_half(std::string t, std::size_t m) {
    // Padding to m + 1 digits makes t[0], the m - 1 digits after it and position m all readable,
    // even for a one-digit tail.
    if (t.size() < m + 1) t.append(m + 1 - t.size(), '0');
    const std::string middle = t.substr(1, m - 1);
    if (t[0] == '5') return middle.find_first_not_of('0') == std::string::npos;
    // Below one half the distance must be strictly smaller, so a nonzero digit is needed after the
    // nines: with m = 2, "491" is inside the band, while "49" is exactly 0.01 away and outside.
    return t[0] == '4' && middle.find_first_not_of('9') == std::string::npos &&
           t.find_first_not_of('0', m) != std::string::npos;
}

}  // namespace

std::string fixed_point_reference(double x, int width, int decimals, bool flip, bool& near) {
    near = false;
    std::string text;
    if (std::isnan(x)) {
        text = "Nan";
    } else if (std::isinf(x)) {
        text = x > 0 ? "+Inf" : "-Inf";
    } else {
        const int d = std::clamp(decimals, 0, 15);
        const ExactDecimal exact = exact_decimal(x);
        std::string integer = exact.integer;
        const int n = static_cast<int>(integer.size());
        std::string fraction;
        if (n <= 15) {
            // Integer and fraction digits share a budget of 15: with n = 14 and d = 3, k is 1 and
            // the other two decimals are filled with zeros below.
            const int k = std::min(d, 15 - n);
            // r * (1 + eps) = f * (10^26 + 22204460493) / 10^(e + 26), f the e fraction digits.
            BigNat corrected = BigNat::from_decimal(exact.fraction);
            BigNat lift = corrected;
            lift.multiply(22204460493);
            corrected.multiply(10'000'000'000'000);
            corrected.multiply(10'000'000'000'000);
            corrected.add(lift);
            const std::size_t places = exact.fraction.size() + 26;
            std::string digits = corrected.decimal();
            if (digits.size() < places + 1) digits.insert(0, places + 1 - digits.size(), '0');
            const std::size_t cut = digits.size() - places + static_cast<std::size_t>(k);
            std::string kept = digits.substr(0, cut);  // floor(r * (1 + eps) * 10^k)
            const std::string rest = digits.substr(cut);
            bool up = rest[0] >= '5';
            // The rest counts in units of 10^-k, so a band of 10^-(19 - k) there is 10^-19 of the
            // value itself, whatever k is.
            if (within_of_half(rest, static_cast<std::size_t>(19 - k))) {
                near = true;
                up = up != flip;
            }
            if (up) add_one(kept);
            // Without its leading zeros, kept is longer than k only when rounding reached a whole
            // unit. 1.996 with two decimals gives "099", then "100": three digits, so the integer
            // becomes 2 and the fraction "00".
            kept.erase(0, kept.find_first_not_of('0'));
            if (static_cast<int>(kept.size()) > k) {  // reached 10^k: carry
                add_one(integer);
                fraction = zeros(k);
            } else {
                fraction = zeros(k - static_cast<int>(kept.size())) + kept;
            }
            fraction += zeros(d - k);
        } else {
            std::string head = integer.substr(0, 15);
            const std::string tail = integer.substr(15);
            bool up = tail[0] >= '5';
            if (within_of_half(tail, 2)) {
                near = true;
                up = up != flip;
            }
            if (up) add_one(head);
            integer = head + zeros(n - 15);
            fraction = zeros(d);
        }
        // The sign comes from the sign bit, so negative zero and negative values that round to
        // zero keep their minus, as in "-0.00".
        const std::string sign = std::signbit(x) ? "-" : "";
        if (integer.size() > 36) {
            // The length is taken after rounding, so a carry into a new digit raises the exponent
            // too. A value of 41 digits gives "E+040".
            std::string exponent = std::to_string(integer.size() - 1);
            if (exponent.size() < 3) exponent.insert(0, 3 - exponent.size(), '0');
            text = (sign.empty() ? " " : sign) + integer.substr(0, 1) + "." +
                   integer.substr(1, 14) + "E+" + exponent;
        } else {
            text = sign + (integer.empty() ? "0" : integer) + (d > 0 ? "." + fraction : "");
        }
    }
    if (static_cast<int>(text.size()) < width)
        text.insert(0, blanks(width - static_cast<int>(text.size())));
    return text;
}

double steps_from(double x, int steps) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Once infinity is reached, further steps in that direction stay there.
    for (; steps > 0; --steps)
        x = std::nextafter(x, kInf);
    for (; steps < 0; ++steps)
        x = std::nextafter(x, -kInf);
    return x;
}

double double_of_input(std::string_view rest, int steps) {
    const bool decimal_text =
        !rest.empty() && rest.find_first_not_of("0123456789.eE+-") == std::string_view::npos;
    if (decimal_text) {
        const std::string text(rest);
        char* end = nullptr;
        const double x = std::strtod(text.c_str(), &end);
        // Text such as "1-2" passes the character check but is not read to its end by strtod, so
        // its bytes are taken as bits instead.
        if (end == text.c_str() + text.size()) return steps_from(x, steps);
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, rest.data(), std::min(rest.size(), sizeof bits));
    return std::bit_cast<double>(bits);
}

}  // namespace effrad::test_support
