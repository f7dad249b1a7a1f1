// effrad: the flux of effective radiation, asked for and shown in a text console.
//
// On a terminal the program draws a screen model with colours and edits typed lines itself;
// with a pipe or a file on either side it reads plain lines and writes a plain UTF-8 transcript.

#include <unistd.h>

#include <memory>

#include "console/stream_console.h"
#include "console/stream_keyboard.h"
#include "console/terminal_console.h"
#include "console/terminal_keyboard.h"
#include "console/terminal_session.h"
#include "dialogue.h"

int main() {
    using namespace effrad;
    const bool input_is_terminal = ::isatty(STDIN_FILENO) == 1;
    const bool output_is_terminal = ::isatty(STDOUT_FILENO) == 1;

    if (!output_is_terminal) {
        StreamConsole console(STDOUT_FILENO);
        StreamKeyboard keyboard(STDIN_FILENO, console, nullptr);
        return Dialogue(console, keyboard).run();
    }

    const bool typed = input_is_terminal;
    TerminalSession session(STDIN_FILENO, STDOUT_FILENO, typed);
    TerminalConsole console(session);
    std::unique_ptr<KeyboardLines> keyboard;
    if (typed) {
        keyboard = std::make_unique<TerminalKeyboard>(STDIN_FILENO, console);
    } else {
        keyboard = std::make_unique<StreamKeyboard>(STDIN_FILENO, console, &console);
    }
    const int status = Dialogue(console, *keyboard).run();
    session.restore();
    return status;
}
