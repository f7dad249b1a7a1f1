#include "console/stream_console.h"

#include "console/cp866.h"

namespace effrad {

namespace {

// What each code of a written text becomes in the stream: the UTF-8 of its character, except that
// a line end (CR LF) is carried by its LF alone and CR, BS and BEL have nothing to show.
constexpr Utf8Forms kStreamForms = [] {
    Utf8Forms forms = kCp866ToUtf8;
    forms['\n'] = ShortUtf8{{'\n'}, 1};
    forms['\r'] = forms['\b'] = forms['\a'] = ShortUtf8{};
    return forms;
}();

}  // namespace

void StreamConsole::put(std::string_view text) {
    append_utf8_forms(pending_, text, kStreamForms);
    // The last code that shows anything tells where the text ended.
    for (auto c = text.rbegin(); c != text.rend(); ++c) {
        if (kStreamForms[static_cast<std::uint8_t>(*c)].size != 0) {
            at_line_start_ = *c == '\n';
            break;
        }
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
