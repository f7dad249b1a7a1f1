// Doubles to and from decimal text, exactly: std::to_chars and std::from_chars where the C++
// library has them for floating point, and elsewhere (Emscripten's library has them for integers
// only) the C library's printf and strtod, which give the same text and the same correctly
// rounded double in the C locale the program runs in.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace effrad {

// `value` with 17 significant digits as printf's "%.17g" writes it; the end of the text. The
// buffer must hold 25 characters.
inline char* format_significant_17(char* first, char* last, double value) {
#if defined(__cpp_lib_to_chars)
    return std::to_chars(first, last, value, std::chars_format::general, 17).ptr;
#else
    const int n = std::snprintf(first, static_cast<std::size_t>(last - first), "%.17g", value);
    return first + (n < 0 ? 0 : n);
#endif
}

// std::from_chars with chars_format::scientific: the double nearest to the text; out of range (the
// value left as it was) when it overflows or is too small for even the least subnormal.
inline std::from_chars_result parse_scientific(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value, std::chars_format::scientific);
#else
    const std::string text(first, last);
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    const char* const stop = first + (end - text.c_str());
    if (stop == first) return {first, std::errc::invalid_argument};
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0.0)) {
        return {stop, std::errc::result_out_of_range};
    }
    value = parsed;
    return {stop, std::errc{}};
#endif
}

}  // namespace effrad
