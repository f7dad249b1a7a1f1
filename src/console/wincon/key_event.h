// Key events of the Windows console, as ReadConsoleInputW reports them, turned into the keys the
// line editor acts on. Pure: the fields of a KEY_EVENT_RECORD are copied into KeyEvent by the
// platform layer, so the mapping is built and tested on every platform.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "console/key.h"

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
class KeyEventQueue {
public:
    void push(const KeyEvent& event);
    // The next key; nullopt once every event is used up.
    std::optional<Key> next();

private:
    std::deque<KeyEvent> events_;
    std::optional<Key> repeated_;
    unsigned repeats_left_ = 0;
};

}  // namespace effrad
