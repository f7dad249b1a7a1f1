// The console on a terminal: the screen model, drawn on the terminal after each write request.
#pragma once

#include "console/console.h"
#include "console/posix/fd_io.h"
#include "console/posix/terminal_session.h"
#include "console/screen.h"
#include "console/vt/terminal_renderer.h"

namespace effrad {

class TerminalConsole final : public Console, public InputWaiter {
public:
    // The text area is the terminal's visible size now, fixed for the whole run; the attribute
    // starts as light grey on black, since a terminal cannot report its colours.
    TerminalConsole(TerminalSession& session, TerminalCapabilities capabilities);

    Screen& screen() { return screen_; }

    void clear_screen() override { screen_.clear(); }
    void set_text_colour(std::uint8_t colour) override { screen_.set_text_colour(colour); }
    void put(std::string_view text) override { screen_.put(text); }
    void put_echo(std::string_view line) override { screen_.put_echo(line); }
    void flush() override;
    bool at_line_start() const override { return screen_.cursor().x == 0; }

    // Repaints the screen whenever the terminal was resized or resumed while waiting.
    bool wait_for_input(std::optional<std::chrono::milliseconds> timeout) override;

private:
    TerminalConsole(TerminalSession& session, TerminalSize size, TerminalCapabilities capabilities);

    TerminalSession& session_;
    Screen screen_;
    TerminalRenderer renderer_;
    int rows_;  // the terminal's visible rows
};

}  // namespace effrad
