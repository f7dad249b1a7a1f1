#include "console/stream_console.h"

#include "console/cp866.h"

namespace effrad {

void StreamConsole::put(std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '\r':  // a line end is CR LF; the LF alone carries it into the stream
            case '\b':
            case '\a':
                break;
            case '\n':
                pending_ += line_end_;
                at_line_start_ = true;
                break;
            default:
                append_cp866_as_utf8(pending_, static_cast<std::uint8_t>(c));
                at_line_start_ = false;
        }
    }
}

void StreamConsole::put_echo(std::string_view line) {
    for (const char c : line)
        append_cp866_as_utf8(pending_, static_cast<std::uint8_t>(c));
    pending_ += line_end_;
    at_line_start_ = true;
}

void StreamConsole::flush() {
    sink_.write(pending_);
    pending_.clear();
}

}  // namespace effrad
