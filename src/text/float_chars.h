// Doubles to and from decimal text, exactly: std::to_chars and std::from_chars where the C++
// library has them for floating point; elsewhere (Emscripten's library has them for integers
// only) printf, which writes the same text in the C locale the program runs in, and an exact
// conversion of its own for reading (strtod is not correctly rounded everywhere: Emscripten's
// rounds some subnormals wrongly).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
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

// The short path: |x| from 2^kShortLeast up to below 2^(kShortMost + 1), about 1.5e-11 to 1.4e17.
inline constexpr int kShortLeast = -36;
inline constexpr int kShortMost = 56;

// For the doubles of one binary exponent b (2^b <= |x| < 2^(b+1)): k, the greatest with
// 10^k <= 2^b, and |x| * 10^(16-k) = mantissa * factor / 2^shift, for the 53-bit mantissa. That
// product lies in [10^16, 2 * 10^17): 17 or 18 digits before the point.
struct ShortScale {
    std::uint64_t factor;  // 5^(16-k), times a power of two for the largest b
    int shift;             // 1 to 63: the product's fraction is in its low 64 bits
    int exponent;          // k
};

inline constexpr auto kShortScales = [] {
    std::array<ShortScale, kShortMost - kShortLeast + 1> scales{};
    for (int b = kShortLeast; b <= kShortMost; ++b) {
        int k = 0;
        u128 power = 1;
        if (b >= 0) {
            for (; power * 10 <= (u128{1} << b); power *= 10)
                ++k;
        } else {  // 10^k <= 2^b: 2^-b <= 10^-k
            for (; power < (u128{1} << -b); power *= 10)
                --k;
        }
        const int p = 16 - k;
        std::uint64_t five = 1;
        for (int i = 0; i < p; ++i)
            five *= 5;
        // |x| * 10^p = mantissa * 2^(b-52) * 5^p * 2^p
        const int twos = b - 52 + p;
        ShortScale& scale = scales[static_cast<std::size_t>(b - kShortLeast)];
        scale.exponent = k;
        scale.factor = twos < 0 ? five : five << (twos + 1);
        scale.shift = twos < 0 ? -twos : 1;
    }
    return scales;
}();

// Each scale as its use needs it: the shift within a word, and the least and the greatest mantissa
// giving 17 or 18 digits (so that they fit in a word after the shift).
inline constexpr bool kShortScalesHold = [] {
    constexpr std::uint64_t kLeast = std::uint64_t{1} << 52;
    for (const ShortScale& scale : kShortScales) {
        if (scale.shift < 1 || scale.shift > 63) return false;
        const u128 least = (u128{kLeast} * scale.factor) >> scale.shift;
        const u128 most = (u128{2 * kLeast - 1} * scale.factor) >> scale.shift;
        if (least < 10'000'000'000'000'000 || most >= 200'000'000'000'000'000) return false;
    }
    return true;
}();
static_assert(kShortScalesHold);

// The eight decimal digits of n < 10^8, one a byte, the first in the lowest: what a little-endian
// store puts in memory in the order written, less '0' each. Four and four, then two and two, then
// one and one, each lane divided by a multiplication that is exact in its range.
inline std::uint64_t eight_digits(std::uint32_t n) {
    std::uint64_t v = (n / 10'000) | (std::uint64_t{n % 10'000} << 32u);
    std::uint64_t high = ((v * 10'486) >> 20u) & 0x0000'007F'0000'007F;  // / 100 below 10^4
    v = high | ((v - high * 100) << 16u);
    high = ((v * 103) >> 10u) & 0x000F'000F'000F'000F;  // / 10 below 100
    return high | ((v - high * 10) << 8u);
}

// eight_digits' bytes as text.
inline void store_digits(char* at, std::uint64_t digits) {
    digits += 0x3030'3030'3030'3030;  // '0' in each byte
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t reversed = 0;
        for (int i = 0; i < 8; ++i, digits >>= 8u)
            reversed = (reversed << 8u) | (digits & 0xFFu);
        digits = reversed;
    }
    std::memcpy(at, &digits, sizeof digits);
}

