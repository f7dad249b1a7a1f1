#include "console/posix/terminal_keyboard.h"

#include "console/line_editor.h"

namespace effrad {

std::optional<std::string> TerminalKeyboard::read_line() {
    LineEditor editor(console_.screen());
    for (;;) {
        if (next_ == pending_.size()) {
            // Keys that came together are drawn together: one write for a whole paste.
            console_.flush();
            if (decoder_.waiting() && !console_.wait_for_input(KeyDecoder::kEscapeTimeout)) {
                if (const auto key = decoder_.expire()) editor.apply(*key);
                continue;
            }
            if (!fetch()) return std::nullopt;
            continue;
        }
        // Of two keys from one byte the first is a '?', never Enter: no key is lost below.
        for (const Key& key : decoder_.feed(static_cast<std::uint8_t>(pending_[next_++]))) {
            if (key.kind == Key::Kind::Interrupt) {
                console_.flush();
                session_.interrupt();
            }
            if (editor.apply(key)) {
                console_.flush();
                return editor.line();
            }
        }
    }
}

bool TerminalKeyboard::fetch() {
    char buffer[4096];
    const std::size_t n = input_.read(buffer, sizeof buffer);
    pending_.assign(buffer, n);
    next_ = 0;
    return n > 0;
}

}  // namespace effrad
