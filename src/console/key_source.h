// Where the keys of the line editor come from: the one part of reading lines a platform supplies.
// The terminal's key source decodes the bytes of a terminal in raw mode (vt/key_byte_queue.h),
// the Windows console's maps key-event records (wincon/key_event.h); a browser's takes its
// terminal widget's keys.
#pragma once

#include <chrono>
#include <optional>

#include "console/key.h"

namespace effrad {

class KeySource {
public:
    virtual ~KeySource() = default;

    // The next key of the input that has come in, without waiting; nullopt when that holds no
    // whole key any more.
    virtual std::optional<Key> next_key() = 0;

    // How long an unfinished key may wait for the rest of it before expire() ends it: a lone Esc,
    // which may be the start of an escape sequence. nullopt when nothing is unfinished.
    virtual std::optional<std::chrono::milliseconds> pending_timeout() const = 0;

    enum class Wait {
        Input,     // more input has come in (next_key() may have keys now)
        TimedOut,  // the timeout passed first
        Repaint,   // the display changed behind the program's back (resized, resumed): the
                   // screen is to be shown whole again before the wait goes on
        Ended,     // the input has ended or failed for good
    };
    // Waits for more input, at most `timeout` (nullopt: as long as it takes).
    virtual Wait wait(std::optional<std::chrono::milliseconds> timeout) = 0;

    // The unfinished key after its timeout passed: a lone Esc gives Erase, an unfinished
    // character a '?'; anything else unfinished is dropped (nullopt).
    virtual std::optional<Key> expire() = 0;

    // Ctrl+C was typed: ends the program as the platform's own Ctrl+C does.
    [[noreturn]] virtual void interrupt() = 0;
};

}  // namespace effrad
