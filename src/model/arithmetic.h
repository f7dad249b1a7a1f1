// The arithmetic the computation is defined in: the x87 extended format (64-bit significand),
// rounding to nearest with ties to even, every exception masked so that an overflow gives an
// infinity instead of a trap.
//
// Where the compiler's long double is that format on the x87 unit itself (GCC and Clang on x86,
// MinGW-w64 included), the model uses it: it is the fastest. Everywhere else (ARM64 and
// WebAssembly, whose long double is IEEE quadruple precision; MSVC, whose long double is a double),
// and on x86 too when the build asks for it (EFFRAD_SOFT_FLOAT), the model uses SoftExtended, the
// same arithmetic in software, which gives the same bits.
#pragma once

#include <cstdint>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(_MSC_VER) && __LDBL_MANT_DIG__ == 64
#define EFFRAD_HAS_X87 1
#else
#define EFFRAD_HAS_X87 0
#endif

namespace effrad {

// Puts the arithmetic into the computation's mode. On the x87 unit: the control word below (Linux
// starts every process in this mode; a Windows process need not, its system's default precision
// being 53 bits), so the program sets it first thing on every platform. Without the unit it has
// nothing to do: the software arithmetic has no modes.
void set_up_arithmetic();

// Whether the program computes with the x87 unit (false: with the software arithmetic).
bool computes_with_x87();

#if EFFRAD_HAS_X87
// The x87 control word of that mode: the six exception masks (bits 0–5), bit 6 as FNINIT leaves
// it, precision control 11 (64-bit significand, bits 8–9), rounding control 00 (to nearest, bits
// 10–11).
inline constexpr std::uint16_t kExtendedPrecisionControlWord = 0x037F;

// The x87 control word as FNSTCW reads it, and as FLDCW loads it.
std::uint16_t x87_control_word();
void set_x87_control_word(std::uint16_t control_word);
#endif

}  // namespace effrad
