#include "entries/number_syntax.h"

#include <array>
#include <charconv>
#include <limits>
#include <system_error>

#include "text/float_chars.h"

namespace effrad {

namespace {

bool is_decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

// The value of c as a digit of base 16 or less; 16 for anything that is no such digit (bytes of
// 128 and above included, whatever the signedness of char).
unsigned digit_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a') + 10U;
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A') + 10U;
    return 16U;
}

bool is_token_length(std::string_view token) {
    return !token.empty() && token.size() <= kMaxNumberTokenLength;
}

// An exponent is read with saturation at this magnitude. The mantissa of a token shifts the
// decimal point by at most 255 places, so an exponent this large puts the value far outside the
// range of a double either way, and the sign of the exponent alone decides infinity or zero.
constexpr std::int64_t kExponentCap = 1'000'000;

// Values whose leading digit stands at 10^k with k beyond these bounds are an infinity or a zero
// without further ado (the doubles span about 4.9e-324 to 1.8e308). Within them the conversion
// below decides, so the bounds need only be safe, not tight.
constexpr std::int64_t kLargestDecimalExponent = 400;
constexpr std::int64_t kSmallestDecimalExponent = -400;

double signed_value(bool negative, double magnitude) {
    return negative ? -magnitude : magnitude;
}

}  // namespace

