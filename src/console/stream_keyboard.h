// Keyboard lines read from a pipe or a file: each line of standard input is one typed line, and
// its echo goes into the output as if it had been typed, so the output is a full transcript.
#pragma once

#include <string>

#include "console/console.h"
#include "console/keyboard_lines.h"

namespace effrad {

class StreamKeyboard final : public KeyboardLines {
public:
    // `waiter` (may be null) keeps a terminal's screen up to date while the input is awaited.
    StreamKeyboard(int input_fd, Console& console, InputWaiter* waiter)
        : fd_(input_fd), console_(console), waiter_(waiter) {}

    // A line ends at LF or CR LF; a last line without a line end counts too. It is decoded from
    // UTF-8 as typed keys are (malformed bytes and characters without a CP866 code dropped,
    // control characters kept) and cut at kMaxLineLength characters, however long it is.
    std::optional<std::string> read_line() override;

private:
    // The next byte of the input; nullopt at its end.
    std::optional<char> next_byte();

    int fd_;
    Console& console_;
    InputWaiter* waiter_;
    std::string buffer_;
    std::size_t next_ = 0;
    bool ended_ = false;
};

}  // namespace effrad
