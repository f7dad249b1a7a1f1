#include "console/posix/terminfo.h"

#include <cstdint>

// term.h defines a macro for every capability name: it comes last, and nothing here uses those
// names.
#include <term.h>

namespace effrad {

TerminalDescription describe_terminal(int fd) {
    TerminalDescription description;
    int error = 0;
    if (setupterm(nullptr, fd, &error) != 0) return description;  // 0: OK, -1: ERR
    // tigetstr answers (char*) -1 for a name that is no string capability, null for one absent:
    // neither is a sequence to send.
    const auto place_cursor = reinterpret_cast<std::intptr_t>(tigetstr("cup"));
    description.cursor_addressing = place_cursor != 0 && place_cursor != -1;
    description.capabilities.background_colour_erase = tigetflag("bce") > 0;
    del_curterm(cur_term);  // the description is not needed any further
    cur_term = nullptr;
    return description;
}

}  // namespace effrad
