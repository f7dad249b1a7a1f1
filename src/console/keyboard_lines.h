// The keyboard line input: one stream of lines whatever the source, a terminal's keys with a line
// editor or the lines of a pipe or file.
#pragma once

#include <cstddef>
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

}  // namespace effrad
