#include "text/float_chars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace effrad {
namespace {

#if defined(__cpp_lib_to_chars)
std::uint64_t bits(double d) {
    std::uint64_t b = 0;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// The exact conversion the builds without floating-point from_chars read numbers with, against
// this library's from_chars (where there is none, the number syntax's tests check it against their
// exact reference): long digit strings, exponents across the whole range, subnormals,
// overflow and underflow; and exactly at and beside the midpoints of neighbouring doubles.
TEST(FloatChars, ExactConversionIsFromChars) {
    std::mt19937_64 random(1812);
    const auto check = [](const std::string& text) {
        double expected = 0.5;
        double actual = 0.5;
        const auto want = std::from_chars(text.data(), text.data() + text.size(), expected,
                                          std::chars_format::scientific);
        const auto got =
            float_chars_detail::exact_scientific(text.data(), text.data() + text.size(), actual);
        ASSERT_EQ(got.ec, want.ec) << text;
        if (want.ec == std::errc{}) {
            ASSERT_EQ(bits(actual), bits(expected)) << text;
        }
    };
    for (int i = 0; i < 3000; ++i) {
        std::string text = random() % 2 == 0 ? "" : "-";
        const auto digits = 1 + random() % (i % 3 == 0 ? 250 : 20);
        for (std::uint64_t d = 0; d < digits; ++d)
            text.push_back(static_cast<char>('0' + (d == 0 ? 1 + random() % 9 : random() % 10)));
        const auto exponent =
            static_cast<long>(random() % 700) - 350 - static_cast<long>(random() % 2 ? digits : 0);
        check(text + "e" + std::to_string(exponent));
    }
    // Midpoints: m + 1/2 ulp as an exact decimal, and its neighbours by a digit far below.
    for (const double x : {0x1p-1074, 0x1.8p-1074, 0x1p-1022, 0x1.fffffffffffffp-1023,
                           0x1.0000000000001p0, 95.776586237845478, 0x1.fffffffffffffp1023}) {
        // x + half its last place, written out exactly: x and the half are dyadic, so the sum is
        // (2m + 1) * 2^(e-1), and 2^(e-1) = 5^(1-e) * 10^(e-1) for a negative e - 1.
        int e = 0;
        const double m = std::frexp(x, &e);
        const int lsb = std::max(e - 53, -1074);
        const auto odd = static_cast<std::uint64_t>(std::ldexp(m, e - lsb)) * 2 + 1;
        // odd * 2^(lsb-1)
        std::string digits = std::to_string(odd);
        long power10 = 0;
        int twos = lsb - 1;
        for (; twos < 0; ++twos) {  // multiply by 5, divide by 10
            std::string times5;
            int carry = 0;
            for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
                const int v = (*it - '0') * 5 + carry;
                times5.insert(times5.begin(), static_cast<char>('0' + v % 10));
                carry = v / 10;
            }
            if (carry != 0) times5.insert(times5.begin(), static_cast<char>('0' + carry));
            digits = times5;
            --power10;
        }
        for (; twos > 0; --twos) {
            std::string times2;
            int carry = 0;
            for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
                const int v = (*it - '0') * 2 + carry;
                times2.insert(times2.begin(), static_cast<char>('0' + v % 10));
                carry = v / 10;
            }
            if (carry != 0) times2.insert(times2.begin(), static_cast<char>('0' + carry));
            digits = times2;
        }
        check(digits + "e" + std::to_string(power10));
        check(digits + "1e" + std::to_string(power10 - 1));
        std::string below = digits;
        std::size_t i = below.size();
        while (i-- > 0 && below[i] == '0')
            below[i] = '9';
        below[i] = static_cast<char>(below[i] - 1);
        check(below + "9e" + std::to_string(power10 - 1));
    }
}

#endif

// The exact integer path for 17 digits against the library's "%.17g" and the C library's own:
// random doubles of every magnitude (most of them in the path's range, about 10^-11 to 10^17),
// exact ties at the 18th digit (k / 2^n), powers of ten and the path's bounds with their
// neighbours. With a decimal comma, the same text with the comma for the point.
TEST(FloatChars, SeventeenDigitsAsPrintfWritesThem) {
    const auto check = [](double x) {
        char buffer[kSignificant17Room];
        const char* end = format_significant_17(buffer, x);
        const std::string actual(buffer, static_cast<std::size_t>(end - buffer));
        char library[32];
        end = format_significant_17_library(library, library + sizeof library, x);
        const std::string expected(library, static_cast<std::size_t>(end - library));
        char printed[40];
        ASSERT_GT(std::snprintf(printed, sizeof printed, "%.17g", x), 0);
        ASSERT_EQ(actual, expected) << std::hexfloat << x;
        // A NaN's sign is the C library's choice: glibc writes it, Windows' does not.
        if (!std::isnan(x)) {
            ASSERT_EQ(actual, printed) << std::hexfloat << x;
        }
        std::string with_comma = actual;
        std::replace(with_comma.begin(), with_comma.end(), '.', ',');
        end = format_significant_17(buffer, x, ',');
        ASSERT_EQ(std::string(buffer, static_cast<std::size_t>(end - buffer)), with_comma)
            << std::hexfloat << x;
    };
    std::mt19937_64 random(0x17d161);
    for (int i = 0; i < 300000; ++i) {
        const std::uint64_t biased = i % 4 == 0 ? random() % 2048 : 1023 - 40 + random() % 102;
        const std::uint64_t pattern =
            (random() & (std::uint64_t{1} << 63)) | (biased << 52) | (random() >> 12);
        double x = 0;
        std::memcpy(&x, &pattern, sizeof x);
        check(x);
    }
    // k / 2^n with 18 significant digits ending in 5: a tie for the 17th, rounded to even.
    int ties = 0;
    for (int n = 1; n <= 60; ++n) {
        for (std::uint64_t k = 1; k < 200000; k += 2 + (random() % 97) * 2) {
            const double x = std::ldexp(static_cast<double>(k), -n);
            char exact[80];
            ASSERT_GT(std::snprintf(exact, sizeof exact, "%.40e", x), 0);
            const std::string digits = std::string(exact, 1) + std::string(exact + 2, 40);
            if (digits.find_last_not_of('0') == 17) ++ties;
            check(x);
            check(-x);
        }
    }
    EXPECT_GT(ties, 0);
    for (int p = -13; p <= 18; ++p) {
        const double power = std::pow(10.0, p);
        for (const double x : {power, std::nextafter(power, 0.0), std::nextafter(power, 1e300),
                               power * 0.999999999999999, power * 9.99999999999999}) {
            check(x);
            check(-x);
        }
    }
    for (const double x :
         {0.0, -0.0, 0.1, 1.0 / 3, 5.67e-8, 273.15, 1e-5, 99999999999999999.0,
          std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()}) {
        check(x);
        check(-x);
    }
}

