/*
 * Decodes buffered bytes into keys and applies them to a line editor until one completes the line.
 * The buffer, its read position and the decoder outlast a call, while the editor is new for each
 * line. Only when the buffer is used up is the drawing flushed and more input awaited.
 */
#include "console/terminal_keyboard.h"

#include <unistd.h>

#include <cerrno>

#include "console/line_editor.h"

namespace effrad {

std::optional<std::string> TerminalKeyboard::read_line() {
    LineEditor editor(console_.screen());
    for (;;) {
        if (next_ == pending_.size()) {
            // Keys that came together are drawn together: one write for a whole paste.
            console_.flush();
            // Only an unfinished sequence sets a time limit; otherwise fetch() waits without one.
            if (decoder_.waiting() && !console_.wait_for_input(KeyDecoder::kEscapeTimeout)) {
                if (const auto key = decoder_.expire()) editor.apply(*key);
                continue;
            }
            if (!fetch()) return std::nullopt;
            continue;
        }
        const auto key = decoder_.feed(static_cast<std::uint8_t>(pending_[next_++]));
        if (!key) continue;
        if (key->kind == Key::Kind::Interrupt) {
            console_.flush();
            console_.session().interrupt();
        }
        if (editor.apply(*key)) {
            console_.flush();
            return editor.line();
        }
    }
}

bool TerminalKeyboard::fetch() {
    pending_.clear();
    next_ = 0;
    for (;;) {
        console_.wait_for_input(std::nullopt);
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            pending_.assign(buffer, static_cast<std::size_t>(n));
            return true;
        }
        // An interrupted or empty-handed read waits again; 0 bytes or another error ends the
        // input.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return false;
    }
}

}  // namespace effrad
