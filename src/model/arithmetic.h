// The mode of the floating-point unit the computation is defined in: the x87 unit with a 64-bit
// significand, rounding to nearest (ties to even), every exception masked so that an overflow
// gives an infinity instead of a trap. Linux starts every process in this mode; a Windows process
// need not (its system's default precision is 53 bits), so the program sets it first thing on
// every platform.
#pragma once

#include <cstdint>

namespace effrad {

// The x87 control word of that mode: the six exception masks (bits 0–5), bit 6 as FNINIT leaves
// it, precision control 11 (64-bit significand, bits 8–9), rounding control 00 (to nearest, bits
// 10–11).
inline constexpr std::uint16_t kExtendedPrecisionControlWord = 0x037F;

// Puts the x87 unit into that mode.
void set_up_arithmetic();

// The x87 control word as FNSTCW reads it, and as FLDCW loads it.
std::uint16_t x87_control_word();
void set_x87_control_word(std::uint16_t control_word);

}  // namespace effrad
