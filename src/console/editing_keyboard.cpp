/*
 * Feeds keys to a line editor until Enter, flushing and waiting only when the source has no whole
 * key left.
 */
#include "console/editing_keyboard.h"

#include "console/line_editor.h"

namespace effrad {

std::optional<std::string> EditingKeyboard::read_line() {
    // The editor takes the current cursor as the start of the line, so a prompt must be put before
    // this.
    LineEditor editor(console_.screen());
    for (;;) {
        std::optional<Key> key = keys_.next_key();
        if (!key) {
            console_.flush();
            switch (keys_.wait(keys_.pending_timeout())) {
                case KeySource::Wait::Input:
                    continue;
                case KeySource::Wait::Repaint:
                    console_.repaint();
                    continue;
                case KeySource::Wait::Ended:
                    return std::nullopt;
                case KeySource::Wait::TimedOut:
                    key = keys_.expire();
                    if (!key) continue;
                    // Leaves only the switch: the expired key, such as Erase from a lone Esc, is
                    // applied below like any other.
                    break;
            }
        }
        if (key->kind == Key::Kind::Interrupt) {
            console_.flush();
            keys_.interrupt();
        }
        if (editor.apply(*key)) {
            console_.flush();
            return editor.line();
        }
    }
}

}  // namespace effrad
