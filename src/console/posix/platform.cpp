// The console of a run on a POSIX system, chosen by what standard input and output are.

#include "console/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "console/editing_keyboard.h"
#include "console/posix/fd_io.h"
#include "console/posix/terminal_key_source.h"
#include "console/posix/terminal_presenter.h"
#include "console/posix/terminal_session.h"
#include "console/posix/terminfo.h"
#include "console/screen_console.h"
#include "console/stream_console.h"
#include "console/stream_keyboard.h"
#include "console/transcript.h"

namespace effrad {

namespace {

// Output to a pipe or a file, or to a terminal that cannot be drawn on: a plain transcript,
// whatever the input is. It is collected and written in large pieces, and whenever the program
// is about to wait for input. Lines typed on a terminal (in its own line editing) are echoed by
// the terminal, not written again.
class StreamPlatform final : public PlatformConsole {
public:
    explicit StreamPlatform(bool typed_on_terminal)
        : console_(typed_on_terminal ? static_cast<Console&>(terminal_echoed_) : transcript_) {}

    Console& console() override { return console_; }
    KeyboardLines& keyboard() override { return keyboard_; }

private:
    CollectingFdSink output_{STDOUT_FILENO};  // last given back: what is left goes out
    FlushingInputWaiter waiter_{STDIN_FILENO, output_};
    FdSource input_{STDIN_FILENO, &waiter_};
    StreamConsole transcript_{output_};
    TerminalEchoedConsole terminal_echoed_{transcript_};
    Console& console_;
    StreamKeyboard keyboard_{input_, console_};
};

// The drawn screen on the terminal of a session: the text area is the terminal's visible size at
// the start, fixed for the whole run; the attribute starts as light grey on black, since a
// terminal cannot report its colours.
class TerminalScreen {
public:
    TerminalScreen(TerminalSession& session, TerminalCapabilities capabilities)
        : size_(session.size()), presenter_(session, size_, capabilities) {}

    ScreenConsole& console() { return console_; }

private:
    TerminalSize size_;
    TerminalPresenter presenter_;
    ScreenConsole console_{presenter_, size_.columns, size_.rows};
};

// Waiting for piped lines with the screen kept up to date: drawn again whenever the terminal was
// resized or resumed meanwhile.
class RepaintingInputWaiter final : public InputWaiter {
public:
    RepaintingInputWaiter(TerminalSession& session, ScreenConsole& console)
        : session_(session), console_(console) {}

    bool wait_for_input(std::optional<std::chrono::milliseconds> timeout) override {
        for (;;) {
            switch (session_.wait(timeout)) {
                case TerminalSession::Event::Readable:
                    return true;
                case TerminalSession::Event::TimedOut:
                    return false;
                case TerminalSession::Event::Resized:
                case TerminalSession::Event::Resumed:
                    console_.repaint();
                    break;
            }
        }
    }

private:
    TerminalSession& session_;
    ScreenConsole& console_;
};

// Output to a terminal: the drawn screen. Keys typed on the terminal are edited there; lines from
// a pipe or a file are read as they are, with the screen kept up to date while they are awaited.
class TerminalPlatform final : public PlatformConsole {
public:
    TerminalPlatform(bool typed, TerminalCapabilities capabilities)
        : session_(STDIN_FILENO, STDOUT_FILENO, typed), screen_(session_, capabilities) {
        if (typed) {
            keyboard_ = std::make_unique<EditingKeyboard>(screen_.console(), keys_);
        } else {
            keyboard_ = std::make_unique<StreamKeyboard>(piped_input_, screen_.console());
        }
    }

