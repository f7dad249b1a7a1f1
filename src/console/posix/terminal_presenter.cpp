/*
 * Passes what the renderer makes of the screen model to the session; invalidate() refits renderer
 * and row limit.
 */
#include "console/posix/terminal_presenter.h"

#include <algorithm>
#include <string>

namespace effrad {

void TerminalPresenter::present(const Screen& screen,
                                const std::vector<std::vector<Cell>>& scrolled_out) {
    const std::string bytes = renderer_.render(screen, scrolled_out);
    if (bytes.empty()) return;
    session_.write(bytes);
    // The model may be taller than the terminal: row 24 on 24 visible rows becomes 23.
    session_.set_last_row(std::min(screen.last_used_row(), rows_ - 1));
}

void TerminalPresenter::invalidate() {
    const TerminalSize size = session_.size();
    renderer_.resize(size.columns, size.rows);
    rows_ = size.rows;
}

}  // namespace effrad
