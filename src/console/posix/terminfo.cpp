#include "console/posix/terminfo.h"

// term.h defines a macro for every capability name: it comes last, and nothing here uses those
// names.
#include <term.h>

namespace effrad {

TerminalCapabilities terminal_capabilities(int fd) {
    TerminalCapabilities capabilities;
    int error = 0;
    if (setupterm(nullptr, fd, &error) != 0) return capabilities;  // 0: OK, -1: ERR
    capabilities.background_colour_erase = tigetflag("bce") > 0;
    del_curterm(cur_term);  // the description is not needed any further
    cur_term = nullptr;
    return capabilities;
}

}  // namespace effrad
