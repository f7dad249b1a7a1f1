// Keys for tests of the key decoder and the line editor.
#pragma once

#include <cstdint>
#include <ostream>

#include "console/key.h"

namespace effrad {

// Readable failures: "Character 0x86" rather than a byte dump.
inline void PrintTo(const Key& key, std::ostream* os) {
    // GoogleTest finds this function through the namespace of Key, so it has to stay in the same
    // one. The switch has no default, which lets a compiler warn when a new kind is not handled.
    switch (key.kind) {
        case Key::Kind::Character: {
            // The upper four bits select the first digit and the lower four the second: 0x86 gives
            // 8 and 6, and 0x0A keeps its leading zero.
            static constexpr char kHex[] = "0123456789ABCDEF";
            *os << "Character 0x" << kHex[key.code >> 4] << kHex[key.code & 0xF];
            return;
        }
        case Key::Kind::Enter:
            *os << "Enter";
            return;
        case Key::Kind::Backspace:
            *os << "Backspace";
            return;
        case Key::Kind::Left:
            *os << "Left";
            return;
        case Key::Kind::Right:
            *os << "Right";
            return;
        case Key::Kind::Home:
            *os << "Home";
            return;
        case Key::Kind::End:
            *os << "End";
            return;
        case Key::Kind::Erase:
            *os << "Erase";
            return;
        case Key::Kind::Interrupt:
            *os << "Interrupt";
            return;
    }
}

inline const Key kEnter{Key::Kind::Enter};
inline const Key kBackspace{Key::Kind::Backspace};
inline const Key kLeft{Key::Kind::Left};
inline const Key kRight{Key::Kind::Right};
inline const Key kHome{Key::Kind::Home};
inline const Key kEnd{Key::Kind::End};
inline const Key kErase{Key::Kind::Erase};
inline const Key kInterrupt{Key::Kind::Interrupt};

// A typed character with its CP866 code.
inline Key ch(int code) {
    // The cast keeps the low eight bits, and being explicit it allows an int inside the braces,
    // where an implicit narrowing would not compile.
    return Key{Key::Kind::Character, static_cast<std::uint8_t>(code)};
}

}  // namespace effrad
