// The exact expected text of format_fixed, written independently of it: the double's full
// decimal expansion with big integers (exact_decimal.h), then the rounding decided on decimal
// digits. The unit tests and the fuzz target both check the formatter against it.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace effrad::test_support {

// The expected text of format_fixed(x, width, decimals). `flip` inverts the one rounding
// decision; `near` tells whether that decision lies inside the band where either answer is
// acceptable.
std::string fixed_point_reference(double x, int width, int decimals, bool flip, bool& near);

// The double `steps` doubles above x (below it for negative steps).
double steps_from(double x, int steps);

// The double a fuzz input stands for: decimal text read with strtod and moved by `steps`, or else
// the bits of its first eight bytes.
double double_of_input(std::string_view rest, int steps);

// What a formatter's fuzz target checks of an input: the double it stands for (its first byte the
// steps, the rest as double_of_input reads it) and, when that is finite and not zero, the same
// mantissa at a binary exponent the input picks among `span` from `lowest` on, so that every
// input also reaches the range a fast path covers.
template <typename Check>
void check_double_of_input(const std::uint8_t* data, std::size_t size, int lowest, int span,
                           Check check) {
    if (size < 1) return;
    const int steps = static_cast<std::int8_t>(data[0]) % 5;
    const double x =
        double_of_input(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), steps);
    check(x);
    if (std::isfinite(x) && x != 0) {
        int exponent = 0;
        const double mantissa = std::frexp(x, &exponent);
        check(std::ldexp(mantissa, (exponent % span + span) % span + lowest));
    }
}

}  // namespace effrad::test_support