    Console& console() override { return screen_.console(); }
    KeyboardLines& keyboard() override { return *keyboard_; }

private:
    TerminalSession session_;  // first made, last given back
    TerminalScreen screen_;
    TerminalKeySource keys_{STDIN_FILENO, session_};
    RepaintingInputWaiter waiter_{session_, screen_.console()};
    FdSource piped_input_{STDIN_FILENO, &waiter_};
    std::unique_ptr<KeyboardLines> keyboard_;
};

// The transcript beside a terminal, written at once so that it is complete however the program
// ends. When it cannot be written, the terminal is given back before the program ends.
class TranscriptSink final : public ByteSink {
public:
    explicit TranscriptSink(TerminalSession& session) : session_(session) {}
    void write(std::string_view bytes) override {
        if (write_all(STDOUT_FILENO, bytes)) return;
        const int error = errno;
        session_.restore();
        end_for_write_error(error);
    }

private:
    TerminalSession& session_;
};

// Keys typed on a terminal, output to a pipe or a file: the dialogue runs on the terminal as on a
// plain run, and standard output receives the plain transcript (no typing blind, no answer shown
// twice).
class TranscribedTerminalPlatform final : public PlatformConsole {
public:
    TranscribedTerminalPlatform(int terminal_fd, TerminalCapabilities capabilities)
        : terminal_(terminal_fd),
          session_(STDIN_FILENO, terminal_fd, true),
          screen_(session_, capabilities) {}

    Console& console() override { return console_; }
    KeyboardLines& keyboard() override { return keyboard_; }

private:
    UniqueFd terminal_;  // closed after the session has given it back
    TerminalSession session_;
    TerminalScreen screen_;
    TerminalKeySource keys_{STDIN_FILENO, session_};
    EditingKeyboard edited_{screen_.console(), keys_};
    TranscriptSink output_{session_};
    StreamConsole transcript_{output_};
    TeeConsole console_{screen_.console(), transcript_};
    TranscribedKeyboard keyboard_{edited_, transcript_};
};

// Keys typed on a terminal that cannot be drawn on, output to a pipe or a file: the questions in
// plain text on the terminal, the lines typed in its own line editing, and the transcript on
// standard output.
class PlainTranscribedTerminalPlatform final : public PlatformConsole {
public:
    explicit PlainTranscribedTerminalPlatform(int terminal_fd)
        : terminal_(terminal_fd), terminal_output_(terminal_fd) {}

    Console& console() override { return console_; }
    KeyboardLines& keyboard() override { return keyboard_; }

private:
    UniqueFd terminal_;
    FdSink terminal_output_;
    StreamConsole terminal_text_{terminal_output_};
    TerminalEchoedConsole screen_{terminal_text_};
    FdSource input_{STDIN_FILENO};
    StreamKeyboard keys_{input_, screen_};
    FdSink output_{STDOUT_FILENO};
    StreamConsole transcript_{output_};
    TeeConsole console_{screen_, transcript_};
    TranscribedKeyboard keyboard_{keys_, transcript_};
};

// The terminal the keys come from, opened for drawing; -1 when there is none to open.
int open_input_terminal() {
    const char* name = ::ttyname(STDIN_FILENO);
    if (name == nullptr) return -1;
    return ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

// The screen is drawn only on a terminal whose description can place the cursor: not with TERM
// unset, unknown or "dumb", where escape sequences would show as garbage.
std::unique_ptr<PlatformConsole> open_console() {
    const bool input_is_terminal = ::isatty(STDIN_FILENO) == 1;
    if (::isatty(STDOUT_FILENO) == 1) {
        if (const auto terminal = describe_terminal(STDOUT_FILENO); terminal.cursor_addressing) {
            return std::make_unique<TerminalPlatform>(input_is_terminal, terminal.capabilities);
        }
        return std::make_unique<StreamPlatform>(input_is_terminal);
    }
    if (input_is_terminal) {
        if (const int terminal = open_input_terminal(); terminal >= 0) {
            if (const auto description = describe_terminal(terminal);
                description.cursor_addressing) {
                return std::make_unique<TranscribedTerminalPlatform>(terminal,
                                                                     description.capabilities);
            }
            return std::make_unique<PlainTranscribedTerminalPlatform>(terminal);
        }
    }
    return std::make_unique<StreamPlatform>(false);
}

}  // namespace effrad
