// Included before every source file of an Emscripten build (scripts/build-web): what C++20 needs
// of the standard library and the libc++ of Debian's Emscripten (libc++ 13) lacks.
#pragma once

#include <version>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <type_traits>

namespace std {

// As C++20's, through the compiler's built-in that the later libc++ uses too.
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

// The general format with a precision, which the standard defines as printf's %.*g (musl's
// printf converts exactly).
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
    if (format != chars_format::general || last <= first) return {last, errc::value_too_large};
    const int length =
        std::snprintf(first, static_cast<std::size_t>(last - first), "%.*g", precision, value);
    if (length < 0 || length >= last - first) return {last, errc::value_too_large};
    return {first + length, errc{}};
}

// Text to a double, rounded correctly (musl's strtod), for the forms the program hands it: a
// sign, digits with at most one point, an exponent. Out of range only where the result overflows
// to an infinity or underflows to zero; a subnormal result is a value.
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format format = chars_format::general) {
    static_cast<void>(format);
    char text[512];
    const auto length = static_cast<std::size_t>(last - first);
    if (length == 0 || length >= sizeof text) return {first, errc::invalid_argument};
    std::memcpy(text, first, length);
    text[length] = '\0';
    char* end = nullptr;
    errno = 0;
    const double result = std::strtod(text, &end);
    if (end == text) return {first, errc::invalid_argument};
    const char* const stop = first + (end - text);
    if (errno == ERANGE && (result == 0.0 || std::isinf(result))) {
        return {stop, errc::result_out_of_range};
    }
    value = result;
    return {stop, errc{}};
}

}  // namespace std
#endif
