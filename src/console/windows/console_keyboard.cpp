#include "console/windows/console_keyboard.h"

#include <iterator>

#include "console/line_editor.h"

namespace effrad {

namespace {

static_assert(virtual_key::kBack == VK_BACK && virtual_key::kReturn == VK_RETURN &&
              virtual_key::kMenu == VK_MENU && virtual_key::kEscape == VK_ESCAPE &&
              virtual_key::kEnd == VK_END && virtual_key::kHome == VK_HOME &&
              virtual_key::kLeft == VK_LEFT && virtual_key::kRight == VK_RIGHT);
static_assert(control_key::kRightAlt == RIGHT_ALT_PRESSED &&
              control_key::kLeftAlt == LEFT_ALT_PRESSED &&
              control_key::kRightCtrl == RIGHT_CTRL_PRESSED &&
              control_key::kLeftCtrl == LEFT_CTRL_PRESSED);

KeyEvent key_event(const KEY_EVENT_RECORD& record) {
    return KeyEvent{record.bKeyDown != FALSE, record.wRepeatCount, record.wVirtualKeyCode,
                    static_cast<char16_t>(record.uChar.UnicodeChar), record.dwControlKeyState};
}

// Ctrl+C typed while processed input is off arrives as a key: it ends the process as the
// console's own Ctrl+C does, by the default action of the control handler.
[[noreturn]] void interrupt() {
    ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace

std::optional<std::string> ConsoleKeyboard::read_line() {
    LineEditor editor(console_.screen());
    for (;;) {
        const std::optional<Key> key = keys_.next();
        if (!key) {
            // Keys that came together are drawn together: one flush for a whole paste.
            console_.flush();
            if (!fetch()) return std::nullopt;
            continue;
        }
        if (key->kind == Key::Kind::Interrupt) {
            console_.flush();
            interrupt();
        }
        if (editor.apply(*key)) {
            console_.flush();
            return editor.line();
        }
    }
}

bool ConsoleKeyboard::fetch() {
    INPUT_RECORD records[128];
    DWORD n = 0;
    if (!::ReadConsoleInputW(input_, records, static_cast<DWORD>(std::size(records)), &n) ||
        n == 0) {
        return false;
    }
    for (DWORD i = 0; i < n; ++i) {
        if (records[i].EventType == KEY_EVENT) keys_.push(key_event(records[i].Event.KeyEvent));
    }
    return true;
}

}  // namespace effrad
