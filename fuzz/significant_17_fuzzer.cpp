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
    // The mantissa also at an exponent from 2^-40 up to 2^61 (the path's are -36 to 56).
    effrad::test_support::check_double_of_input(data, size, -39, 102, check);
    return 0;
}
