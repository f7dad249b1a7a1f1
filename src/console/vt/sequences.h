// Escape sequences sent outside the renderer's drawing, kept in one place.
#pragma once

#include <string_view>

namespace effrad {

// CAN, then SGR 0: the terminal's own colours back. CAN first cancels an escape sequence that a
// signal may have cut short; a plain end needs only the SGR.
inline constexpr char kCancelAndResetColours[] = "\x18\x1b[0m";
inline constexpr std::string_view kResetColours =
    std::string_view(kCancelAndResetColours).substr(1);

}  // namespace effrad
