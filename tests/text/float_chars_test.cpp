#include "text/float_chars.h"

#include <gtest/gtest.h>

#include <algorithm>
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
// random doubles of every magnitude (most of them in the path's range, 10^-6 to 10^17), exact ties
// at the 18th digit (k / 2^n), powers of ten and the path's bounds with their neighbours.
TEST(FloatChars, SeventeenDigitsAsPrintfWritesThem) {
    const auto check = [](double x) {
        char buffer[32];
        const char* end = format_significant_17(buffer, buffer + sizeof buffer, x);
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
    };
    std::mt19937_64 random(0x17d161);
    for (int i = 0; i < 300000; ++i) {
        const std::uint64_t biased = i % 4 == 0 ? random() % 2048 : 1023 - 21 + random() % 80;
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
    for (int p = -8; p <= 18; ++p) {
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

}  // namespace
}  // namespace effrad
