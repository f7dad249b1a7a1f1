#include "console/stream_console.h"

#include <algorithm>

#include "console/cp866.h"

namespace effrad {

namespace {

// The codes that are not text in a stream: a line end is CR LF and the LF alone carries it, BS and
// BEL have nothing to show.
constexpr bool is_control(char c) {
    return c == '\r' || c == '\n' || c == '\b' || c == '\a';
}

}  // namespace

void StreamConsole::put(std::string_view text) {
    while (!text.empty()) {
        std::size_t run = 0;
        while (run < text.size() && !is_control(text[run]))
            ++run;
        if (run > 0) {
            append_cp866_as_utf8(pending_, text.substr(0, run));
            at_line_start_ = false;
        }
        if (run < text.size() && text[run] == '\n') {
            pending_ += '\n';
            at_line_start_ = true;
        }
        text.remove_prefix(std::min(run + 1, text.size()));
    }
}

void StreamConsole::put_echo(std::string_view line) {
    append_cp866_as_utf8(pending_, line);
    pending_ += '\n';
    at_line_start_ = true;
}

void StreamConsole::flush() {
    sink_.write(pending_);
    pending_.clear();
}

}  // namespace effrad
