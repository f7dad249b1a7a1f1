// The fixed-point text of a double, as the result line shows it.
#pragma once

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

}  // namespace effrad
