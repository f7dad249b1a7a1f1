// The key decoder: turns the bytes a terminal sends in raw mode into the keys the line editor
// acts on. Pure state machine: the caller reads the bytes and keeps the time.
//
// Keys recognised (bytes as terminals send them):
//   CR, LF, ESC O M                        Enter (keypad Enter arrives as LF or ESC O M)
//   DEL 0x7F, BS 0x08                      Backspace
//   ESC [ D, ESC O D                       Left     (the CSI forms also with parameters,
//   ESC [ C, ESC O C                       Right     e.g. ESC [ 1 ; 5 D for Ctrl+Left)
//   ESC [ H, ESC O H, ESC [ 1 ~, ESC [ 7 ~ Home     (likewise ESC [ 1 ; 5 H, ESC [ 1 ; 2 ~)
//   ESC [ F, ESC O F, ESC [ 4 ~, ESC [ 8 ~ End
//   ESC, then nothing within kEscapeTimeout Erase (the Esc key)
//   0x03                                   Interrupt (Ctrl+C; raw mode sends it as a byte)
//   0x00, 0x1A                             nothing (Ctrl+Z never ends the keyboard input)
//   any other byte 0x01-0x1F               Character with that code (Tab is typed like a letter)
//   UTF-8 text                             Character with its CP866 code; a character CP866
//                                          lacks, and each malformed sequence, give '?'
//
// Consumed whole without a key, so that no byte of them reaches the line:
//   CSI     ESC [, parameter bytes 0x30-0x3F, intermediates 0x20-0x2F, a final byte 0x40-0x7E
//           (function keys, Insert, Delete, PgUp, PgDn, Up, Down, mouse and other reports; a
//           sequence with a private marker < = > ? or an intermediate is never a key)
//   SS3     ESC O and one more byte (F1-F4, the keypad in application mode)
//   ESC [ [ and one more byte: F1-F5 of the Linux console, whose final "[" the CSI grammar would
//           otherwise end the sequence on, letting the letter after it through
//   Alt+key ESC and one more byte, or ESC and a whole multi-byte UTF-8 character
//   ESC ESC Alt+Esc; if "[" or "O" follows, the pair is the Alt prefix of rxvt's Alt+cursor keys
//           (ESC ESC [ D): the sequence after it is decoded as without Alt, like xterm's
//           ESC [ 1 ; 3 D
// A control byte or a byte >= 0x7F where a sequence expects more ends that malformed sequence,
// which is dropped, and is then decoded afresh (ESC [ then CR still gives Enter).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "console/key.h"
#include "text/short_list.h"
#include "text/utf8.h"

namespace effrad {

class KeyDecoder {
public:
    // How long a lone Esc waits for a following byte before it counts as the Esc key. Terminals
    // send a whole sequence in one write, so its bytes arrive together; a person pressing Esc
    // and then another key is far slower than this.
    static constexpr std::chrono::milliseconds kEscapeTimeout{50};

    // What one byte gives: usually no key or one; two when the byte breaks off an unfinished
    // UTF-8 character (a '?' for it, then the byte's own key).
    using Keys = ShortList<Key, 2>;

    // Feeds one byte; returns the keys it completes.
    Keys feed(std::uint8_t byte);

    // True while an escape sequence (or a UTF-8 sequence) is unfinished: the caller then waits
    // at most kEscapeTimeout for the next byte and calls expire() if none came.
    bool waiting() const { return state_ != State::Ground || utf8_.pending(); }

    // No byte came in time: a lone ESC becomes Key::Kind::Erase, an unfinished UTF-8 character
    // a '?'; any other unfinished sequence is dropped (returns nullopt).
    std::optional<Key> expire();

private:
    enum class State {
        Ground,            // between keys (possibly inside a UTF-8 character)
        Escape,            // after ESC
        EscapeEscape,      // after ESC ESC
        Csi,               // after ESC [ and any parameter and intermediate bytes
        Ss3,               // after ESC O
        LinuxFunctionKey,  // after ESC [ [
        AltCharacter,      // after ESC and the first bytes of a multi-byte UTF-8 character
    };

    void feed_ground(std::uint8_t byte, Keys& keys);
    std::optional<Key> ascii_key(std::uint8_t byte);
    std::optional<Key> feed_sequence(std::uint8_t byte);
    std::optional<Key> feed_escape(std::uint8_t byte);
    std::optional<Key> feed_escape_escape(std::uint8_t byte);
    std::optional<Key> feed_csi(std::uint8_t byte);
    std::optional<Key> feed_ss3(std::uint8_t byte);
    std::optional<Key> feed_linux_function_key(std::uint8_t byte);
    std::optional<Key> feed_alt_character(std::uint8_t byte);
    std::optional<Key> finish_csi(std::uint8_t final_byte);
    std::optional<Key> restart_with(std::uint8_t byte);

    State state_ = State::Ground;
    Utf8Decoder utf8_;

    // What a CSI sequence has shown so far. Only the first parameter matters for a key (the
    // others carry modifiers), so no parameter text is kept and a sequence of any length fits.
    struct Csi {
        int first_parameter = 0;  // saturates instead of overflowing
        bool in_first_parameter = true;
        bool has_parameters = false;
        bool has_intermediates = false;
        bool never_a_key = false;  // a private marker, or a parameter after an intermediate
    } csi_;
};

}  // namespace effrad
