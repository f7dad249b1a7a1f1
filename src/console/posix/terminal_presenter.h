// The screen model on a terminal: the renderer's bytes, sent through the terminal session.
#pragma once

#include <vector>

#include "console/posix/terminal_session.h"
#include "console/presenter.h"
#include "console/vt/terminal_renderer.h"

namespace effrad {

class TerminalPresenter final : public Presenter {
public:
    // Draws on the terminal of `session`, whose visible size is `size` now.
    TerminalPresenter(TerminalSession& session, TerminalSize size,
                      TerminalCapabilities capabilities)
        : session_(session), renderer_(size.columns, size.rows, capabilities), rows_(size.rows) {}

    // Tells the session, too, the lowest row in use, for where the program leaves the cursor.
    void present(const Screen& screen, const std::vector<std::vector<Cell>>& scrolled_out) override;
    // Reads the terminal's size anew.
    void invalidate() override;

private:
    TerminalSession& session_;
    TerminalRenderer renderer_;
    int rows_;  // the terminal's visible rows
};

}  // namespace effrad
