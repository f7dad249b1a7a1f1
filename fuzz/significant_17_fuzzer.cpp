// Fuzz target: --full's 17 significant digits (format_significant_17, whose integer path covers
// about 10^-11 to 10^17) against the C library's "%.17g", which it must equal byte for byte; with
// a decimal comma, the same text with the comma for the point.
//
// Input: a steps byte, then either a decimal text (read as the nearest double, then moved that
// many doubles up or down: the ties at the 18th digit as stored, and their neighbours) or the
// eight bytes of a double's bit pattern. A second value is made from the first by scaling its
// exponent into the integer path's range and a little beyond, so that random bit patterns try it
// too.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "oracle.h"
#include "support/fixed_point_reference.h"
#include "text/float_chars.h"

namespace {

using effrad::fuzz::escaped;
using effrad::fuzz::expect;
using effrad::test_support::double_of_input;

void check(double x) {
    char printed[40];
    const int length = std::snprintf(printed, sizeof printed, "%.17g", x);
    const std::string expected(printed, length > 0 ? static_cast<std::size_t>(length) : 0);
    for (const char point : {'.', ','}) {
        char buffer[effrad::kSignificant17Room];
        const char* end = effrad::format_significant_17(buffer, x, point);
        const std::string actual(buffer, static_cast<std::size_t>(end - buffer));
        std::string wanted = expected;
        std::replace(wanted.begin(), wanted.end(), '.', point);
        expect(actual == wanted, [&] {
            char value[64];
            static_cast<void>(std::snprintf(value, sizeof value, "%a", x));
            return "format_significant_17(" + std::string(value) + ", '" + point + "') = \"" +
                   escaped(actual) + "\", printf \"" + escaped(wanted) + "\"";
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int steps = static_cast<std::int8_t>(data[0]) % 5;
    const double x =
        double_of_input(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), steps);
    check(x);
    if (std::isfinite(x) && x != 0) {
        // The same mantissa at an exponent from 2^-40 up to 2^61 (the path's are -36 to 56).
        int exponent = 0;
        const double mantissa = std::frexp(x, &exponent);
        const int scaled = (exponent % 102 + 102) % 102 - 39;
        check(std::ldexp(mantissa, scaled));
    }
    return 0;
}
