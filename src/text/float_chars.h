// Doubles to and from decimal text, exactly: std::to_chars and std::from_chars where the C++
// library has them for floating point; elsewhere (Emscripten's library has them for integers
// only) printf, which writes the same text in the C locale the program runs in, and an exact
// conversion of its own for reading (strtod is not correctly rounded everywhere: Emscripten's
// rounds some subnormals wrongly).
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

namespace effrad {

// The same by the C++ library (printf where it has no std::to_chars for doubles).
inline char* format_significant_17_library(char* first, char* last, double value) {
#if defined(__cpp_lib_to_chars)
    return std::to_chars(first, last, value, std::chars_format::general, 17).ptr;
#else
    const int n = std::snprintf(first, static_cast<std::size_t>(last - first), "%.17g", value);
    return first + (n < 0 ? 0 : n);
#endif
}

namespace float_chars_detail {

__extension__ using u128 = unsigned __int128;

inline constexpr auto kPowersOfTen = [] {
    std::array<u128, 23> powers{};
    u128 power = 1;
    for (u128& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// "%.17g" of a value from 10^-6 up to below 10^17 in magnitude (the quantities the table mode
// writes), from the 17 digits computed exactly with 128-bit integers: floor(|x| * 10^p) for the p
// that gives 17 digits, rounded half to even on the exact remainder. nullptr for any other value.
inline char* significant_17_short(char* first, double value) {
    if (!(std::fabs(value) >= 1e-6 && std::fabs(value) < 1e17)) return nullptr;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1075;  // normal: |x| >= 1e-6
    const std::uint64_t mantissa =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    constexpr std::uint64_t kLow = 10'000'000'000'000'000;    // 10^16
    constexpr std::uint64_t kHigh = 100'000'000'000'000'000;  // 10^17
    // |x| = mantissa * 2^exponent, 2^(exponent + 52) <= |x|: the decimal exponent is about
    // (exponent + 52) * log10(2); the loop below corrects it by one where needed.
    int decimal_exponent = (exponent + 52) * 30103 / 100000 - ((exponent + 52) < 0 ? 1 : 0);
    std::uint64_t digits = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int p = 16 - decimal_exponent;  // |x| * 10^p has 17 digits before the point
        if (p < 0 || p > 22) return nullptr;  // 10^22 * 2^53 < 2^127
        u128 scaled = mantissa * kPowersOfTen[static_cast<std::size_t>(p)];
        u128 remainder = 0;
        u128 half = 0;
        if (exponent >= 0) {
            scaled <<= exponent;  // below 10^17 * 10^p
        } else {
            const int shift = -exponent;
            if (shift >= 127) return nullptr;
            const u128 whole = scaled >> shift;
            remainder = scaled - (whole << shift);
            half = u128{1} << (shift - 1);
            scaled = whole;
        }
        if (scaled < kLow) {
            --decimal_exponent;
            continue;
        }
        if (scaled >= kHigh) {
            ++decimal_exponent;
            continue;
        }
        digits = static_cast<std::uint64_t>(scaled);
        if (remainder > half || (remainder == half && half != 0 && (digits & 1) != 0)) ++digits;
        if (digits == kHigh) {  // rounded up to the next power of ten
            digits = kLow;
            ++decimal_exponent;
        }
        break;
    }
    if (digits == 0) return nullptr;
    // The digits two at a time, in 32-bit halves of nine and eight digits.
    char text[18];
    const auto write_pairs = [](char* end, std::uint32_t n, int pairs) {
        static constexpr char kPairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        for (int i = 0; i < pairs; ++i, n /= 100) {
            end -= 2;
            std::memcpy(end, kPairs + std::size_t{2} * (n % 100), 2);
        }
        return n;
    };
    const auto high = static_cast<std::uint32_t>(digits / 100'000'000);  // 9 digits
    write_pairs(text + 17, static_cast<std::uint32_t>(digits % 100'000'000), 4);
    text[0] = static_cast<char>('0' + write_pairs(text + 9, high, 4));
    int length = 17;  // without the trailing zeros, which "%g" drops
    while (length > 1 && text[length - 1] == '0')
        --length;
    char* out = first;
    if (value < 0) *out++ = '-';
    if (decimal_exponent < -4) {  // "d.ddde-0X"
        *out++ = text[0];
        if (length > 1) {
            *out++ = '.';
            out = std::copy(text + 1, text + length, out);
        }
        const int magnitude = -decimal_exponent;
        *out++ = 'e';
        *out++ = '-';
        *out++ = static_cast<char>('0' + magnitude / 10);
        *out++ = static_cast<char>('0' + magnitude % 10);
        return out;
    }
    if (decimal_exponent < 0) {  // "0.000ddd"
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -decimal_exponent - 1, '0');
        return std::copy(text, text + length, out);
    }
    const int integer_digits = decimal_exponent + 1;  // at most 17
    out = std::copy(text, text + integer_digits, out);
    if (length > integer_digits) {
        *out++ = '.';
        out = std::copy(text + integer_digits, text + length, out);
    }
    return out;
}

}  // namespace float_chars_detail

// `value` with 17 significant digits as printf's "%.17g" writes it; the end of the text. The
// buffer must hold 25 characters. The values of everyday magnitudes take an exact integer path.
inline char* format_significant_17(char* first, char* last, double value) {
    if (char* end = float_chars_detail::significant_17_short(first, value)) return end;
    return format_significant_17_library(first, last, value);
}

namespace float_chars_detail {

// A natural number in 32-bit words, least significant first: what the exact conversion needs.
class Natural {
public:
    explicit Natural(std::uint32_t v = 0) {
        if (v != 0) words_.push_back(v);
    }
    void multiply_add(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::uint32_t& w : words_) {
            const std::uint64_t t = std::uint64_t{w} * factor + carry;
            w = static_cast<std::uint32_t>(t);
            carry = t >> 32u;
        }
        if (carry != 0) words_.push_back(static_cast<std::uint32_t>(carry));
    }
    void shift_left(std::size_t bits) {
        if (words_.empty()) return;
        const std::size_t whole = bits / 32;
        const auto part = static_cast<unsigned>(bits % 32);
        words_.push_back(0);
        if (part != 0) {
            for (std::size_t i = words_.size() - 1; i > 0; --i)
                words_[i] = (words_[i] << part) | (words_[i - 1] >> (32u - part));
            words_[0] <<= part;
        }
        words_.insert(words_.begin(), whole, 0);
        trim();
    }
    std::size_t bit_length() const {
        if (words_.empty()) return 0;
        std::size_t n = 32 * (words_.size() - 1);
        for (std::uint32_t top = words_.back(); top != 0; top >>= 1u)
            ++n;
        return n;
    }
    bool is_zero() const { return words_.empty(); }
    friend int compare(const Natural& a, const Natural& b) {
        if (a.words_.size() != b.words_.size()) return a.words_.size() < b.words_.size() ? -1 : 1;
        for (std::size_t i = a.words_.size(); i-- > 0;) {
            if (a.words_[i] != b.words_[i]) return a.words_[i] < b.words_[i] ? -1 : 1;
        }
        return 0;
    }
    // *this -= b, for b <= *this.
    void subtract(const Natural& b) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < words_.size(); ++i) {
            std::int64_t t = std::int64_t{words_[i]} - borrow -
                             (i < b.words_.size() ? std::int64_t{b.words_[i]} : 0);
            borrow = t < 0 ? 1 : 0;
            if (t < 0) t += std::int64_t{1} << 32;
            words_[i] = static_cast<std::uint32_t>(t);
        }
        trim();
    }