// The 17 digits of every kind of value at each binary exponent of the integer path and beyond its
// ends: each rounding of the 17th digit (down, up, a tie to either side, a carry into a new power
// of ten) with 17 digits or with 18 before the point, trailing zeros of every count, and the
// point's every place, compared as above.
TEST(FloatChars, SeventeenDigitsAtEveryBinaryExponent) {
    const auto check = [](double x) {
        char buffer[kSignificant17Room];
        const char* end = format_significant_17(buffer, x);
        char printed[40];
        ASSERT_GT(std::snprintf(printed, sizeof printed, "%.17g", x), 0);
        ASSERT_EQ(std::string(buffer, static_cast<std::size_t>(end - buffer)), printed)
            << std::hexfloat << x;
    };
    std::mt19937_64 random(0x5e17);
    for (int b = float_chars_detail::kShortLeast - 3; b <= float_chars_detail::kShortMost + 3;
         ++b) {
        const double low = std::ldexp(1.0, b);
        const double high = std::ldexp(1.0, b + 1);
        // The least and greatest doubles of the exponent and their neighbours by a few units.
        double up = low;
        double down = high;
        for (int i = 0; i < 64; ++i) {
            check(up);
            check(-down);
            up = std::nextafter(up, high);
            down = std::nextafter(down, 0.0);
        }
        // Mantissas that are short decimals scaled (trailing zeros), and random ones.
        for (int i = 0; i < 2000; ++i) {
            const double mantissa = 1 + static_cast<double>(random() % 1000000) / 1000000;
            check(std::ldexp(mantissa, b));
            const double fraction =
                static_cast<double>(random() >> 11) * 0x1p-53;  // [0, 1) in 53 bits
            check(-std::ldexp(1 + fraction, b));
        }
    }
    // At and near each power of ten: the 17 digits rounded up into it from below, and from it.
    for (int p = -13; p <= 18; ++p) {
        const double power = std::pow(10.0, p);
        double below = power;
        double above = power;
        for (int i = 0; i < 300; ++i) {
            check(below);
            check(above);
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 1e300);
        }
    }
    // k / 2^n for odd k with k * 5^n of 18 digits: exactly 18 significant digits, the last a 5,
    // a tie for the 17th, at every magnitude from 10^-8 to 10^16; and their neighbours.
    std::uint64_t five = 25;
    for (int n = 2; five < std::uint64_t{1000000000000000000}; ++n, five *= 5) {
        const std::uint64_t least = (std::uint64_t{100000000000000000} + five - 1) / five;
        const std::uint64_t most =
            std::min(std::uint64_t{1000000000000000000} / five, std::uint64_t{1} << 53u);
        for (int i = 0; i < 300; ++i) {
            const std::uint64_t k = (least + random() % (most - least)) | 1u;
            const double x = std::ldexp(static_cast<double>(k), -n);
            char exact[80];
            ASSERT_GT(std::snprintf(exact, sizeof exact, "%.30e", x), 0);
            ASSERT_EQ(std::string(exact + 18, 13), "5000000000000") << exact;
            check(x);
            check(-x);
            check(std::nextafter(x, 0.0));
            check(std::nextafter(x, 1.0e300));
        }
    }
}

// The eight digits of a number below 10^8 as bytes, each of its two lanes of four digits taken
// through every value it can hold (the lanes do not carry into each other).
TEST(FloatChars, EightDigitsInEveryLane) {
    for (std::uint32_t q = 0; q < 10000; ++q) {
        for (const std::uint32_t n : {q, q * 10000, q * 10001, 99999999 - q}) {
            char text[9];
            float_chars_detail::store_digits(text, float_chars_detail::eight_digits(n));
            text[8] = '\0';
            char expected[16];
            ASSERT_GT(std::snprintf(expected, sizeof expected, "%08u", static_cast<unsigned>(n)),
                      0);
            ASSERT_STREQ(text, expected);
        }
    }
}

}  // namespace
}  // namespace effrad
