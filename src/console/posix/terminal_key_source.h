// Keys typed on a terminal in raw mode: its bytes, read through the terminal session, decoded
// into keys.
#pragma once

#include <chrono>
#include <optional>

#include "console/key_source.h"
#include "console/posix/terminal_session.h"
#include "console/vt/key_byte_queue.h"

namespace effrad {

class TerminalKeySource final : public KeySource {
public:
    // Keys come from `input_fd`, the session's raw input; Ctrl+C ends the program through
    // `session`.
    TerminalKeySource(int input_fd, TerminalSession& session)
        : input_fd_(input_fd), session_(session) {}

    std::optional<Key> next_key() override { return bytes_.next(); }
    std::optional<std::chrono::milliseconds> pending_timeout() const override {
        return bytes_.pending_timeout();
    }
    // Reads what the terminal has sent once it has something; a resize or a resume while waiting
    // asks for a repaint. Ended when the terminal has hung up or failed.
    Wait wait(std::optional<std::chrono::milliseconds> timeout) override;
    std::optional<Key> expire() override { return bytes_.expire(); }
    [[noreturn]] void interrupt() override { session_.interrupt(); }

private:
    int input_fd_;
    TerminalSession& session_;
    KeyByteQueue bytes_;
};

}  // namespace effrad