private:
    void trim() {
        while (!words_.empty() && words_.back() == 0)
            words_.pop_back();
    }
    std::vector<std::uint32_t> words_;
};

// "[-]<digits>e<exponent>" to the nearest double, ties to even, by exact integer arithmetic:
// value = num / den, scaled by a power of two until the quotient has 54 bits (53 and a rounding
// bit; fewer where the result is subnormal), the remainder deciding ties.
inline std::from_chars_result exact_scientific(const char* first, const char* last, double& value) {
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative) ++p;
    Natural num;
    const char* const digits_begin = p;
    for (; p != last && *p >= '0' && *p <= '9'; ++p)
        num.multiply_add(10, static_cast<std::uint32_t>(*p - '0'));
    if (p == digits_begin || p == last || (*p != 'e' && *p != 'E')) {
        return {first, std::errc::invalid_argument};
    }
    ++p;
    const bool exponent_negative = p != last && *p == '-';
    if (p != last && (*p == '-' || *p == '+')) ++p;
    long exponent = 0;
    const char* const exponent_begin = p;
    for (; p != last && *p >= '0' && *p <= '9' && exponent < 100000; ++p)
        exponent = exponent * 10 + (*p - '0');
    if (p == exponent_begin || p != last) return {first, std::errc::invalid_argument};
    if (exponent_negative) exponent = -exponent;
    if (num.is_zero()) {
        value = negative ? -0.0 : 0.0;
        return {last, std::errc{}};
    }
    if (exponent > 400 || exponent < -1200) return {last, std::errc::result_out_of_range};
    Natural den(1);
    for (long i = 0; i < (exponent < 0 ? -exponent : exponent); ++i)
        (exponent < 0 ? den : num).multiply_add(10, 0);
    // 2^(b-1) <= num/den < 2^(b+1) for b = bit_length(num) - bit_length(den); the double's
    // leading bit is at 2^(b-1) or 2^b, its last bit 52 places below, 2^-1074 at the least.
    const auto b = static_cast<long>(num.bit_length()) - static_cast<long>(den.bit_length());
    if (b > 1025) return {last, std::errc::result_out_of_range};
    long lsb = b - 1 - 52;  // exponent of the last bit if the leading one is at 2^(b-1)
    Natural trial = den;
    {
        // Is num/den >= 2^b? Then the leading bit is one place up.
        Natural scaled_num = num;
        if (b >= 0) {
            trial.shift_left(static_cast<std::size_t>(b));
        } else {
            scaled_num.shift_left(static_cast<std::size_t>(-b));
        }
        if (compare(scaled_num, trial) >= 0) ++lsb;
    }
    if (lsb < -1074) lsb = -1074;
    // q = floor(num / den / 2^(lsb-1)): the kept bits and the rounding bit.
    const long shift = 1 - lsb;  // num * 2^shift / den
    Natural n = num;
    Natural d = den;
    if (shift >= 0) {
        n.shift_left(static_cast<std::size_t>(shift));
    } else {
        d.shift_left(static_cast<std::size_t>(-shift));
    }
    std::uint64_t q = 0;
    for (int bit = 54; bit >= 0; --bit) {
        Natural t = d;
        t.shift_left(static_cast<std::size_t>(bit));
        if (compare(n, t) >= 0) {
            n.subtract(t);
            q |= std::uint64_t{1} << static_cast<unsigned>(bit);
        }
    }
    std::uint64_t m = q >> 1u;
    if ((q & 1u) != 0 && (!n.is_zero() || (m & 1u) != 0)) ++m;
    if (m == 0) return {last, std::errc::result_out_of_range};
    const double magnitude = std::ldexp(static_cast<double>(m), static_cast<int>(lsb));
    if (std::isinf(magnitude)) return {last, std::errc::result_out_of_range};
    value = negative ? -magnitude : magnitude;
    return {last, std::errc{}};
}

}  // namespace float_chars_detail

// std::from_chars with chars_format::scientific for "[-]<digits>e<exponent>": the double nearest
// to the text, ties to even; out of range (the value left as it was) when it overflows or is below
// half the least subnormal.
inline std::from_chars_result parse_scientific(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value, std::chars_format::scientific);
#else
    return float_chars_detail::exact_scientific(first, last, value);
#endif
}

}  // namespace effrad
