#include "model/arithmetic.h"

namespace effrad {

// The model refuses to build for anything but the x87 format (effective_radiation.cpp), so the
// control word always exists here.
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

}  // namespace effrad
