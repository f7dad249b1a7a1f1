// The entry of the unit tests: the arithmetic in the mode the program sets up first thing, then
// every test.

#include <gtest/gtest.h>

#include "model/arithmetic.h"

int main(int argc, char** argv) {
    effrad::set_up_arithmetic();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
