#include "entries/number_syntax.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/cat.h"
#include "support/exact_decimal.h"

namespace effrad {
namespace {

using test_support::add_one;
using test_support::cat;
using test_support::exact_decimal;
using test_support::ExactDecimal;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = 0x1.fffffffffffffp1023;
constexpr double kMinSubnormal = 0x0.0000000000001p-1022;
constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

std::string describe(double value) {
    char text[64];
    static_cast<void>(
        std::snprintf(text, sizeof text, "%a (bits %016llx)", value,
                      static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value))));
    return text;
}

// Compares bit patterns, so that -0.0 differs from 0.0 and infinities compare exactly.
::testing::AssertionResult is_double(const std::optional<double>& actual, double expected) {
    if (!actual) return ::testing::AssertionFailure() << "nullopt, expected " << describe(expected);
    if (std::bit_cast<std::uint64_t>(*actual) != std::bit_cast<std::uint64_t>(expected)) {
        return ::testing::AssertionFailure()
               << describe(*actual) << ", expected " << describe(expected);
    }
    return ::testing::AssertionSuccess();
}

struct RealCase {
    std::string token;
    double expected;
};

void expect_reals(const std::vector<RealCase>& cases) {
    for (const RealCase& c : cases) {
        ASSERT_LE(c.token.size(), kMaxNumberTokenLength) << "test token too long: " << c.token;
        EXPECT_TRUE(is_double(parse_real(c.token), c.expected)) << "token \"" << c.token << '"';
    }
}

std::string repeated(std::size_t count, char c) {
    return std::string(count, c);
}

// The Cyrillic letter е in CP866.
const std::string kCyrillicE = "\xA5";

TEST(NumberSyntaxReal, AcceptsTheDocumentedForms) {
    expect_reals({
        {"12", 12.0},
        {"+7", 7.0},
        {"-3.5", -3.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"-.5", -0.5},
        {"2.5e1", 25.0},
        {"2.5E+1", 25.0},
        {"250e-1", 25.0},
        {"1.e5", 100000.0},
        {".5E-0", 0.5},
        {"0010", 10.0},
        {"2147483648", 0x1p31},
        {"0.1", 0x1.999999999999ap-4},
        {"-123.456e-2", -0x1.3c0c1fc8f3238p+0},
    });
}

TEST(NumberSyntaxReal, RejectsEverythingElse) {
    const std::vector<std::string> tokens = {
        "",
        "+",
        "-",
        ".",
        "+.",
        "-.",
        "e5",
        ".e5",
        "E5",
        "1e",
        "1e+",
        "1e-",
        "1E",
        "12abc",
        "1,5",
        "0,5",
        "1 5",
        " 1",
        "1 ",
        "1\t",
        "1\r\n",
        "1.2.3",
        "1..2",
        "--1",
        "+-1",
        "-+1",
        "1e+-5",
        "1e5.0",
        "1e5e5",
        "1e1.5",
        "1d5",
        "1f",
        "1_000",
        "0x10",
        "0x1p3",
        "0X1.8P1",
        "$1F",
        "x1f",
        "%101",
        "&17",
        "inf",
        "-inf",
        "INF",
        "infinity",
        "nan",
        "NaN",
        "-nan",
        "nan(1)",
        "1" + kCyrillicE + "5",
        kCyrillicE,
        "1\x80",
        "\xFF",
        std::string("1\0"
                    "5",
                    3),
    };
    for (const std::string& token : tokens) {
        EXPECT_EQ(parse_real(token), std::nullopt) << "token \"" << token << '"';
    }
    // A token holds at most 255 bytes.
    EXPECT_TRUE(is_double(parse_real(repeated(255, '1')), 0x1.e4f73e8771b5bp+843));
    EXPECT_EQ(parse_real(repeated(256, '1')), std::nullopt);
}

TEST(NumberSyntaxReal, ZerosAndInfinitiesKeepTheTokenSign) {
    expect_reals({
        {"0", 0.0},
        {"-0", -0.0},
        {"+0.000e-5", 0.0},
        {"-.0", -0.0},
        {"-0.0e99999", -0.0},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"+1e309", kInf},
        {cat("-", repeated(254, '9')), -0x1.b4781ead1989ep+843},
        {cat("-1", repeated(250, '0'), "e60"), -kInf},
    });
}

