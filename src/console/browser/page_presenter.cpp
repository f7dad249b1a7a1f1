/*
 * Sends the renderer's bytes to the page and records the lowest used row on each present(),
 * because finish() gets no screen to ask.
 */
#include "console/browser/page_presenter.h"

#include <algorithm>
#include <string>

#include "console/browser/page_bridge.h"
#include "console/vt/sequences.h"

namespace effrad {

void PagePresenter::present(const Screen& screen,
                            const std::vector<std::vector<Cell>>& scrolled_out) {
    page::present(renderer_.render(screen, scrolled_out));
    // Capped at 24, the last of the 25 rows.
    last_row_ = std::min(screen.last_used_row(), kPageRows - 1);
}

void PagePresenter::finish() const {
    char line[kFreshLineBelowSize];
    const std::size_t length = fresh_line_below(last_row_, line);
    page::present(std::string(kResetColours) + std::string(line, length));
}

}  // namespace effrad