// "%.17g" of a value in the short path's range, with `point` for the decimal mark, from its 17
// digits computed exactly: floor(|x| * 10^p) from one 64 by 64-bit multiplication, with the
// fraction beside it, rounded half to even on that exact fraction. nullptr for any other value,
// and for those that "%.17g" writes with a positive exponent (10^17 and above).
inline char* significant_17_short(char* first, double value, char point) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The binary exponent's place in the table: those below it (zeros and subnormals too) wrap
    // around to beyond its end.
    const auto index = static_cast<std::size_t>(
        static_cast<unsigned>(static_cast<int>((bits >> 52u) & 0x7FFu) - 1023 - kShortLeast));
    if (index >= kShortScales.size()) return nullptr;
    const ShortScale& scale = kShortScales[index];
    constexpr std::uint64_t kLow = 10'000'000'000'000'000;    // 10^16
    constexpr std::uint64_t kHigh = 100'000'000'000'000'000;  // 10^17
    const std::uint64_t mantissa =
        (bits & ((std::uint64_t{1} << 52u) - 1)) | (std::uint64_t{1} << 52u);
    const u128 product = u128{mantissa} * scale.factor;
    const auto low = static_cast<std::uint64_t>(product);
    const auto high = static_cast<std::uint64_t>(product >> 64u);
    const auto shift = static_cast<unsigned>(scale.shift);
    std::uint64_t digits = (high << (64u - shift)) | (low >> shift);
    const std::uint64_t fraction = low & ((std::uint64_t{1} << shift) - 1);  // of 2^shift
    int exponent = scale.exponent;
    bool up = false;
    if (digits >= kHigh) {  // 18 digits: the 18th and the fraction after it round the 17th
        const std::uint64_t kept = digits / 10;
        const std::uint64_t last = digits - kept * 10;
        up = last > 5 || (last == 5 && (fraction != 0 || (kept & 1u) != 0));
        digits = kept;
        ++exponent;
    } else {
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        up = fraction > half || (fraction == half && (digits & 1u) != 0);
    }
    digits += up ? 1 : 0;
    if (digits == kHigh) {  // rounded up to the next power of ten
        digits = kLow;
        ++exponent;
    }
    if (exponent >= 17) return nullptr;
    const auto lead = static_cast<std::uint32_t>(digits / kLow);
    const std::uint64_t rest = digits - lead * kLow;
    const auto upper = static_cast<std::uint32_t>(rest / 100'000'000);
    const auto lower = static_cast<std::uint32_t>(rest - std::uint64_t{upper} * 100'000'000);
    const std::uint64_t second = eight_digits(upper);  // digits 2 to 9
    const std::uint64_t third = eight_digits(lower);   // digits 10 to 17
    // The digits without the trailing zeros, which "%g" drops: the last digit is the highest byte.
    const int length = third != 0    ? 17 - std::countl_zero(third) / 8
                       : second != 0 ? 9 - std::countl_zero(second) / 8
                                     : 1;
    const auto put_digits = [&](char* at) {
        *at = static_cast<char>('0' + lead);
        store_digits(at + 1, second);
        store_digits(at + 9, third);
    };
    char* out = first;
    *out = '-';
    out += bits >> 63u;
    if (exponent >= 0) {  // "ddd.ddd": the digits after the point moved one place up for it
        put_digits(out);
        const int whole = exponent + 1;
        char after[16];
        std::memcpy(after, out + whole, sizeof after);
        out[whole] = point;
        std::memcpy(out + whole + 1, after, sizeof after);
        return out + (length > whole ? length + 1 : whole);
    }
    if (exponent >= -4) {  // "0.000ddd"
        static constexpr char kZeros[8] = {'0', '.', '0', '0', '0', '0', '0', '0'};
        std::memcpy(out, kZeros, sizeof kZeros);
        out[1] = point;
        char* const at = out + 1 - exponent;
        put_digits(at);
        return at + length;
    }
    // "d.ddde-XX"
    out[1] = point;
    out[0] = static_cast<char>('0' + lead);
    store_digits(out + 2, second);
    store_digits(out + 10, third);
    char* const end = length > 1 ? out + length + 1 : out + 1;
    const int magnitude = -exponent;  // 5 to 11
    end[0] = 'e';
    end[1] = '-';
    end[2] = static_cast<char>('0' + magnitude / 10);
    end[3] = static_cast<char>('0' + magnitude % 10);
    return end + 4;
}

}  // namespace float_chars_detail

// The room format_significant_17 needs: its text has at most 24 characters, but it writes whole
// words of digits past the end of a shorter one.
inline constexpr std::size_t kSignificant17Room = 40;

// `value` with 17 significant digits as printf's "%.17g" writes it, `point` for the decimal mark;
// the end of the text. `first` must have kSignificant17Room characters of room. The values of
// everyday magnitudes take an exact integer path.
inline char* format_significant_17(char* first, double value, char point = '.') {
    if (char* end = float_chars_detail::significant_17_short(first, value, point)) return end;
    char* const end = format_significant_17_library(first, first + kSignificant17Room, value);
    if (point != '.') std::replace(first, end, '.', point);
    return end;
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
