// Keys typed on a Windows console: key events read with ReadConsoleInputW, mapped by the pure
// key-event queue. The console's input mode stays as it was: key events come whatever it is, and
// with virtual-terminal input on they are decoded as a terminal's bytes.
#pragma once

#include "console/key_source.h"
#include "console/wincon/key_event.h"
#include "console/windows/windows_api.h"

namespace effrad {

class ConsoleKeySource final : public KeySource {
public:
    explicit ConsoleKeySource(HANDLE input) : input_(input) {}

    std::optional<Key> next_key() override { return keys_.next(); }
    std::optional<std::chrono::milliseconds> pending_timeout() const override {
        return keys_.pending_timeout();
    }
    // Reads the events that have come once there are any. A buffer-size event (a resize, a
    // reflow; the console reports them in window-input mode) asks for a repaint. Ended when the
    // console input has failed for good.
    Wait wait(std::optional<std::chrono::milliseconds> timeout) override;
    std::optional<Key> expire() override { return keys_.expire(); }
    // Ctrl+C typed while processed input is off arrives as a key: it ends the process as the
    // console's own Ctrl+C does, by the default action of the control handler.
    [[noreturn]] void interrupt() override;

private:
    HANDLE input_;
    KeyEventQueue keys_;
};

}  // namespace effrad
