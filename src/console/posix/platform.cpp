// The console of a run on a POSIX system, chosen by what standard input and output are.

#include "console/platform.h"

#include <unistd.h>

#include <memory>

#include "console/posix/fd_io.h"
#include "console/posix/terminal_console.h"
#include "console/posix/terminal_keyboard.h"
#include "console/posix/terminal_session.h"
#include "console/posix/terminfo.h"
#include "console/stream_console.h"
#include "console/stream_keyboard.h"

namespace effrad {

namespace {

// Output to a pipe or a file: a plain transcript, whatever the input is. It is collected and
// written in large pieces, and whenever the program is about to wait for input.
class StreamPlatform final : public PlatformConsole {
public:
    Console& console() override { return console_; }
    KeyboardLines& keyboard() override { return keyboard_; }

private:
    CollectingFdSink output_{STDOUT_FILENO};  // last given back: what is left goes out
    FlushingInputWaiter waiter_{STDIN_FILENO, output_};
    FdSource input_{STDIN_FILENO, &waiter_};
    StreamConsole console_{output_};
    StreamKeyboard keyboard_{input_, console_};
};

// Output to a terminal: the drawn screen. Keys typed on the terminal are edited there; lines from
// a pipe or a file are read as they are, with the screen kept up to date while they are awaited.
class TerminalPlatform final : public PlatformConsole {
public:
    explicit TerminalPlatform(bool typed) : session_(STDIN_FILENO, STDOUT_FILENO, typed) {
        if (typed) {
            keyboard_ = std::make_unique<TerminalKeyboard>(STDIN_FILENO, console_, session_);
        } else {
            keyboard_ = std::make_unique<StreamKeyboard>(piped_input_, console_);
        }
    }

    Console& console() override { return console_; }
    KeyboardLines& keyboard() override { return *keyboard_; }

private:
    TerminalSession session_;  // first made, last given back
    TerminalConsole console_{session_, terminal_capabilities(STDOUT_FILENO)};
    FdSource piped_input_{STDIN_FILENO, &console_};
    std::unique_ptr<KeyboardLines> keyboard_;
};

}  // namespace

std::unique_ptr<PlatformConsole> open_console() {
    if (::isatty(STDOUT_FILENO) != 1) return std::make_unique<StreamPlatform>();
    return std::make_unique<TerminalPlatform>(::isatty(STDIN_FILENO) == 1);
}

}  // namespace effrad
