// The fixed-point text of a double, as the result line shows it.
#pragma once

#include <cstddef>
#include <string>

namespace effrad {

// The fixed-point text of x with `decimals` decimals (at most 15 are honoured) in a field of
// `width` characters, blanks in front; a longer text is returned whole, so the field grows instead
// of cutting. Negative width or decimals count as 0. ASCII only.
//
// The rules, computed exactly on the double's value:
// - "+Inf", "-Inf", "Nan" for the non-finite values;
// - a minus whenever the sign bit is set, so -0.0 and -0.004 give "-0.00";
// - the fraction, multiplied by 1 + 2.2204460493e-16 to lift values stored just below a half,
//   is rounded half up to as many decimals as keep 15 significant digits; the rest are zeros;
// - an integer part of more than 15 digits is rounded half up to 15 digits and zero-filled;
// - from 10^36 up the text is the scientific form " 1.00000000000000E+036".
std::string format_fixed(double x, int width, int decimals);

// The room format_two_decimals needs: the longest text of format_fixed with two decimals.
inline constexpr std::size_t kTwoDecimalsRoom = 48;

// format_fixed(x, 0, 2) written at `first`, which has room for kTwoDecimalsRoom characters; the
// end of the text. The same text by the same rules, for the table mode's every row: the values
// below 10^13 in magnitude (all with two computed decimals) take a short path of 64- and 128-bit
// integers and no allocation; the others are format_fixed's.
char* format_two_decimals(char* first, double x);

// Whether every double within `bound` of x has the text format_two_decimals gives x: x finite, and
// with a bound above zero its sign settled and no rounding boundary of the second decimal within
// reach, with a margin for the rounding of the test itself.
bool two_decimals_settled(double x, double bound);

}  // namespace effrad
