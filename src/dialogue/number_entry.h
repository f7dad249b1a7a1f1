// The number entry: asks for one number and returns only when the user has typed a number of the
// wanted kind (or the input has ended). Whether the number is admissible is the caller's check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/keyboard_lines.h"
#include "entries/entry_table.h"
#include "text/cp866.h"

namespace effrad {

// The answer to a token that is not a number of the wanted kind is kEntryMessage (entry_table.h).

// The keyboard line being read and the position of its next unread character. Every line ends
// with CR LF, so a token always ends inside its line.
class LineReader {
public:
    explicit LineReader(KeyboardLines& keyboard) : keyboard_(keyboard) {}

    // The next character, fetching a new line when the current one is used up; nullopt at the
    // end of the input.
    std::optional<std::uint8_t> next_char();
    // Drops whatever is left of the current line, so that the next read waits for a new one.
    void drop_rest() { position_ = line_.size(); }
    // A whole new line, without its line end; nullopt at the end of the input.
    std::optional<std::string> read_whole_line();

private:
    KeyboardLines& keyboard_;
    std::string line_;
    std::size_t position_ = 0;
};

// INP_CHREAL, INP_CHINTEGER, INP_TEXT and OUT_1 are the system's own names for its entry procedures
// and their parameters, kept on purpose: not to be renamed.

// Write the prompt INP_TEXT, read a number into OUT_1; on anything else the entry message, the
// rest of the line dropped, and the prompt again. False when the input ended first.
bool INP_CHREAL(Console& console, LineReader& reader, std::string_view INP_TEXT, double& OUT_1);
// Integers outside -32768..32767 cannot be stored and count as invalid entries.
bool INP_CHINTEGER(Console& console, LineReader& reader, std::string_view INP_TEXT,
                   std::int16_t& OUT_1);

}  // namespace effrad
