// Escape sequences sent outside the renderer's drawing, kept in one place.
#pragma once

#include <cstddef>
#include <string_view>

namespace effrad {

// CAN, then SGR 0: the terminal's own colours back. CAN first cancels an escape sequence that a
// signal may have cut short; a plain end needs only the SGR.
inline constexpr char kCancelAndResetColours[] = "\x18\x1b[0m";
inline constexpr std::string_view kResetColours =
    std::string_view(kCancelAndResetColours).substr(1);

// The longest text fresh_line_below() writes.
inline constexpr std::size_t kFreshLineBelowSize = 17;

// CUP to the first column of `row` (from 0), then CR LF: the cursor at the start of the row below
// it, the terminal scrolling when `row` is its bottom row. Where the program leaves the cursor at
// its end, so that the shell continues below what it showed. Writes into `out` (room for
// kFreshLineBelowSize bytes) without allocating, so that a signal handler may call it; returns
// the length.
constexpr std::size_t fresh_line_below(int row, char* out) {
    std::size_t length = 0;
    out[length++] = '\x1b';
    out[length++] = '[';
    char digits[10];
    std::size_t count = 0;
    for (unsigned n = static_cast<unsigned>(row < 0 ? 0 : row) + 1; n != 0; n /= 10)
        digits[count++] = static_cast<char>('0' + n % 10);
    while (count > 0)
        out[length++] = digits[--count];
    for (const char c : {';', '1', 'H', '\r', '\n'})
        out[length++] = c;
    return length;
}

}  // namespace effrad