TEST(NumberSyntaxReal, ExponentsCountWithTheirFullValue) {
    expect_reals({
        {"1e0000000000000000000000005", 100000.0},
        {cat("-1E+", repeated(240, '0'), "7"), -10000000.0},
        {cat("0.", repeated(200, '0'), "1e+201"), 1.0},
        {cat("1", repeated(245, '0'), "e-245"), 1.0},
        {"5e-00000000000000000000000000324", kMinSubnormal},
        {"1e-99999999999999999999999", 0.0},
        {"-1e-99999999999999999999999", -0.0},
        {"1e99999999999999999999999", kInf},
        {"-1e99999999999999999999999", -kInf},
        {"0e99999999999999999999999", 0.0},
        {"-0e99999999999999999999999", -0.0},
        // Leading zeros do not make a small value out of a huge exponent, nor the reverse.
        {cat("0.", repeated(220, '0'), "1e99999999999999999999"), kInf},
        {cat("1", repeated(200, '0'), "e-99999999999999999999"), 0.0},
        // The exponent's saturation point must not stand in for its value near the range ends.
        {"1e308", 0x1.1ccf385ebc8ap+1023},
        {"1e-323", 0x0.0000000000002p-1022},
    });
}

TEST(NumberSyntaxReal, RoundsHardCasesToNearestEven) {
    // The first 238 significant digits of 2^-1075 (half the smallest subnormal) and of
    // 2^1024 - 2^970 (from there on a value rounds to infinity). With the next two digits of the
    // exact value the token lies just below it, with the last of them one higher just above.
    const std::string half_min_subnormal =
        "2.470328229206232720882843964341106861825299013071623822127928412503377536351043759326"
        "4991818081799618989828234772285886546332835517796989819938739800539093906315035659515"
        "57022639229085839244910518443593180284993653615250031937045767824921";
    const std::string overflow_threshold =
        "1.797693134862315807937289714053034150799341327100378269361737789804449682927647509466"
        "4901797758720709633028641669288791094655554785194040263065748867150582068190890200070"
        "83836762738548458177115317644757302700698555713669596228429148198608";
    expect_reals({
        // Between 2^53 and its neighbours 2 apart: ties go to the even significand.
        {"9007199254740993", 0x1p53},
        {"9007199254740995", 0x1.0000000000002p53},
        {"9007199254740993.000000000000000000000000000001", 0x1.0000000000001p53},
        {"9007199254740992.999999999999999999999999999999", 0x1p53},
        // 1 + 2^-53 and 1 + 3 * 2^-53 in full: ties down and up to even, and just above a tie.
        {"1.00000000000000011102230246251565404236316680908203125", 1.0},
        {"1.00000000000000011102230246251565404236316680908203126", 0x1.0000000000001p0},
        {"1.00000000000000033306690738754696212708950042724609375", 0x1.0000000000002p0},
        {"1.00000000000000033306690738754696212708950042724609374", 0x1.0000000000001p0},
        // The smallest subnormal, and the tie at half of it.
        {"4.9406564584124654e-324", kMinSubnormal},
        {"-4.9406564584124654e-324", -kMinSubnormal},
        {"2.4703282292062328e-324", kMinSubnormal},
        {"2.4703282292062327e-324", 0.0},
        {half_min_subnormal + "93e-324", 0.0},
        {half_min_subnormal + "94e-324", kMinSubnormal},
        {"-" + half_min_subnormal + "93e-324", -0.0},
        // Between the largest subnormal and the smallest normal.
        {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
        {"2.2250738585072012e-308", 0x1p-1022},
        // Around the overflow threshold 1.79769313486231580793728971...e308.
        {"1.7976931348623157e308", kMax},
        {"1.7976931348623158e308", kMax},
        {"1.797693134862315807937e308", kMax},
        {"1.797693134862315807938e308", kInf},
        {"-1.7976931348623159e308", -kInf},
        {overflow_threshold + "34e308", kMax},
        {overflow_threshold + "35e308", kInf},
        {"-" + overflow_threshold + "34e308", -kMax},
        {"-" + overflow_threshold + "35e308", -kInf},
        // The longest line a user can type: 254 ones.
        {repeated(254, '1'), 0x1.83f8fed2c15e2p+840},
    });
}

// Tokens as users type them: a few digits, a point somewhere, a small exponent. Those of at most 15
// significant digits with their last digit between 10^-22 and 10^22 take a shorter way than the
// others; on either side of each of those bounds the value must agree with the C library's
// correctly rounded strtod (the locale is "C" here).
TEST(NumberSyntaxReal, ShortTokensAgreeWithTheCLibrary) {
    std::vector<std::string> tokens = {
        "999999999999999e22",
        "999999999999999e-22",
        "1e22",
        "1e23",
        "1e-22",
        "1e-23",
        "9007199254740991",
        "9007199254740992",
        "0.1",
        "0.3",
        "123456789012345",
        "1234567890123456",
        "0.000000000000000000001234",
        "-0.95",
        "95.78",
        "4.35e-10",
    };
    std::mt19937_64 random(20261214);
    for (int i = 0; i < 20000; ++i) {
        std::string digits;
        const auto count = 1 + random() % 17;
        for (std::uint64_t d = 0; d < count; ++d)
            digits.push_back(static_cast<char>('0' + random() % 10));
        std::string token = random() % 2 == 0 ? "" : "-";
        const auto point = static_cast<std::size_t>(random() % (count + 2));  // count + 1: no point
        token += point <= count ? cat(digits.substr(0, point), ".", digits.substr(point)) : digits;
        if (random() % 2 == 0) {
            token += cat("e", std::to_string(static_cast<int>(random() % 61) - 30));
        }
        tokens.push_back(token);
    }
    for (const std::string& token : tokens) {
        const auto parsed = parse_real(token);
        ASSERT_TRUE(parsed.has_value()) << token;
        EXPECT_TRUE(is_double(parsed, std::strtod(token.c_str(), nullptr))) << "token " << token;
    }
}

// A token for digits * 10^exponent, either as integer digits or with the point after the first.
std::string real_token(bool negative, const std::string& digits, long exponent, bool with_point) {
    std::string token = negative ? "-" : "";
    if (with_point) {
        token += digits.substr(0, 1) + "." + digits.substr(1);
        exponent += static_cast<long>(digits.size()) - 1;
    } else {
        token += digits;
    }
    return token + "e" + std::to_string(exponent);
}

// Checks the rounding at the midpoint between the positive double with the bit pattern `bits`
// and the next one up: exactly there when the midpoint's decimal digits fit in a token (ties to
// the even pattern), otherwise just below and just above it.
void check_midpoint(std::uint64_t bits, bool negative, bool with_point) {
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const auto biased_exponent = static_cast<int>(bits >> 52);
    const std::uint64_t significand =
        biased_exponent == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int binary_exponent = (biased_exponent == 0 ? 1 : biased_exponent) - 1075;

    // The midpoint is (2 * significand + 1) * 2^(binary_exponent - 1) = digits * 10^exponent.
    const ExactDecimal midpoint = exact_decimal(2 * significand + 1, binary_exponent - 1);
    std::string digits = cat(midpoint.integer, midpoint.fraction);
    digits.erase(0, digits.find_first_not_of('0'));
    long exponent = -static_cast<long>(midpoint.fraction.size());

    const auto expected = [&](std::uint64_t pattern) {
        return std::bit_cast<double>(negative ? pattern | kSignBit : pattern);
    };
    const std::uint64_t even = (bits % 2 == 0) ? bits : bits + 1;
    constexpr std::size_t kKeptDigits = 240;
    bool exact = true;
    if (digits.size() > kKeptDigits) {
        exact = digits.find_first_not_of('0', kKeptDigits) == std::string::npos;
        exponent += static_cast<long>(digits.size() - kKeptDigits);
        digits.resize(kKeptDigits);
    }
    if (exact) {
        const std::string token = real_token(negative, digits, exponent, with_point);
        EXPECT_TRUE(is_double(parse_real(token), expected(even))) << "tie " << token;
    } else {
        const std::string below = real_token(negative, digits, exponent, with_point);
        EXPECT_TRUE(is_double(parse_real(below), expected(bits))) << "below " << below;
    }
    add_one(digits);
    const std::string above = real_token(negative, digits, exponent, with_point);
    EXPECT_TRUE(is_double(parse_real(above), expected(bits + 1))) << "above " << above;
}

TEST(NumberSyntaxReal, MidpointsBetweenDoublesRoundAgainstAnExactReference) {
    std::vector<std::uint64_t> patterns = {
        0,                      // half the smallest subnormal
        1,                      // between the two smallest subnormals
        0x000F'FFFF'FFFF'FFFF,  // the largest subnormal and the smallest normal
        0x0010'0000'0000'0000,
        0x3FEF'FFFF'FFFF'FFFF,  // just below 1
        0x3FF0'0000'0000'0000,  // 1
        0x4340'0000'0000'0000,  // 2^53
        0x7FEF'FFFF'FFFF'FFFE,
        0x7FEF'FFFF'FFFF'FFFF,  // the largest double and infinity
    };
    // Just below every 32nd power of two, where the spacing of the doubles doubles.
    for (std::uint64_t e = 1; e < 2047; e += 32)
        patterns.push_back((e << 52) - 1);
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<std::uint64_t> finite(0, 0x7FEF'FFFF'FFFF'FFFF);
    for (int i = 0; i < 3000; ++i)
        patterns.push_back(finite(random));

    for (std::size_t i = 0; i < patterns.size(); ++i) {
        check_midpoint(patterns[i], i % 2 == 1, i % 4 >= 2);
    }
}

struct IntegerCase {
    std::string token;
    std::int32_t expected;
};

void expect_integers(const std::vector<IntegerCase>& cases) {
    for (const IntegerCase& c : cases) {
        EXPECT_EQ(parse_integer(c.token), std::optional<std::int32_t>{c.expected})
            << "token \"" << c.token << '"';
    }
}

void expect_not_integers(const std::vector<std::string>& tokens) {
    for (const std::string& token : tokens) {
        EXPECT_EQ(parse_integer(token), std::nullopt) << "token \"" << token << '"';
    }
}

TEST(NumberSyntaxInteger, AcceptsEveryBaseAndPrefix) {
    expect_integers({
        {"12", 12},
        {"+7", 7},
        {"0", 0},
        {"-0", 0},
        {"0010", 10},
        {"010", 10},
        {"$1F", 31},
        {"x1f", 31},
        {"X1F", 31},
        {"0x1f", 31},
        {"0X1F", 31},
        {"$aBcD", 0xABCD},
        {"x2D", 45},
        {"$2D", 45},
        {"0x2D", 45},
        {"-$10", -16},
        {"-x10", -16},
        {"+0x10", 16},
        {"%101", 5},
        {"-%1", -1},
        {"&17", 15},
        {"$0", 0},
        {"0x0", 0},
        {"&0", 0},
        {"%0", 0},
        // Leading zeros never overflow, up to the longest token.
        {repeated(254, '0') + "5", 5},
        {cat("-", repeated(253, '0'), "5"), -5},
        {cat("$", repeated(246, '0'), "FFFFFFFF"), -1},
        {cat("%", repeated(222, '0'), repeated(32, '1')), -1},
    });
}

TEST(NumberSyntaxInteger, KeepsTheThirtyTwoBitLimitsInEveryBase) {
    expect_integers({
        {"2147483647", 2147483647},
        {"+2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"$7FFFFFFF", 2147483647},
        {"$80000000", std::numeric_limits<std::int32_t>::min()},
        {"$FFFFFFFF", -1},
        {"0xffffffff", -1},
        {"-$FFFFFFFF", 1},
        {"-$7FFFFFFF", -2147483647},
        {"-$80000000", std::numeric_limits<std::int32_t>::min()},
        {"-0x1", -1},
        {cat("%", repeated(32, '1')), -1},
        {cat("%1", repeated(31, '0')), std::numeric_limits<std::int32_t>::min()},
        {cat("%", repeated(31, '1')), 2147483647},
        {"&37777777777", -1},
        {"&17777777777", 2147483647},
        {"&20000000000", std::numeric_limits<std::int32_t>::min()},
        {"-&37777777777", 1},
    });
    expect_not_integers({
        "2147483648",
        "+2147483648",
        "-2147483649",
        "4294967295",
        "4294967296",
        "99999999999",
        "18446744073709551616",  // 2^64: must not wrap to 0
        "$100000000",
        "0x100000000",
        "-$100000000",
        "$10000000000000000",  // 2^64 again
        cat("%1", repeated(32, '0')),
        cat("%1", repeated(64, '0')),
        "&40000000000",
        "-&40000000000",
    });
}

TEST(NumberSyntaxInteger, RejectsMalformedTokens) {
    expect_not_integers({
        "",
        "+",
        "-",
        "$",
        "x",
        "X",
        "0x",
        "0X",
        "%",
        "&",
        "-$",
        "+0x",
        "-x",
        "%2",
        "&8",
        "$G",
        "x1g",
        "1a",
        "12abc",
        "45.0",
        "4.5e1",
        "1e5",
        "1,5",
        "-3.5",
        ".5",
        "5.",
        " 1",
        "1 ",
        "1\t",
        "--1",
        "+-1",
        "$-1",
        "$+1",
        "$$1",
        "x$1",
        "0x$1",
        "$0x1",
        "0xx1",
        "0b101",
        "%%1",
        "&&1",
        "x-1",
        "1_000",
        "1" + kCyrillicE,
        kCyrillicE,
        "$\xC1",
        repeated(256, '0'),
    });
}

}  // namespace
}  // namespace effrad
