// Keyboard lines typed on a terminal in raw mode, edited with the line editor.
#pragma once

#include <string>

#include "console/key_decoder.h"
#include "console/keyboard_lines.h"
#include "console/terminal_console.h"

namespace effrad {

class TerminalKeyboard final : public KeyboardLines {
public:
    TerminalKeyboard(int input_fd, TerminalConsole& console) : fd_(input_fd), console_(console) {}

    // Reads the terminal only while a line is wanted; bytes that arrived after the Enter of this
    // line (typed ahead, or pasted) stay for the lines that follow.
    std::optional<std::string> read_line() override;

private:
    // More bytes into pending_; false when the terminal has ended (hung up or failed).
    bool fetch();

    int fd_;
    TerminalConsole& console_;
    KeyDecoder decoder_;
    std::string pending_;
    std::size_t next_ = 0;
};

}  // namespace effrad
