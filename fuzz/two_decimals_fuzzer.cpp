// Fuzz target: the table mode's short path for two decimals (format_two_decimals) against
// format_fixed(x, 0, 2), which it must equal byte for byte.
//
// Input: a steps byte, then either a decimal text (read as the nearest double, then moved that
// many doubles up or down: the ties x.xx5 as stored, and their neighbours) or the eight bytes of a
// double's bit pattern. A second value is made from the first by scaling its exponent into the
// short path's range, so that random bit patterns try it too.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "oracle.h"
#include "support/fixed_point_reference.h"
#include "text/fixed_point.h"

namespace {

using effrad::fuzz::escaped;
using effrad::fuzz::expect;

void check(double x) {
    char buffer[effrad::kTwoDecimalsRoom];
    const char* end = effrad::format_two_decimals(buffer, x);
    const std::string actual(buffer, static_cast<std::size_t>(end - buffer));
    const std::string expected = effrad::format_fixed(x, 0, 2);
    expect(actual == expected, [&] {
        char value[64];
        static_cast<void>(std::snprintf(value, sizeof value, "%a", x));
        return "format_two_decimals(" + std::string(value) + ") = \"" + escaped(actual) +
               "\", format_fixed \"" + escaped(expected) + "\"";
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The mantissa also at an exponent from 2^-61 up to 2^44 (the short path's limit is 10^13).
    effrad::test_support::check_double_of_input(data, size, -60, 105, check);
    return 0;
}
