// What the terminal description (terminfo, through ncurses' libtinfo) says about the terminal
// that TERM names.
#pragma once

#include "console/vt/terminal_renderer.h"

namespace effrad {

// What the description of the terminal on `fd` says.
struct TerminalDescription {
    // It can place the cursor anywhere (cup), so the screen can be drawn on it: false for a
    // terminal without a description (TERM unset or unknown) and for "dumb".
    bool cursor_addressing = false;
    TerminalCapabilities capabilities;  // none without a description
};
TerminalDescription describe_terminal(int fd);

}  // namespace effrad
