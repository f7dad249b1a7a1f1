// Keyboard lines typed on a Windows console: key events read with ReadConsoleInputW, edited with
// the line editor. The console's input mode stays as it was: key events come whatever it is.
#pragma once

#include <string>

#include "console/keyboard_lines.h"
#include "console/wincon/key_event.h"
#include "console/windows/windows_api.h"
#include "console/windows/windows_console.h"

namespace effrad {

class ConsoleKeyboard final : public KeyboardLines {
public:
    ConsoleKeyboard(HANDLE input, WindowsConsole& console) : input_(input), console_(console) {}

    // Reads events only while a line is wanted; events that came after the Enter of this line
    // (typed ahead, pasted, or the rest of a repeated key) stay for the lines that follow.
    std::optional<std::string> read_line() override;

private:
    // Waits for more events; false when the console input has failed for good.
    bool fetch();

    HANDLE input_;
    WindowsConsole& console_;
    KeyEventQueue keys_;
};

}  // namespace effrad
