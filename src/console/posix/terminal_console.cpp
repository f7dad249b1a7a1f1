/*
 * Keeps a terminal showing a screen model. Text changes only the model; flush() has the renderer
 * turn it into bytes, which go out through the session. Waiting for input also goes through the
 * session, and a resize or resume met there leads back into flush() before the wait goes on.
 */
#include "console/posix/terminal_console.h"

#include <algorithm>

namespace effrad {

TerminalConsole::TerminalConsole(TerminalSession& session, TerminalCapabilities capabilities)
    : TerminalConsole(session, session.size(), capabilities) {}

TerminalConsole::TerminalConsole(TerminalSession& session, TerminalSize size,
                                 TerminalCapabilities capabilities)
    : session_(session),
      screen_(size.columns, size.rows),
      renderer_(size.columns, size.rows, capabilities),
      rows_(size.rows) {}

void TerminalConsole::flush() {
    const std::string bytes = renderer_.render(screen_, screen_.take_scrolled_out());
    if (bytes.empty()) return;
    session_.write(bytes);
    // rows_ follows the terminal while the model keeps its starting size, so the row is capped: on
    // a terminal shrunk to 20 rows, row 22 becomes 19.
    session_.set_last_row(std::min(screen_.last_used_row(), rows_ - 1));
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
