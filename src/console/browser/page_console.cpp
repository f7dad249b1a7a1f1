#include "console/browser/page_console.h"

#include <emscripten/emscripten.h>

#include <algorithm>

#include "console/browser/page_bridge.h"
#include "console/line_editor.h"
#include "console/vt/sequences.h"

namespace effrad {

// xterm.js erases with the colours set, as xterm does.
PageConsole::PageConsole()
    : screen_(kPageColumns, kPageRows),
      renderer_(kPageColumns, kPageRows, TerminalCapabilities{.background_colour_erase = true}) {}

void PageConsole::flush() {
    page::present(renderer_.render(screen_, screen_.take_scrolled_out()));
}

void PageConsole::finish() {
    flush();
    char line[kFreshLineBelowSize];
    const std::size_t length =
        fresh_line_below(std::min(screen_.last_used_row(), kPageRows - 1), line);
    page::present(std::string(kResetColours) + std::string(line, length));
}

std::optional<std::string> PageKeyboard::read_line() {
    LineEditor editor(console_.screen());
    for (;;) {
        if (next_ == pending_.size()) {
            // Keys that came together are drawn together: one update for a whole paste.
            console_.flush();
            if (decoder_.waiting() && !page::wait_for_keys(KeyDecoder::kEscapeTimeout)) {
                if (const auto key = decoder_.expire()) editor.apply(*key);
                continue;
            }
            fetch();
            continue;
        }
        // Of two keys from one byte the first is a '?', never Enter: no key is lost below.
        for (const Key& key : decoder_.feed(static_cast<std::uint8_t>(pending_[next_++]))) {
            if (key.kind == Key::Kind::Interrupt) {
                console_.finish();
                emscripten_force_exit(kExitInterrupted);
            }
            if (editor.apply(key)) {
                console_.flush();
                return editor.line();
            }
        }
    }
}

// The page's keys never end: it waits as long as it takes for the next one.
void PageKeyboard::fetch() {
    char buffer[4096];
    std::size_t n = 0;
    while (n == 0) {
        page::wait_for_keys(std::nullopt);
        n = page::take_keys(buffer, sizeof buffer);
    }
    pending_.assign(buffer, n);
    next_ = 0;
}

}  // namespace effrad
