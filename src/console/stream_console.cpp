#include "console/stream_console.h"

#include "text/cp866.h"

namespace effrad {

namespace {

// What each code of a written text becomes in the stream: the UTF-8 of its character, except that
// a line end (CR LF) is carried by its LF, which becomes the stream's line end, and CR, BS and BEL
// have nothing to show.
constexpr Utf8Forms stream_forms(ShortUtf8 line_end) {
    Utf8Forms forms = kCp866ToUtf8;
    forms['\n'] = line_end;
    forms['\r'] = forms['\b'] = forms['\a'] = ShortUtf8{};
    return forms;
}

constexpr Utf8Forms kLfForms = stream_forms(ShortUtf8{{'\n'}, 1});
constexpr Utf8Forms kCrLfForms = stream_forms(ShortUtf8{{'\r', '\n'}, 2});

}  // namespace

StreamConsole::StreamConsole(ByteSink& sink, std::string_view line_end)
    : sink_(sink), line_end_(line_end), forms_(line_end == "\r\n" ? kCrLfForms : kLfForms) {}

void StreamConsole::put(std::string_view text) {
    append_utf8_forms(pending_, text, forms_);
    // The last code that shows anything tells where the text ended.
    for (auto c = text.rbegin(); c != text.rend(); ++c) {
        if (forms_[static_cast<std::uint8_t>(*c)].size != 0) {
            at_line_start_ = *c == '\n';
            break;
        }
    }
}

void StreamConsole::put_echo(std::string_view line) {
    append_cp866_as_utf8(pending_, line);
    pending_ += line_end_;
    at_line_start_ = true;
}

void StreamConsole::flush() {
    sink_.write(pending_);
    pending_.clear();
}

}  // namespace effrad
