/*
 * Turns console key events into editor keys by two routes. A press marked as terminal input is
 * re-encoded as UTF-8 and decoded from its bytes, while every other event is mapped by its virtual
 * key first and by its character second. The queue drains decoded bytes, then repeats of the last
 * mapped key, then the next event, so keys come out in the order they were typed.
 */
#include "console/wincon/key_event.h"

#include <algorithm>
#include <string>

#include "text/cp866.h"
#include "text/utf8.h"

namespace effrad {

namespace {

constexpr char16_t kCtrlC = 0x03;
constexpr char16_t kBackspace = 0x08;
constexpr char16_t kLineFeed = 0x0A;
constexpr char16_t kCarriageReturn = 0x0D;
constexpr char16_t kCtrlZ = 0x1A;
constexpr char16_t kEscape = 0x1B;
constexpr char16_t kDelete = 0x7F;

constexpr Key key(Key::Kind kind) {
    return Key{kind, 0};
}

constexpr bool is_high_surrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool is_low_surrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The keys that act by their key, whatever character they carry (Wine gives Esc none).
std::optional<Key> by_virtual_key(std::uint16_t virtual_key) {
    switch (virtual_key) {
        case virtual_key::kReturn:
            return key(Key::Kind::Enter);
        case virtual_key::kBack:
            return key(Key::Kind::Backspace);
        case virtual_key::kEscape:
            return key(Key::Kind::Erase);
        case virtual_key::kLeft:
            return key(Key::Kind::Left);
        case virtual_key::kRight:
            return key(Key::Kind::Right);
        case virtual_key::kHome:
            return key(Key::Kind::Home);
        case virtual_key::kEnd:
            return key(Key::Kind::End);
        default:
            return std::nullopt;
    }
}

std::optional<Key> by_character(char16_t c) {
    switch (c) {
        case kCarriageReturn:
        case kLineFeed:
            return key(Key::Kind::Enter);
        case kBackspace:
        case kDelete:
            return key(Key::Kind::Backspace);
        case kEscape:
            return key(Key::Kind::Erase);
        case kCtrlC:
            return key(Key::Kind::Interrupt);
        // Without this case 0x1A would fall through to the CP866 mapping below and be handed out
        // as a typed character.
        case kCtrlZ:
            return std::nullopt;
        default:
            break;
    }
    // A character beyond the first plane comes as two events; CP866 has none of them, so the
    // first gives the '?' and the second nothing.
    if (is_low_surrogate(c)) return std::nullopt;
    if (is_high_surrogate(c)) return Key{Key::Kind::Character, kReplacementCode};
    return Key{Key::Kind::Character, to_cp866(c)};
}

// AltGr usually arrives as right Alt plus left Ctrl, 0x0001 | 0x0008 = 0x0009: both tests hold,
// the result is false and the typed character is kept. Left Alt alone, 0x0002, gives true.
constexpr bool alt_without_ctrl(std::uint32_t control_keys) {
    const bool alt = (control_keys & (control_key::kLeftAlt | control_key::kRightAlt)) != 0;
    const bool ctrl = (control_keys & (control_key::kLeftCtrl | control_key::kRightCtrl)) != 0;
    return alt && !ctrl;
}

}  // namespace

std::optional<Key> editor_key(const KeyEvent& event) {
    if (!event.key_down) {
        // Alt+numpad entry: the character comes with the release of Alt.
        if (event.virtual_key == virtual_key::kMenu && event.character != 0) {
            return by_character(event.character);
        }
        return std::nullopt;
    }
    // Keys held with Alt are commands, or the digits of an Alt+numpad entry (Left, Home and End
    // on the keypad without Num Lock): none of them edits the line.
    if (alt_without_ctrl(event.control_keys)) return std::nullopt;
    // This must come before the test for character 0: Left, Right, Home and End carry no character
    // and would be dropped by it.
    if (const auto key = by_virtual_key(event.virtual_key)) return key;
    if (event.character == 0) return std::nullopt;
    return by_character(event.character);
}

void KeyEventQueue::push(const KeyEvent& event) {
    // The mark is fixed when the event is pushed, so a later change of mode does not reroute
    // events already queued. A release is never marked and goes through editor_key().
    const bool terminal_character =
        virtual_terminal_input_ && event.key_down && event.virtual_key == 0 && event.character != 0;
    events_.push_back(Queued{event, terminal_character});
}

std::optional<Key> KeyEventQueue::next() {
    for (;;) {
        // Decoded keys go first because their events have already left the deque and so came
        // before whatever is still in it.
        if (const auto key = sequence_bytes_.next()) return key;
        if (repeats_left_ > 0) {
            --repeats_left_;
            return repeated_;
        }
        if (events_.empty()) return std::nullopt;
        const Queued queued = events_.front();
        if (queued.terminal_character) {
            events_.pop_front();
            feed(queued.event);
            continue;
        }
        // The event is only looked at here and stays at the front. If it has to end an unfinished
        // sequence first, a later pass maps it again and nothing is lost. An event that gives no
        // key, such as a release, leaves the sequence waiting.
        const std::optional<Key> key = editor_key(queued.event);
        if (key && sequence_bytes_.pending_timeout()) {
            // A key of another kind ends the unfinished sequence before it.
            if (const auto ended = sequence_bytes_.expire()) return ended;
            continue;
        }
        events_.pop_front();
        repeated_ = key;
        // The key is handed out by the next pass of the loop: a repeat count of 3 returns it at
        // once and leaves 2 for later calls.
        if (repeated_) repeats_left_ = std::max<unsigned>(queued.event.repeat_count, 1);
    }
}

std::optional<std::chrono::milliseconds> KeyEventQueue::pending_timeout() const {
    // While repeats or events remain, next() can go on without waiting, so the caller needs no
    // timer yet.
    if (repeats_left_ > 0 || !events_.empty()) return std::nullopt;
    return sequence_bytes_.pending_timeout();
}

void KeyEventQueue::feed(const KeyEvent& event) {
    const char16_t c = event.character;
    char32_t character = c;
    if (is_high_surrogate(c)) {
        high_surrogate_ = c;
        return;
    }
    if (is_low_surrogate(c) && high_surrogate_ != 0) {
        // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        character = 0x10000 + ((char32_t{high_surrogate_} - 0xD800) << 10) + (c - 0xDC00);
    } else if (is_low_surrogate(c)) {
        character = kReplacementCharacter;
    }
    std::string bytes;
    // A first half followed by something other than a second half becomes a replacement character,
    // placed before the new character to keep the typed order.
    if (high_surrogate_ != 0 && !is_low_surrogate(c)) append_utf8(bytes, kReplacementCharacter);
    high_surrogate_ = 0;
    // The repeat count is applied to the bytes here, since events taken this way never set
    // repeats_left_.
    for (unsigned i = std::max<unsigned>(event.repeat_count, 1); i > 0; --i)
        append_utf8(bytes, character);
    sequence_bytes_.push(bytes);
}

}  // namespace effrad