// Conversion route. The syntax is checked here, so that nothing the library would also accept
// ("inf", "nan", hexadecimal floats, a leading "+") slips through. A token as users type it (at
// most 15 significant digits, the last of them within 10^-22..10^22) is then one exact division or
// multiplication, correctly rounded by the hardware. Any other is reduced to a canonical text
// "[-]<significant digits>e<small exponent>" and converted by std::from_chars, which is
// locale-independent and in libstdc++ correctly rounded for any number of digits (an exact
// big-number fallback behind the fast path). The reduction does two things from_chars would not: it
// keeps the exponent small whatever the token spells (saturating it when the value is out of range
// anyway), and it decides the out-of-range results itself. from_chars reports those only as an
// error; since it fails exactly when the correctly rounded value is zero or infinite, the position
// of the leading digit tells which of the two, and the token's sign is known here. So no second
// converter (such as strtod_l in a C locale) is needed. The standard itself promises only one of
// the two nearest doubles; the tests hold the library to the nearest one at ties and near them,
// against an exact reference.
std::optional<double> parse_real(std::string_view token) {
    if (!is_token_length(token)) return std::nullopt;
    if (double value = 0; parse_short_decimal(token, '.', value)) return value;

    std::size_t pos = 0;
    const std::size_t size = token.size();
    bool negative = false;
    if (token[pos] == '+' || token[pos] == '-') {
        negative = token[pos] == '-';
        ++pos;
    }

    // Mantissa digits, collected without the point; int_length of them stand before it.
    std::array<char, kMaxNumberTokenLength> digits;  // filled up to digit_count
    std::size_t digit_count = 0;
    while (pos < size && is_decimal_digit(token[pos]))
        digits[digit_count++] = token[pos++];
    const std::size_t int_length = digit_count;
    if (pos < size && token[pos] == '.') {
        ++pos;
        while (pos < size && is_decimal_digit(token[pos]))
            digits[digit_count++] = token[pos++];
    }
    if (digit_count == 0) return std::nullopt;

    std::int64_t exponent = 0;
    if (pos < size && (token[pos] == 'e' || token[pos] == 'E')) {
        ++pos;
        bool exponent_negative = false;
        if (pos < size && (token[pos] == '+' || token[pos] == '-')) {
            exponent_negative = token[pos] == '-';
            ++pos;
        }
        const std::size_t exponent_begin = pos;
        while (pos < size && is_decimal_digit(token[pos])) {
            exponent = exponent * 10 + (token[pos] - '0');
            if (exponent > kExponentCap) exponent = kExponentCap;
            ++pos;
        }
        if (pos == exponent_begin) return std::nullopt;
        if (exponent_negative) exponent = -exponent;
    }
    if (pos != size) return std::nullopt;

    // Significant digits: from the first to the last non-zero one.
    std::size_t first = 0;
    while (first < digit_count && digits[first] == '0')
        ++first;
    if (first == digit_count) return signed_value(negative, 0.0);
    std::size_t last = digit_count - 1;
    while (digits[last] == '0')
        --last;

    // The digit at index t of `digits` has the place value 10^(exponent + int_length - 1 - t).
    const auto place = [&](std::size_t t) {
        return exponent + static_cast<std::int64_t>(int_length) - 1 - static_cast<std::int64_t>(t);
    };
    const std::int64_t leading_exponent = place(first);
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (leading_exponent > kLargestDecimalExponent) return signed_value(negative, kInfinity);
    if (leading_exponent < kSmallestDecimalExponent) return signed_value(negative, 0.0);

    // The common short token: its significant digits form an integer below 2^53 and the power of
    // ten is exact in a double too (10^22 is the last that is), so one multiplication or division
    // of two exact doubles gives the correctly rounded value.
    constexpr std::size_t kExactDigits = 15;  // 10^15 < 2^53
    constexpr std::int64_t kExactPower = 22;
    const std::int64_t last_place = place(last);
    if (last - first < kExactDigits && last_place >= -kExactPower && last_place <= kExactPower) {
        static constexpr std::array<double, kExactPower + 1> kPowers = {
            1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        std::uint64_t integer = 0;
        for (std::size_t t = first; t <= last; ++t)
            integer = integer * 10 + static_cast<std::uint64_t>(digits[t] - '0');
        const auto mantissa = static_cast<double>(integer);  // exact: below 2^53
        const double power =
            kPowers[static_cast<std::size_t>(last_place < 0 ? -last_place : last_place)];
        return signed_value(negative, last_place < 0 ? mantissa / power : mantissa * power);
    }

    // "[-]<digits first..last>e<place of last>": at most 1 + 255 + 1 + 4 characters.
    std::array<char, kMaxNumberTokenLength + 16> text;  // filled up to length
    std::size_t length = 0;
    if (negative) text[length++] = '-';
    for (std::size_t t = first; t <= last; ++t)
        text[length++] = digits[t];
    text[length++] = 'e';
    char* const text_begin = text.data();
    const auto [exponent_end, exponent_error] =
        std::to_chars(text_begin + length, text_begin + text.size(), last_place);
    if (exponent_error != std::errc{}) return std::nullopt;  // cannot happen: the text has room

    double value = 0.0;
    const auto [end, error] = parse_scientific(text_begin, exponent_end, value);
    if (error == std::errc::result_out_of_range) {
        return signed_value(negative, leading_exponent >= 0 ? kInfinity : 0.0);
    }
    if (error != std::errc{} || end != exponent_end) return std::nullopt;  // cannot happen
    return value;
}

std::optional<std::int32_t> parse_integer(std::string_view token) {
    if (!is_token_length(token)) return std::nullopt;

    std::size_t pos = 0;
    bool negative = false;
    if (token[pos] == '+' || token[pos] == '-') {
        negative = token[pos] == '-';
        ++pos;
    }

    const std::string_view rest = token.substr(pos);
    unsigned base = 10;
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        base = 16;
        pos += 2;
    } else if (!rest.empty()) {
        switch (rest.front()) {
            case '$':
            case 'x':
            case 'X':
                base = 16;
                ++pos;
                break;
            case '%':
                base = 2;
                ++pos;
                break;
            case '&':
                base = 8;
                ++pos;
                break;
            default:
                break;
        }
    }
    if (pos == token.size()) return std::nullopt;

    // Base 10 allows a magnitude up to 2^31 (for the negative limit); other bases up to 2^32 - 1.
    // The check after every digit keeps the magnitude below 2^37, so it never wraps, and leading
    // zeros never count against the limit.
    constexpr std::uint64_t kTwoTo31 = std::uint64_t{1} << 31;
    const std::uint64_t limit = base == 10 ? kTwoTo31 : std::uint64_t{0xFFFF'FFFF};
    std::uint64_t magnitude = 0;
    for (; pos < token.size(); ++pos) {
        const unsigned digit = digit_value(token[pos]);
        if (digit >= base) return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > limit) return std::nullopt;
    }

    if (base == 10) {
        if (!negative && magnitude == kTwoTo31) return std::nullopt;
        const auto value = static_cast<std::int64_t>(magnitude);
        return static_cast<std::int32_t>(negative ? -value : value);
    }
    // Two's complement over 32 bits: negation and the final conversion are both modulo 2^32.
    auto bits = static_cast<std::uint32_t>(magnitude);
    if (negative) bits = 0U - bits;
    return static_cast<std::int32_t>(bits);
}

std::optional<std::int16_t> parse_integer16(std::string_view token) {
    const auto value = parse_integer(token);
    if (!value || *value < std::numeric_limits<std::int16_t>::min() ||
        *value > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(*value);
}

}  // namespace effrad
