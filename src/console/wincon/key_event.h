// Key events of the Windows console, as ReadConsoleInputW reports them, turned into the keys the
// line editor acts on. Pure: the fields of a KEY_EVENT_RECORD are copied into KeyEvent by the
// platform layer, so the mapping is built and tested on every platform.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "console/key.h"
#include "console/vt/key_byte_queue.h"

namespace effrad {

// The fields of a KEY_EVENT_RECORD that the mapping reads.
struct KeyEvent {
    bool key_down = true;
    std::uint16_t repeat_count = 1;  // the caller applies the key this many times
    std::uint16_t virtual_key = 0;
    char16_t character = 0;  // UTF-16; 0 when the key gives no character
    std::uint32_t control_keys = 0;
};

// Virtual-key codes and control-key flags of the Windows console, with the values of the system's
// headers (the platform layer checks them against those).
namespace virtual_key {
inline constexpr std::uint16_t kBack = 0x08;
inline constexpr std::uint16_t kReturn = 0x0D;  // also the keypad's Enter
inline constexpr std::uint16_t kMenu = 0x12;    // Alt
inline constexpr std::uint16_t kEscape = 0x1B;
inline constexpr std::uint16_t kEnd = 0x23;
inline constexpr std::uint16_t kHome = 0x24;
inline constexpr std::uint16_t kLeft = 0x25;
inline constexpr std::uint16_t kRight = 0x27;
}  // namespace virtual_key

// The input mode's flag for virtual-terminal input (ENABLE_VIRTUAL_TERMINAL_INPUT).
namespace console_mode {
inline constexpr std::uint32_t kVirtualTerminalInput = 0x0200;
}  // namespace console_mode

namespace control_key {
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
}  // namespace control_key

// The editor key of one event, or nothing:
//   Enter, the keypad's Enter, Ctrl+M and Ctrl+J    Enter
//   Backspace, Ctrl+H                               Backspace (Ctrl+Backspace too)
//   Esc, Ctrl+[                                     Erase
//   Left, Right, Home, End (also on the keypad)     themselves, also with Ctrl or Shift held
//   Ctrl+C (arrives only with processed input off)  Interrupt
//   Ctrl+Z, keys that give no character, releases   nothing
//   any key with Alt held                           nothing (a command, or a digit of an
//                                                   Alt+numpad entry); Alt with Ctrl is AltGr,
//                                                   which types its character
//   the release of Alt carrying a character         that character (Alt+numpad entry)
//   any other character                             its CP866 code; '?' when CP866 lacks it, once
//                                                   for a character of two UTF-16 units
std::optional<Key> editor_key(const KeyEvent& event);

// The key events read and not used yet, handed out as editor keys: each as many times as its
// repeat count says (once for a count of 0), the events that give no key passed over.
//
// With virtual-terminal input on (an earlier program may have left it on: the mode belongs to the
// console, not to the program), the console sends most keys as a terminal's bytes: Left as the
// three events ESC [ D, each a key press with no virtual key and one character. Such events are
// decoded as a terminal's bytes are (vt/key_decoder.h), so that every key means what it means
// without the flag, Esc included: a lone ESC is the Esc key once kEscapeTimeout has passed with
// no more of a sequence, or at once when a key of another kind follows it. Events with a virtual
// key are mapped as above whatever the mode. The mode is left as it is:
// changing it would have to be undone on every way out, and a process that is ended from outside
// could not undo it for the shell that started it.
class KeyEventQueue {
public:
    // Whether the console's input mode has virtual-terminal input on, for the events pushed next.
    void set_virtual_terminal_input(bool on) { virtual_terminal_input_ = on; }

    void push(const KeyEvent& event);
    // The next key; nullopt once every event is used up, or while the last ones are an
    // unfinished escape sequence.
    std::optional<Key> next();

    // How long the unfinished escape sequence at the end of the events may wait for the rest of
    // it; nullopt when none is unfinished, or events are left.
    std::optional<std::chrono::milliseconds> pending_timeout() const;
    // No more events came within that time: a lone ESC gives Erase.
    std::optional<Key> expire() { return sequence_bytes_.expire(); }

private:
    struct Queued {
        KeyEvent event;
        bool terminal_character;  // one character of the terminal bytes of virtual-terminal input
    };

    // Feeds a character of virtual-terminal input to the decoder, as UTF-8.
    void feed(const KeyEvent& event);

    std::deque<Queued> events_;
    std::optional<Key> repeated_;
    unsigned repeats_left_ = 0;
    bool virtual_terminal_input_ = false;
    KeyByteQueue sequence_bytes_;
    char16_t high_surrogate_ = 0;  // the first half of a character beyond the first plane
};

}  // namespace effrad
