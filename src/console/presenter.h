// What shows the screen model to the user: the one part of drawing a platform supplies. The
// terminal's presenter turns the model into VT bytes (vt/terminal_renderer.h), the Windows
// console's into console output calls (wincon/console_presenter.h); a browser's into its terminal
// widget.
#pragma once

#include <vector>

#include "console/screen.h"

namespace effrad {

class Presenter {
public:
    virtual ~Presenter() = default;

    // Brings the display from what it shows to what `screen` holds, the cursor included.
    // `scrolled_out`: the rows that left the screen since the last call, oldest first (as
    // Screen::take_scrolled_out() gives them), for a display that keeps a history of its own.
    // The bytes or calls may be collected: they go out at the latest when the program waits for
    // input or ends.
    virtual void present(const Screen& screen,
                         const std::vector<std::vector<Cell>>& scrolled_out) = 0;

    // The display may have changed behind the program's back (resized, resumed after a stop, its
    // buffer reflowed): the presenter finds out its size anew, and the next present() draws
    // everything visible again.
    virtual void invalidate() = 0;
};

}  // namespace effrad
