// Fuzz target: format_fixed against the exact reference the unit tests hold.
//
// Input: a width byte, a decimals byte and a steps byte, then either a decimal text (read as the
// nearest double, then moved that many doubles up or down: ties stored as decimals, and their
// neighbours) or the eight bytes of a double's bit pattern.
//
// The reference is the one the fixed-point unit tests check against (tests/support). Where the
// exact value lies so close to a rounding boundary that either answer is acceptable, the reference
// allows both, as in the tests.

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
using effrad::test_support::double_of_input;
using effrad::test_support::fixed_point_reference;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int width = static_cast<std::int8_t>(data[0]) % 48;
    const int decimals = static_cast<std::int8_t>(data[1]) % 24;
    const int steps = static_cast<std::int8_t>(data[2]) % 5;
    const double x =
        double_of_input(std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3), steps);

    const std::string actual = effrad::format_fixed(x, width, decimals);
    bool near = false;
    const std::string expected = fixed_point_reference(x, width, decimals, false, near);
    if (actual == expected) return 0;
    bool near_flipped = false;
    const std::string flipped = fixed_point_reference(x, width, decimals, true, near_flipped);
    expect(near && actual == flipped, [&] {
        char value[64];
        std::snprintf(value, sizeof value, "%a", x);
        return "format_fixed(" + std::string(value) + ", " + std::to_string(width) + ", " +
               std::to_string(decimals) + ") = \"" + escaped(actual) + "\", the reference \"" +
               escaped(expected) + "\"";
    });
    return 0;
}
