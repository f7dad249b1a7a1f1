// The keyboard line input: one stream of lines whatever the source, a terminal's keys with a line
// editor or the lines of a pipe or file.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace effrad {

// Lines hold at most this many characters.
inline constexpr std::size_t kMaxLineLength = 254;

class KeyboardLines {
public:
    virtual ~KeyboardLines() = default;
    // The next line, CP866, without its line end; its echo and the line end are on screen when it
    // returns. nullopt when the input has ended.
    virtual std::optional<std::string> read_line() = 0;
};

// Something that can wait for input while keeping the screen up to date (a terminal, which may be
// resized or stopped and resumed meanwhile).
class InputWaiter {
public:
    virtual ~InputWaiter() = default;
    // True when the input descriptor is readable or has ended; false when the timeout passed.
    virtual bool wait_for_input(std::optional<std::chrono::milliseconds> timeout) = 0;
};

}  // namespace effrad
