#include "console/posix/terminal_console.h"

#include <algorithm>

namespace effrad {

TerminalConsole::TerminalConsole(TerminalSession& session)
    : TerminalConsole(session, session.size()) {}

TerminalConsole::TerminalConsole(TerminalSession& session, TerminalSize size)
    : session_(session),
      screen_(size.columns, size.rows),
      renderer_(size.columns, size.rows),
      rows_(size.rows) {}

void TerminalConsole::put_echo(std::string_view line) {
    for (const char c : line)
        screen_.put_glyph(static_cast<std::uint8_t>(c));
    screen_.put_line_end();
}

void TerminalConsole::flush() {
    const std::string bytes = renderer_.render(screen_, screen_.take_scrolled_out());
    if (bytes.empty()) return;
    // A signal may end the program while the bytes go out, the terminal halfway between the
    // screen it showed and this one: below the last row of both is below whatever it shows.
    const int last_row = std::min(screen_.last_used_row(), rows_ - 1);
    session_.set_last_row(std::max(last_row, shown_last_row_));
    session_.write(bytes);
    session_.set_last_row(last_row);
    shown_last_row_ = last_row;
}

bool TerminalConsole::wait_for_input(std::optional<std::chrono::milliseconds> timeout) {
    for (;;) {
        switch (session_.wait(timeout)) {
            case TerminalSession::Event::Readable:
                return true;
            case TerminalSession::Event::TimedOut:
                return false;
            case TerminalSession::Event::Resized:
            case TerminalSession::Event::Resumed: {
                const TerminalSize size = session_.size();
                renderer_.resize(size.columns, size.rows);
                rows_ = size.rows;
                flush();
                break;
            }
        }
    }
}

}  // namespace effrad
