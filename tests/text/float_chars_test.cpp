#include "text/float_chars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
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

}  // namespace
}  // namespace effrad
