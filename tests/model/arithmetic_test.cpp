#include "model/arithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "model/effective_radiation.h"

namespace effrad {
namespace {

#if EFFRAD_HAS_X87

// Restores the control word the test found, whatever the test leaves.
class ControlWordGuard {
public:
    ControlWordGuard() : saved_(x87_control_word()) {}
    ~ControlWordGuard() { set_x87_control_word(saved_); }
    ControlWordGuard(const ControlWordGuard&) = delete;
    ControlWordGuard& operator=(const ControlWordGuard&) = delete;

private:
    std::uint16_t saved_;
};

// The first worked example, whose flux (from the model's tests, derived from an exact model of
// the extended arithmetic) comes out differently in every other mode below.
const Entries kWorkedExample{20.0, 10.0, 0.5, 45, 25.0, 0.95};
constexpr double kWorkedExampleF0 = 0x1.7f1b396c3847bp+6;

// A process may start in another mode: Windows' default keeps 53 bits, and a library may leave
// any rounding behind. Setting up brings back the computation's mode, whichever it found.
TEST(Arithmetic, SetUpGivesExtendedPrecisionRoundingToNearestWhateverTheStart) {
    const ControlWordGuard guard;
    struct Start {
        const char* what;
        std::uint16_t control_word;
    };
    const Start starts[] = {
        {"53-bit precision, the Windows default", 0x027F},
        {"24-bit precision, rounding toward zero", 0x0C7F},
        {"64-bit precision, rounding up", 0x0B7F},
        {"64-bit precision, rounding down", 0x077F},
        {"already set up", kExtendedPrecisionControlWord},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.what);
        set_x87_control_word(start.control_word);
        ASSERT_EQ(x87_control_word(), start.control_word);
        if (start.control_word != kExtendedPrecisionControlWord) {
            // The mode does matter: the worked-out flux is lost in it.
            EXPECT_NE(compute_effective_radiation_x87(kWorkedExample).F0, kWorkedExampleF0);
        }
        // The software arithmetic has no modes.
        EXPECT_EQ(compute_effective_radiation_software(kWorkedExample).F0, kWorkedExampleF0);
        set_up_arithmetic();
        const std::uint16_t control_word = x87_control_word();
        EXPECT_EQ(control_word & 0x3Fu, 0x3Fu) << "every exception masked";
        EXPECT_EQ((control_word >> 8u) & 3u, 3u) << "64-bit significand";
        EXPECT_EQ((control_word >> 10u) & 3u, 0u) << "rounding to nearest";
        EXPECT_EQ(compute_effective_radiation_x87(kWorkedExample).F0, kWorkedExampleF0);
    }
}
#else
// Without the x87 unit there is nothing to set up, and the program computes in software.
TEST(Arithmetic, WithoutTheUnitTheProgramComputesInSoftware) {
    set_up_arithmetic();
    EXPECT_FALSE(computes_with_x87());
}
#endif

}  // namespace
}  // namespace effrad
