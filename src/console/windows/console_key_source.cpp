/*
 * Waits for console input, reads it in batches and queues the key events for the key queue to map.
 * The result tells the caller whether to ask for keys, repaint, expire a pending sequence or stop.
 */
#include "console/windows/console_key_source.h"

#include <iterator>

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
#ifdef ENABLE_VIRTUAL_TERMINAL_INPUT
// Only headers that define the flag can be checked against it.
static_assert(console_mode::kVirtualTerminalInput == ENABLE_VIRTUAL_TERMINAL_INPUT);
#endif

// UnicodeChar is the member of the union that the wide read function fills in.
KeyEvent key_event(const KEY_EVENT_RECORD& record) {
    return KeyEvent{record.bKeyDown != FALSE, record.wRepeatCount, record.wVirtualKeyCode,
                    static_cast<char16_t>(record.uChar.UnicodeChar), record.dwControlKeyState};
}

}  // namespace

KeySource::Wait ConsoleKeySource::wait(std::optional<std::chrono::milliseconds> timeout) {
    // Without a timeout the read itself waits.
    if (timeout) {
        switch (::WaitForSingleObject(input_, static_cast<DWORD>(timeout->count()))) {
            case WAIT_OBJECT_0:
                break;
            case WAIT_TIMEOUT:
                return Wait::TimedOut;
            default:
                return Wait::Ended;
        }
    }
    // The mode of the moment: another program on the same console may change it meanwhile.
    DWORD mode = 0;
    // This has to precede the pushes below, because push() marks each event by the mode set at
    // that moment. If the query fails, the previous setting stays.
    if (::GetConsoleMode(input_, &mode)) {
        keys_.set_virtual_terminal_input((mode & console_mode::kVirtualTerminalInput) != 0);
    }
    // Records beyond 128 stay in the console's input buffer for the next call.
    INPUT_RECORD records[128];
    DWORD n = 0;
    if (!::ReadConsoleInputW(input_, records, static_cast<DWORD>(std::size(records)), &n) ||
        n == 0) {
        return Wait::Ended;
    }
    bool resized = false;
    for (DWORD i = 0; i < n; ++i) {
        if (records[i].EventType == KEY_EVENT) keys_.push(key_event(records[i].Event.KeyEvent));
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resized = true;
    }
    // A resize wins over Input, but keys from the same batch are queued already and are not lost.
    // Input does not promise a key: a batch of releases or mouse records gives it too.
    return resized ? Wait::Repaint : Wait::Input;
}

void ConsoleKeySource::interrupt() {
    ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace effrad
