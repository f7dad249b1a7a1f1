#include "text/fixed_point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/cat.h"
#include "support/fixed_point_reference.h"

namespace effrad {
namespace {

using test_support::cat;
using test_support::fixed_point_reference;
using test_support::steps_from;

constexpr double kInf = std::numeric_limits<double>::infinity();

std::string blanks(int count) {
    return std::string(static_cast<std::size_t>(count), ' ');
}
std::string zeros(int count) {
    return std::string(static_cast<std::size_t>(count), '0');
}

// The nearest double to a decimal text, as the C library reads it.
double nearest(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

// The table mode's short path for two decimals gives format_fixed's text for x.
void expect_two_decimals_agree(double x) {
    char buffer[kTwoDecimalsRoom];
    const char* end = format_two_decimals(buffer, x);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(end - buffer)), format_fixed(x, 0, 2))
        << "x = " << std::hexfloat << x;
}

struct Case {
    double x;
    int decimals;
    std::string text;
};

// The result line's field: 8 columns, 2 decimals.
TEST(FixedPoint, ResultLineField) {
    struct Row {
        double x;
        std::string text;
        int blanks_in_front;
    };
    const std::vector<Row> rows = {
        {0.0, "0.00", 4},
        {-0.0, "-0.00", 3},
        {-0.004, "-0.00", 3},
        {-0.006, "-0.01", 3},
        {0.125, "0.13", 4},  // an exact half goes up
        {-6405.625, "-6405.63", 0},
        {0.145, "0.15", 4},  // stored just below the half, lifted by the correction
        {1.115, "1.12", 4},
        {2.755, "2.76", 4},
        // Stored 1.4e-14 below the half, which the correction overcomes with little to spare:
        // 31.715 goes up only with about 0.9 of the correction, the other two with two thirds of
        // it; the values lifted above go up with less.
        {31.965, "31.97", 3},
        {31.715, "31.72", 3},
        {30.965, "30.97", 3},
        {2.675, "2.67", 4},  // too far below the half for the correction
        {1.005, "1.00", 4},
        {0.995, "1.00", 4},
        {99.995, "100.00", 2},
        {12345.675, "12345.67", 0},
        {95.77658623784548, "95.78", 3},
        {-38.72286681858037, "-38.72", 2},
        {123456.789, "123456.79", 0},
        {123456789012345.67, "123456789012346.00", 0},
        {kInf, "+Inf", 4},
        {-kInf, "-Inf", 4},
        {std::numeric_limits<double>::quiet_NaN(), "Nan", 5},
        {-std::numeric_limits<double>::quiet_NaN(), "Nan", 5},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(format_fixed(row.x, 8, 2), blanks(row.blanks_in_front) + row.text)
            << "x = " << row.x;
        expect_two_decimals_agree(row.x);
    }
}

TEST(FixedPoint, RoundingCarriesIntoTheIntegerPart) {
    const double below_half = std::nextafter(0.5, 0.0);
    const std::vector<Case> cases = {
        {9.999, 2, "10.00"},
        {9.5, 0, "10"},
        {-0.5, 0, "-1"},
        {-0.4, 0, "-0"},
        {0.99951171875, 3, "1.000"},  // 2047/2048: the rounding carries
        {0.99951171875, 4, "0.9995"},
        {99.9375, 3, "99.938"},
        {999999999999999.5, 2, "1000000000000000.00"},  // 15 digits leave no decimal
        {-999999999999999.5, 0, "-1000000000000000"},
        {999999999999999.375, 2, "999999999999999.00"},
        {std::nextafter(1.0, 0.0), 15, "1.000000000000000"},
        {std::nextafter(1.0, 0.0), 2, "1.00"},
        {-0.9999, 3, "-1.000"},
        {0.99949, 3, "0.999"},
        // 2 - 2^-52: its corrected fraction exceeds 1 itself.
        {std::nextafter(2.0, 0.0), 14, "2.00000000000000"},
        {std::nextafter(2.0, 0.0), 15, "2.000000000000000"},
        // Just below one half: one unit is lifted over it, three are not.
        {0.5, 0, "1"},
        {below_half, 0, "1"},
        {steps_from(0.5, -3), 0, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_fixed(c.x, 0, c.decimals), c.text)
            << "x = " << c.x << ", decimals = " << c.decimals;
        expect_two_decimals_agree(c.x);
    }
}

// Beyond 15 integer digits the 16th digit decides and the fraction is ignored.
TEST(FixedPoint, LongIntegerPartsKeepFifteenDigits) {
    const std::vector<Case> cases = {
        {1234567890123455.0, 2, "1234567890123460.00"},
        {1234567890123454.0, 2, "1234567890123450.00"},
        {1000000000000004.875, 2, "1000000000000000.00"},
        {1000000000000005.0, 1, "1000000000000010.0"},
        {8999999999999995.0, 2, "9000000000000000.00"},
        {-8999999999999995.0, 0, "-9000000000000000"},
        {123456789012345678.0, 3, "123456789012346000.000"},
        {std::nextafter(1e15, 0.0), 2, "1000000000000000.00"},  // carry from the fraction
        {std::nextafter(1e15, kInf), 2, "1000000000000000.00"},
        {std::nextafter(1e16, 0.0), 2, "10000000000000000.00"},  // 16th digit rounds up
        {std::nextafter(1e16, kInf), 2, "10000000000000000.00"},
        {9.99999999999999e35, 2, "999999999999999000000000000000000000.00"},  // widest fixed
        {std::nextafter(1e36, 0.0), 2, " 1.00000000000000E+036"},             // rounds up to 10^36
        {1e36, 2, " 1.00000000000000E+036"},
        {std::nextafter(1e36, kInf), 2, " 1.00000000000000E+036"},
        {-1e36, 0, "-1.00000000000000E+036"},
        {std::numeric_limits<double>::max(), 2, " 1.79769313486232E+308"},
        {-std::numeric_limits<double>::max(), 2, "-1.79769313486232E+308"},
        {1.2345678901234567e200, 2, " 1.23456789012346E+200"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_fixed(c.x, 0, c.decimals), c.text)
            << "x = " << c.x << ", decimals = " << c.decimals;
        expect_two_decimals_agree(c.x);
    }
}

TEST(FixedPoint, DecimalsAndWidth) {
    // No decimals: no point.
    EXPECT_EQ(format_fixed(2.5, 0, 0), "3");
    EXPECT_EQ(format_fixed(1.5, 5, 0), "    2");
    // More than 15 decimals are limited to 15.
    EXPECT_EQ(format_fixed(0.1, 0, 16), "0.100000000000000");
    EXPECT_EQ(format_fixed(1.5, 0, 100), "1.500000000000000");
    // 15 significant digits: 12 computed decimals, then zeros.
    EXPECT_EQ(format_fixed(123.456, 0, 17), "123.456000000000000");
    EXPECT_EQ(format_fixed(1.0 / 3.0, 0, 15), "0.333333333333333");
    EXPECT_EQ(format_fixed(100.0 / 3.0, 0, 15), "33.333333333333300");
    // Negative arguments count as zero.
    EXPECT_EQ(format_fixed(1.25, -3, -1), "1");
    EXPECT_EQ(format_fixed(-1.25, -3, 2), "-1.25");
    // The field grows instead of cutting; a wider field is filled with blanks in front.
    EXPECT_EQ(format_fixed(-6405.625, 0, 2), "-6405.63");
    EXPECT_EQ(format_fixed(123.0, 3, 2), "123.00");
    EXPECT_EQ(format_fixed(1.0, 4, 2), "1.00");
    EXPECT_EQ(format_fixed(1.0, 20, 2), blanks(16) + "1.00");
    EXPECT_EQ(format_fixed(1e300, 30, 2), blanks(8) + " 1.00000000000000E+300");
    EXPECT_EQ(format_fixed(kInf, 0, 2), "+Inf");
    EXPECT_EQ(format_fixed(-kInf, 2, 2), "-Inf");
    // The smallest subnormals keep their sign.
    EXPECT_EQ(format_fixed(std::numeric_limits<double>::denorm_min(), 0, 15), cat("0.", zeros(15)));
    EXPECT_EQ(format_fixed(-std::numeric_limits<double>::denorm_min(), 0, 3), "-0.000");
}

// The double nearest to each power of ten shows as that power exactly.
TEST(FixedPoint, EveryPowerOfTen) {
    for (int p = -30; p <= 308; ++p) {
        const double x = nearest(cat("1e", std::to_string(p)));
        std::string expected;
        if (p <= -16) {
            expected = cat("0.", zeros(15));
        } else if (p < 0) {
            expected = cat("0.", zeros(-p - 1), "1", zeros(15 + p));
        } else if (p < 36) {
            expected = cat("1", zeros(p), ".", zeros(15));
        } else {
            expected = cat("1.00000000000000E+", p < 100 ? "0" : "", std::to_string(p));
        }
        const std::string positive = cat(p >= 36 ? " " : "", expected);
        EXPECT_EQ(format_fixed(x, 0, 15), positive) << "10^" << p;
        EXPECT_EQ(format_fixed(-x, 0, 15), cat("-", expected)) << "-10^" << p;
        expect_two_decimals_agree(x);
        expect_two_decimals_agree(-x);
        if (p < 36) {  // and with the result line's two decimals
            const std::string two = p < 0 ? (p >= -2 ? cat("0.", expected.substr(2, 2)) : "0.00")
                                          : cat("1", zeros(p), ".00");
            EXPECT_EQ(format_fixed(x, 8, 2),
                      blanks(std::max(0, 8 - static_cast<int>(two.size()))) + two)
                << "10^" << p;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Random doubles against the exact reference (support/fixed_point_reference.h), written
// independently of the formatter.

std::string random_digits(std::mt19937_64& rng, int count) {
    std::string digits;
    for (int i = 0; i < count; ++i)
        digits.push_back(static_cast<char>('0' + rng() % 10));
    return digits;
}

// A double from one of three families: any bit pattern; a short decimal ending in 5 (a tie before
// it is stored) or one of its neighbours; a short decimal of any magnitude.
double random_double(std::mt19937_64& rng, int family) {
    const auto pick = [&rng](int low, int high) {
        return low + static_cast<int>(rng() % static_cast<std::uint64_t>(high - low + 1));
    };
    const std::string sign = rng() % 2 ? "-" : "";
    switch (family) {
        case 0:
            return std::bit_cast<double>(rng());
        case 1: {
            const std::string integer = random_digits(rng, rng() % 2 ? pick(0, 3) : pick(4, 19));
            const std::string fraction = random_digits(rng, pick(0, 4)) + "5";
            const double tie = nearest(sign + (integer.empty() ? "0" : integer) + "." + fraction);
            return steps_from(tie, pick(-2, 2));
        }
        default:
            return nearest(sign + random_digits(rng, pick(1, 6)) + "e" +
                           std::to_string(pick(-40, 320)));
    }
}

TEST(FixedPoint, AgreesWithExactReferenceOnRandomDoubles) {
    std::mt19937_64 rng(0x5eed'f1ced);
    int in_band = 0;
    for (int i = 0; i < 20000; ++i) {
        const double x = random_double(rng, i % 3);
        const int decimals = static_cast<int>(rng() % 18);
        const int width = static_cast<int>(rng() % 26);
        bool near = false;
        const std::string expected = fixed_point_reference(x, width, decimals, false, near);
        const std::string actual = format_fixed(x, width, decimals);
        expect_two_decimals_agree(x);
        if (near) {
            ++in_band;
            if (actual != expected) {
                EXPECT_EQ(actual, fixed_point_reference(x, width, decimals, true, near))
                    << "x = " << std::hexfloat << x << ", decimals " << decimals;
            }
        } else {
            EXPECT_EQ(actual, expected)
                << "x = " << std::hexfloat << x << ", decimals " << decimals;
        }
    }
    // Ties stored as decimals must have reached the band now and then, or the band is not tried.
    EXPECT_GT(in_band, 0);
}

// The short path against format_fixed where the rounding is decided: each stored x.xx5 and the
// doubles next to it, for integer parts of every length up to the path's limit (10^13); powers of
// two, subnormals and the limit itself; random bit patterns below the limit.
TEST(FixedPoint, TwoDecimalsShortPathAgreesWithFormatter) {
    std::mt19937_64 rng(0x2dec'1a15);
    std::vector<double> integers = {0,
                                    1,
                                    2,
                                    9,
                                    10,
                                    31,
                                    99,
                                    100,
                                    999,
                                    6405,
                                    65535,
                                    999999,
                                    4503599627370495.0 / 1024,
                                    9999999999999.0,
                                    8796093022207.0};
    for (int i = 0; i < 40; ++i)
        integers.push_back(static_cast<double>(rng() % (std::uint64_t{1} << (i + 4))));
    for (const double integer : integers) {
        for (int hundredths = 0; hundredths < 100; ++hundredths) {
            const double tie = integer + (hundredths + 0.5) / 100.0;
            const double decimal =
                nearest(cat(std::to_string(static_cast<std::uint64_t>(integer)), ".",
                            hundredths < 10 ? "0" : "", std::to_string(hundredths), "5"));
            for (int step = -3; step <= 3; ++step) {
                for (const double x : {steps_from(tie, step), steps_from(decimal, step)}) {
                    expect_two_decimals_agree(x);
                    expect_two_decimals_agree(-x);
                }
            }
        }
    }
    const double limit = 1e13;
    for (const double x :
         {limit, std::nextafter(limit, 0.0), std::nextafter(limit, 2 * limit),
          std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(), 0.005,
          0.0049999999999999, std::nextafter(0.005, 0.0), 9999999999999.995, 9999999999999.99}) {
        expect_two_decimals_agree(x);
        expect_two_decimals_agree(-x);
    }
    for (int p = -1074; p <= 60; ++p) {
        for (int step = -2; step <= 2; ++step) {
            expect_two_decimals_agree(steps_from(std::ldexp(1.0, p), step));
            expect_two_decimals_agree(-steps_from(std::ldexp(1.0, p), step));
        }
    }
    for (int i = 0; i < 200000; ++i) {
        // Exponents from the subnormals up to 2^44, more of them near the values tables hold.
        const std::uint64_t biased = i % 2 ? 1023 - 20 + rng() % 64 : rng() % (1023 + 44);
        const std::uint64_t bits =
            (rng() & (std::uint64_t{1} << 63)) | (biased << 52) | (rng() >> 12);
        expect_two_decimals_agree(std::bit_cast<double>(bits));
    }
}

// Settled means every double within the bound has x's text; near a half of the second decimal, at
// zero and beyond 10^12 it is not settled.
TEST(FixedPoint, TwoDecimalsSettledHoldsForEveryValueWithinTheBound) {
    const auto text = [](double x) {
        char buffer[kTwoDecimalsRoom];
        return std::string(buffer, format_two_decimals(buffer, x));
    };
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> value(-3000.0, 3000.0);
    std::uniform_int_distribution<int> digits(-14, -6);
    std::size_t settled = 0;
    for (int i = 0; i < 200000; ++i) {
        double x = value(random);
        const double bound = std::pow(10.0, digits(random));
        // Every fourth value within a few bounds of a half of the second decimal.
        if (i % 4 == 0) x = (std::floor(x * 100) + 0.5) / 100 + (i % 7 - 3) * bound;
        if (!two_decimals_settled(x, bound)) continue;
        ++settled;
        const std::string shown = text(x);
        for (const double y :
             {x - bound, x + bound, std::nextafter(x - bound, x), std::nextafter(x + bound, x)}) {
            ASSERT_EQ(text(y), shown) << x << " within " << bound << ": " << y;
        }
    }
    EXPECT_GT(settled, 100000U);
    for (const auto& [x, bound] : std::vector<std::pair<double, double>>{{0.0, 1e-12},
                                                                         {-0.0, 1e-12},
                                                                         {1e-13, 1e-12},
                                                                         {0.125, 1e-12},
                                                                         {2.675, 1e-12},
                                                                         {1e12, 1e-3},
                                                                         {1.0, -1.0},
                                                                         {std::nan(""), 1e-12},
                                                                         {1.0, std::nan("")}}) {
        EXPECT_FALSE(two_decimals_settled(x, bound)) << x << " within " << bound;
    }
    EXPECT_TRUE(two_decimals_settled(2.67, 1e-12));
    EXPECT_TRUE(two_decimals_settled(-0.004, 1e-12));  // "-0.00" throughout
}

}  // namespace
}  // namespace effrad
