// The screen model in a web page: the VT renderer's bytes, written into the page's terminal
// widget (xterm.js), which reads them as a terminal would.
#pragma once

#include <vector>

#include "console/presenter.h"
#include "console/vt/terminal_renderer.h"

namespace effrad {

// The widget's size: the console's classic text area.
inline constexpr int kPageColumns = 80;
inline constexpr int kPageRows = 25;

class PagePresenter final : public Presenter {
public:
    // xterm.js erases with the colours set, as xterm does.
    PagePresenter()
        : renderer_(kPageColumns, kPageRows,
                    TerminalCapabilities{.background_colour_erase = true}) {}

    void present(const Screen& screen, const std::vector<std::vector<Cell>>& scrolled_out) override;
    // The widget never changes size or content behind the program's back; drawn anew all the same.
    void invalidate() override { renderer_.invalidate(); }

    // The widget's own colours back and its cursor at the start of the row below the last one in
    // use, as a terminal is left when a program ends: where the page goes on.
    void finish() const;

private:
    TerminalRenderer renderer_;
    int last_row_ = -1;  // the lowest row in use
};

}  // namespace effrad
