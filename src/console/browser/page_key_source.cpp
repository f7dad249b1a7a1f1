#include "console/browser/page_key_source.h"

#include <emscripten/emscripten.h>

#include <string_view>

#include "console/browser/page_bridge.h"

namespace effrad {

KeySource::Wait PageKeySource::wait(std::optional<std::chrono::milliseconds> timeout) {
    for (;;) {
        if (!page::wait_for_keys(timeout)) return Wait::TimedOut;
        char buffer[4096];
        const std::size_t n = page::take_keys(buffer, sizeof buffer);
        if (n > 0) {
            bytes_.push(std::string_view(buffer, n));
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
