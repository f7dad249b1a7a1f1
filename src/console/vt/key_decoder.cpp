#include "console/vt/key_decoder.h"

#include <utility>

#include "text/cp866.h"

namespace effrad {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kDel = 0x7F;
constexpr std::uint8_t kBs = 0x08;
constexpr std::uint8_t kCtrlC = 0x03;
constexpr std::uint8_t kCtrlZ = 0x1A;

// Larger than any key number a terminal sends in ESC [ n ~; a longer parameter stays here.
constexpr int kParameterCeiling = 10000;

constexpr Key key(Key::Kind kind) {
    return Key{kind, 0};
}
constexpr Key character(std::uint8_t code) {
    return Key{Key::Kind::Character, code};
}

// The keys whose final byte is the same in their CSI and SS3 forms.
constexpr std::optional<Key> cursor_key(std::uint8_t final_byte) {
    switch (final_byte) {
        case 'D':
            return key(Key::Kind::Left);
        case 'C':
            return key(Key::Kind::Right);
        case 'H':
            return key(Key::Kind::Home);
        case 'F':
            return key(Key::Kind::End);
        default:
            return std::nullopt;
    }
}

// Bytes that can never be part of an escape sequence: they end a broken one.
constexpr bool ends_sequence(std::uint8_t byte) {
    return byte < 0x20 || byte >= 0x7F;
}

constexpr bool is_continuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

KeyDecoder::Keys KeyDecoder::feed(std::uint8_t byte) {
    Keys keys;
    if (state_ == State::Ground) {
        feed_ground(byte, keys);
    } else if (const auto key = feed_sequence(byte)) {
        keys.push(*key);
    }
    return keys;
}

std::optional<Key> KeyDecoder::feed_sequence(std::uint8_t byte) {
    switch (state_) {
        case State::Ground:
            break;
        case State::Escape:
            return feed_escape(byte);
        case State::EscapeEscape:
            return feed_escape_escape(byte);
        case State::Csi:
            return feed_csi(byte);
        case State::Ss3:
            return feed_ss3(byte);
        case State::LinuxFunctionKey:
            return feed_linux_function_key(byte);
        case State::AltCharacter:
            return feed_alt_character(byte);
    }
    return std::nullopt;
}

std::optional<Key> KeyDecoder::expire() {
    const State state = std::exchange(state_, State::Ground);
    if (state == State::Escape) return key(Key::Kind::Erase);
    if (state == State::Ground) {
        if (const auto c = utf8_.finish()) return character(to_cp866(*c));
    }
    utf8_.reset();  // the rest of an Alt+character
    return std::nullopt;
}

// The unfinished sequence is dropped and `byte` is decoded as if it came first.
std::optional<Key> KeyDecoder::restart_with(std::uint8_t byte) {
    state_ = State::Ground;
    utf8_.reset();
    Keys keys;
    feed_ground(byte, keys);  // with no character unfinished, one key at most
    if (keys.empty()) return std::nullopt;
    return *keys.begin();
}

void KeyDecoder::feed_ground(std::uint8_t byte, Keys& keys) {
    if (byte >= 0x80) {
        for (const char32_t c : utf8_.feed(byte))
            keys.push(character(to_cp866(c)));
        return;
    }
    // An ASCII byte cuts off an unfinished UTF-8 character, which leaves its mark.
    if (const auto c = utf8_.finish()) keys.push(character(to_cp866(*c)));
    if (const auto key = ascii_key(byte)) keys.push(*key);
}

std::optional<Key> KeyDecoder::ascii_key(std::uint8_t byte) {
    switch (byte) {
        case kEsc:
            state_ = State::Escape;
            return std::nullopt;
        case '\r':
        case '\n':
            return key(Key::Kind::Enter);
        case kDel:
        case kBs:
            return key(Key::Kind::Backspace);
        case kCtrlC:
            return key(Key::Kind::Interrupt);
        case 0x00:
        case kCtrlZ:
            return std::nullopt;
        default:
            return character(byte);  // printable ASCII and the remaining control codes
    }
}

std::optional<Key> KeyDecoder::feed_escape(std::uint8_t byte) {
    switch (byte) {
        case '[':
            csi_ = Csi{};
            state_ = State::Csi;
            return std::nullopt;
        case 'O':
            state_ = State::Ss3;
            return std::nullopt;
        case kEsc:
            state_ = State::EscapeEscape;
            return std::nullopt;
        default:
            break;
    }
    // Alt with any other key, control keys included (Alt+Backspace is ESC DEL, Alt+Enter ESC CR):
    // ignored. A character beyond ASCII has more bytes to swallow.
    state_ = State::Ground;
    if (byte >= 0x80) {
        utf8_.reset();
        static_cast<void>(utf8_.feed(byte));  // Alt+character is ignored, whatever it is
        if (utf8_.pending()) state_ = State::AltCharacter;
    }
    return std::nullopt;
}

std::optional<Key> KeyDecoder::feed_escape_escape(std::uint8_t byte) {
    if (byte == '[' || byte == 'O') return feed_escape(byte);
    return restart_with(byte);  // Alt+Esc is dropped; the byte after it is a key of its own
}

std::optional<Key> KeyDecoder::feed_csi(std::uint8_t byte) {
    if (ends_sequence(byte)) return restart_with(byte);
    if (byte >= 0x40) {
        state_ = State::Ground;
        return finish_csi(byte);
    }
    if (byte >= 0x30) {
        csi_.has_parameters = true;
        if (csi_.has_intermediates || byte >= 0x3C) {
            csi_.never_a_key = true;  // a private marker < = > ?, or bytes out of order
        } else if (byte <= '9') {
            if (csi_.in_first_parameter) {
                const int digit = byte - '0';
                csi_.first_parameter = csi_.first_parameter >= kParameterCeiling
                                           ? kParameterCeiling
                                           : csi_.first_parameter * 10 + digit;
            }
        } else {
            csi_.in_first_parameter = false;  // ";" or ":" ends the first parameter
        }
        return std::nullopt;
    }
    csi_.has_intermediates = true;  // 0x20-0x2F
    return std::nullopt;
}

std::optional<Key> KeyDecoder::finish_csi(std::uint8_t final_byte) {
    if (csi_.never_a_key || csi_.has_intermediates) return std::nullopt;
    switch (final_byte) {
        case '~':
            switch (csi_.first_parameter) {
                case 1:
                case 7:
                    return key(Key::Kind::Home);
                case 4:
                case 8:
                    return key(Key::Kind::End);
                default:
                    return std::nullopt;  // Insert, Delete, PgUp, PgDn, function keys
            }
        case '[':
            if (!csi_.has_parameters) state_ = State::LinuxFunctionKey;
            return std::nullopt;
        default:
            // Parameters of the cursor keys only carry modifiers (ESC [ 1 ; 5 D, or ESC [ 5 D
            // from older terminals): the key is the same.
            return cursor_key(final_byte);
    }
}

std::optional<Key> KeyDecoder::feed_ss3(std::uint8_t byte) {
    if (ends_sequence(byte)) return restart_with(byte);
    state_ = State::Ground;
    if (byte == 'M') return key(Key::Kind::Enter);  // keypad Enter
    return cursor_key(byte);
}

std::optional<Key> KeyDecoder::feed_linux_function_key(std::uint8_t byte) {
    if (ends_sequence(byte)) return restart_with(byte);
    state_ = State::Ground;
    return std::nullopt;
}

std::optional<Key> KeyDecoder::feed_alt_character(std::uint8_t byte) {
    if (!is_continuation(byte)) return restart_with(byte);
    static_cast<void>(utf8_.feed(byte));
    if (!utf8_.pending()) state_ = State::Ground;
    return std::nullopt;
}

}  // namespace effrad
