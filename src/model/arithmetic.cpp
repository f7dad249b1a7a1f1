/*
 * Sets and reads the x87 rounding and precision mode; without the unit, set-up does nothing.
 */
#include "model/arithmetic.h"

namespace effrad {

#if EFFRAD_HAS_X87
std::uint16_t x87_control_word() {
    std::uint16_t control_word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control_word));
    return control_word;
}

void set_x87_control_word(std::uint16_t control_word) {
    __asm__ volatile("fldcw %0" : : "m"(control_word));
}

void set_up_arithmetic() {
    set_x87_control_word(kExtendedPrecisionControlWord);
}
#else
void set_up_arithmetic() {}
#endif

// EFFRAD_SOFT_FLOAT makes this false even where set_up_arithmetic still loads the control word.
bool computes_with_x87() {
#if EFFRAD_HAS_X87 && !defined(EFFRAD_SOFT_FLOAT)
    return true;
#else
    return false;
#endif
}

}  // namespace effrad
