// Keyboard lines typed on a terminal in raw mode, edited with the line editor.
#pragma once

#include <string>

#include "console/keyboard_lines.h"
#include "console/posix/fd_io.h"
#include "console/posix/terminal_console.h"
#include "console/posix/terminal_session.h"
#include "console/vt/key_decoder.h"

namespace effrad {

class TerminalKeyboard final : public KeyboardLines {
public:
    // Keys come from `input_fd`; Ctrl+C ends the program through `session`.
    TerminalKeyboard(int input_fd, TerminalConsole& console, TerminalSession& session)
        : input_(input_fd, &console), console_(console), session_(session) {}

    // Reads the terminal only while a line is wanted; bytes that arrived after the Enter of this
    // line (typed ahead, or pasted) stay for the lines that follow.
    std::optional<std::string> read_line() override;

private:
    // More bytes into pending_; false when the terminal has ended (hung up or failed).
    bool fetch();

    FdSource input_;
    TerminalConsole& console_;
    TerminalSession& session_;
    KeyDecoder decoder_;
    std::string pending_;
    std::size_t next_ = 0;
};

}  // namespace effrad
