// A key of the keyboard line input, as the line editor acts on it: what a terminal's bytes or a
// console's key events are decoded into.
#pragma once

#include <cstdint>

namespace effrad {

struct Key {
    enum class Kind { Character, Enter, Backspace, Left, Right, Home, End, Erase, Interrupt };
    Kind kind;
    std::uint8_t code = 0;  // the CP866 code, for Character only

    friend bool operator==(const Key&, const Key&) = default;
};

}  // namespace effrad
