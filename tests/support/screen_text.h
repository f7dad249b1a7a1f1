// The codes of a screen model's row as a string, for tests that write ASCII.
#pragma once

#include <string>

#include "console/screen.h"

namespace effrad::test_support {

inline std::string row_text(const Screen& screen, int y) {
    std::string text;
    for (int x = 0; x < screen.width(); ++x) {
        text.push_back(static_cast<char>(screen.cell({x, y}).code));
    }
    return text;
}

}  // namespace effrad::test_support
