/*
 * Waits on the session and, once input is readable, moves up to 4096 bytes per read into bytes_. A
 * resize or resume goes back to the caller before anything is read, so input already there is left
 * for the next wait.
 */
#include "console/posix/terminal_key_source.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace effrad {

KeySource::Wait TerminalKeySource::wait(std::optional<std::chrono::milliseconds> timeout) {
    for (;;) {
        switch (session_.wait(timeout)) {
            case TerminalSession::Event::TimedOut:
                return Wait::TimedOut;
            case TerminalSession::Event::Resized:
            case TerminalSession::Event::Resumed:
                return Wait::Repaint;
            case TerminalSession::Event::Readable:
                break;
        }
        char buffer[4096];
        const ssize_t n = ::read(input_fd_, buffer, sizeof buffer);
        if (n > 0) {
            bytes_.push(std::string_view(buffer, static_cast<std::size_t>(n)));
            return Wait::Input;
        }
        // Nothing to read after all (a signal came, or a non-blocking descriptor woke for
        // nothing): wait again.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        // Reached at end of input (n is 0) and on any other read error alike.
        return Wait::Ended;
    }
}

}  // namespace effrad
