#include "console/browser/page_key_source.h"

#include <emscripten/emscripten.h>

#include <string_view>

#include "console/browser/page_bridge.h"

namespace effrad {

std::optional<Key> PageKeySource::next_key() {
    if (std::optional<Key> key = bytes_.next()) return key;
    // The widget's key event has ended: what it left unfinished is finished now, without waiting
    // for bytes that may come with the next one (a lone Esc is the Esc key at once).
    if (event_ended_ && bytes_.pending_timeout()) return bytes_.expire();
    return std::nullopt;
}

KeySource::Wait PageKeySource::wait(std::optional<std::chrono::milliseconds> timeout) {
    for (;;) {
        if (!page::wait_for_keys(timeout)) return Wait::TimedOut;
        char buffer[4096];
        const page::TakenKeys taken = page::take_keys(buffer, sizeof buffer);
        event_ended_ = taken.ends_event;
        if (taken.size > 0) {
            bytes_.push(std::string_view(buffer, taken.size));
            return Wait::Input;
        }
    }
}

void PageKeySource::interrupt() {
    presenter_.finish();
    emscripten_force_exit(kExitInterrupted);
    __builtin_unreachable();
}

}  // namespace effrad
