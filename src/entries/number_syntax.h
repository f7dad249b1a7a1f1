// The syntax of the numbers a user types, and their conversion to values.
//
// A token is what the entry picks out of a typed line: 1 to 255 bytes (CP866 codes), none of them
// 32 or below. Both functions answer nullopt for anything that is not a token of their kind,
// including an empty or longer text; a byte of 128 or more is never part of a number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace effrad {

// The most bytes a number token can hold.
inline constexpr std::size_t kMaxNumberTokenLength = 255;

// The value of a real-number token, correctly rounded to the nearest double (ties to even);
// nullopt when the token is not a real number.
//
// Syntax: an optional "+" or "-"; decimal digits with an optional "." and further digits, at least
// one digit in all; an optional exponent: "E" or "e", an optional sign, at least one digit. The
// exponent counts with its full value however many digits it has. A value too small for a normal
// double becomes a subnormal or a zero of the token's sign; a value beyond the largest double
// becomes an infinity of the token's sign. Never a NaN. Independent of the locale.
std::optional<double> parse_real(std::string_view token);

// The common token of a table or a typed line, "[-+]digits[.digits]" with at most 15 digits in
// all, read straight from the text: true with the value parse_real gives it, false for any other
// token (parse_real then takes the general route). `comma` is a second byte read as the point ('.'
// for none): the value is then the one of the token with its comma made a point. The digits are one
// integer below 2^53 over a power of ten up to 10^15, both exact, so that one division gives the
// correctly rounded value. Inline, since the table mode calls it for every entry of every row. (A
// bool and the value apart: an optional copied whole stalls on the store of its two parts.)
inline bool parse_short_decimal(std::string_view token, char comma, double& value) {
    constexpr std::size_t kMostDigits = 15;
    static constexpr std::array<double, kMostDigits + 1> kPowers = {
        1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const auto digit = [](char c) { return static_cast<unsigned>(c) - unsigned{'0'}; };
    const char* p = token.data();
    const char* const end = p + token.size();
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    std::uint64_t integer = 0;
    const char* const first = p;
    for (; p != end && digit(*p) < 10; ++p)
        integer = integer * 10 + digit(*p);
    const char* const point = p;
    if (p != end && (*p == '.' || *p == comma)) {
        for (++p; p != end && digit(*p) < 10; ++p)
            integer = integer * 10 + digit(*p);
    }
    const auto decimals = static_cast<std::size_t>(p - point) - (p != point ? 1U : 0U);
    const auto digits = static_cast<std::size_t>(point - first) + decimals;
    if (p != end || digits == 0 || digits > kMostDigits) return false;
    const double magnitude = static_cast<double>(integer) / kPowers[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

// The signed 32-bit value of an integer token; nullopt when the token is not an integer or does
// not fit in 32 bits.
//
// Syntax: an optional "+" or "-"; right after it an optional base prefix ("$", "x", "X", "0x",
// "0X": base 16; "%": base 2; "&": base 8; none: base 10, so "010" is ten); one or more digits of
// the base (letters A-F of either case in base 16). Base 10 takes -2147483648..2147483647. Bases
// 2, 8 and 16 take digits denoting a value below 2^32, read as two's complement ("$FFFFFFFF" is
// -1), and "-" negates modulo 2^32 ("-$10" is -16). The narrowing to a smaller variable is the
// caller's.
std::optional<std::int32_t> parse_integer(std::string_view token);

// The value of an integer token for a 16-bit variable: nullopt also for an integer outside
// -32768..32767, which cannot be stored.
std::optional<std::int16_t> parse_integer16(std::string_view token);

}  // namespace effrad
