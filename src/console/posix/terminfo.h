// What the terminal description (terminfo, through ncurses' libtinfo) says about the terminal
// that TERM names.
#pragma once

#include "console/vt/terminal_renderer.h"

namespace effrad {

// The capabilities of the terminal on `fd` as its description has them; none when there is no
// description (TERM unset or unknown).
TerminalCapabilities terminal_capabilities(int fd);

}  // namespace effrad
