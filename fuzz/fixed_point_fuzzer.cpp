// Fuzz target: format_fixed against the exact reference the unit tests hold.
//
// Input: a width byte, a decimals byte and a steps byte, then either a decimal text (read as the
// nearest double, then moved that many doubles up or down: ties stored as decimals, and their
// neighbours) or the eight bytes of a double's bit pattern.
//
// The reference is the one in the fixed-point unit tests, included whole: its tests are
// registered here but never run. Where the exact value lies so close to a rounding boundary that
// either answer is acceptable, the reference allows both, as in the tests.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/fixed_point_test.cpp"
#include "oracle.h"

namespace {

using effrad::fuzz::escaped;
using effrad::fuzz::expect;

// The double an input stands for.
double value_of(std::string_view rest, int steps) {
    const bool decimal_text =
        !rest.empty() && rest.find_first_not_of("0123456789.eE+-") == std::string_view::npos;
    if (decimal_text) {
        const std::string text(rest);
        char* end = nullptr;
        const double x = std::strtod(text.c_str(), &end);
        if (end == text.c_str() + text.size()) return effrad::steps_from(x, steps);
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, rest.data(), std::min(rest.size(), sizeof bits));
    return std::bit_cast<double>(bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int width = static_cast<std::int8_t>(data[0]) % 48;
    const int decimals = static_cast<std::int8_t>(data[1]) % 24;
    const int steps = static_cast<std::int8_t>(data[2]) % 5;
    const double x =
        value_of(std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3), steps);

    const std::string actual = effrad::format_fixed(x, width, decimals);
    bool near = false;
    const std::string expected = effrad::reference(x, width, decimals, false, near);
    if (actual == expected) return 0;
    bool near_flipped = false;
    const std::string flipped = effrad::reference(x, width, decimals, true, near_flipped);
    expect(near && actual == flipped, [&] {
        char value[64];
        std::snprintf(value, sizeof value, "%a", x);
        return "format_fixed(" + std::string(value) + ", " + std::to_string(width) + ", " +
               std::to_string(decimals) + ") = \"" + escaped(actual) + "\", the reference \"" +
               escaped(expected) + "\"";
    });
    return 0;
}
