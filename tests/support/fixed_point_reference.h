// The exact expected text of format_fixed, written independently of it: the double's full
// decimal expansion with big integers (exact_decimal.h), then the rounding decided on decimal
// digits. The unit tests and the fuzz target both check the formatter against it.
#pragma once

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

}  // namespace effrad::test_support
