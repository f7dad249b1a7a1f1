#include "console/posix/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

#include "console/posix/fd_io.h"
#include "console/vt/sequences.h"

namespace effrad {

namespace {

// ---------------------------------------------------------------------------------------------
// State shared with the signal handlers. Handlers touch only this, and call only
// async-signal-safe functions.

struct SignalState {
    int output_fd = -1;
    int termios_fd = -1;
    bool have_termios = false;
    termios saved{};
    termios raw{};
    int wake_read = -1;
    int wake_write = -1;
    volatile std::sig_atomic_t resized = 0;
    volatile std::sig_atomic_t resumed = 0;
    volatile std::sig_atomic_t last_row = -1;
};

SignalState g_state;

constexpr std::array kHandledSignals = {SIGINT, SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV, SIGBUS,
                                        SIGFPE, SIGILL,  SIGABRT, SIGTSTP, SIGCONT, SIGWINCH};
std::array<struct sigaction, kHandledSignals.size()> g_previous{};
std::array<bool, kHandledSignals.size()> g_installed{};

void wake_up() {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(g_state.wake_write, &byte, 1);
}

// The bytes that give the terminal back after `reset`: the colours, and the cursor on a fresh
// line below the last row in use (when anything was drawn). Into `out`, without allocating.
std::size_t restoring_bytes(std::string_view reset, char* out) {
    std::size_t length = reset.copy(out, reset.size());
    const int last_row = g_state.last_row;
    if (last_row >= 0) length += fresh_line_below(last_row, out + length);
    return length;
}

void emergency_restore() {
    char bytes[sizeof kCancelAndResetColours + kFreshLineBelowSize];
    const std::size_t length = restoring_bytes(kCancelAndResetColours, bytes);
    [[maybe_unused]] const ssize_t ignored = ::write(g_state.output_fd, bytes, length);
    if (g_state.have_termios) ::tcsetattr(g_state.termios_fd, TCSANOW, &g_state.saved);
}

void install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

// The terminal is given back, then the signal is raised again with its default action: it is
// delivered when the handler returns (a fault instead repeats and ends the process at once).
// (Nothing is left to do should these calls fail: their results are not looked at.)
void on_ending_signal(int signal) {
    emergency_restore();
    static_cast<void>(std::signal(signal, SIG_DFL));
    static_cast<void>(std::raise(signal));
}

void on_stop(int) {
    const int saved_errno = errno;
    emergency_restore();
    static_cast<void>(std::signal(SIGTSTP, SIG_DFL));
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    static_cast<void>(std::raise(SIGTSTP));  // stops here until SIGCONT
    install(SIGTSTP, on_stop);
    g_state.resumed = 1;
    wake_up();
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    g_state.resumed = 1;
    wake_up();
    errno = saved_errno;
}

void on_resize(int) {
    const int saved_errno = errno;
    g_state.resized = 1;
    wake_up();
    errno = saved_errno;
}

void (*handler_for(int signal))(int) {
    switch (signal) {
        case SIGTSTP:
            return on_stop;
        case SIGCONT:
            return on_continue;
        case SIGWINCH:
            return on_resize;
        default:
            return on_ending_signal;
    }
}

// A signal the parent told us to ignore (nohup, a background job) stays ignored, except the
// crash signals, which cannot meaningfully be ignored.
bool inherited_as_ignored(const struct sigaction& previous, int signal) {
    const bool crash = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE ||
                       signal == SIGILL || signal == SIGABRT;
    return previous.sa_handler == SIG_IGN && !crash;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TerminalSession::TerminalSession(int input_fd, int output_fd, bool raw_input)
    : input_fd_(input_fd), output_fd_(output_fd) {
    g_state.output_fd = output_fd;
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_state.wake_read = wake[0];
        g_state.wake_write = wake[1];
    }
    if (raw_input && ::tcgetattr(input_fd, &g_state.saved) == 0) {
        termios raw = g_state.saved;
        // Every key arrives at once and unechoed; Ctrl+C, Ctrl+Z, Ctrl+S, CR are plain bytes.
        raw.c_iflag &=
            ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | IXOFF);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
        // Output goes out as it is: an LF is one byte, not CR LF.
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        g_state.raw = raw;
        g_state.termios_fd = input_fd;
        g_state.have_termios = true;
        raw_ = true;
    }
    for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
        const int signal = kHandledSignals[i];
        ::sigaction(signal, nullptr, &g_previous[i]);
        if (inherited_as_ignored(g_previous[i], signal)) continue;
        install(signal, handler_for(signal));
        g_installed[i] = true;
    }
    // TCSADRAIN, not TCSAFLUSH: keys typed ahead before the start are kept.
    if (raw_) ::tcsetattr(input_fd, TCSADRAIN, &g_state.raw);
}

TerminalSession::~TerminalSession() {
    try {
        restore();
    } catch (const WriteError& error) {
        defer_write_error(error.what());
    }
}

void TerminalSession::restore() {
    if (!active_) return;
    active_ = false;
    char bytes[kResetColours.size() + kFreshLineBelowSize];
    pending_.append(bytes, restoring_bytes(kResetColours, bytes));
    const bool written = write_all(output_fd_, pending_);
    const int write_error = errno;
    pending_.clear();
    g_state.last_row = -1;
    if (raw_) ::tcsetattr(input_fd_, TCSADRAIN, &g_state.saved);
    g_state.have_termios = false;
    for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
        if (g_installed[i]) ::sigaction(kHandledSignals[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
    ::close(g_state.wake_read);
    ::close(g_state.wake_write);
    g_state.wake_read = g_state.wake_write = -1;
    if (!written) end_for_write_error(write_error);
}

void TerminalSession::interrupt() {
    restore();
    static_cast<void>(std::signal(SIGINT, SIG_DFL));
    static_cast<void>(std::raise(SIGINT));
    _exit(128 + SIGINT);  // only if SIGINT could not end the process
}

TerminalSize TerminalSession::size() const {
    winsize ws{};
    if (::ioctl(output_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        return {ws.ws_col, ws.ws_row};
    }
    return {};
}

void TerminalSession::write(std::string_view bytes) {
    pending_ += bytes;
    if (pending_.size() >= kCollectLimit) send_pending();
}

void TerminalSession::send_pending() {
    if (pending_.empty()) return;
    if (write_all(output_fd_, pending_)) {
        pending_.clear();
        g_state.last_row = last_row_;
        return;
    }
    // Mostly the terminal has gone away. Should it still be there, it gets its settings back.
    const int error = errno;
    if (raw_) ::tcsetattr(input_fd_, TCSANOW, &g_state.saved);
    end_for_write_error(error);
}

void TerminalSession::set_last_row(int row) {
    last_row_ = row;
    // While bytes wait to go out, the terminal shows the screen before them, the one after them,
    // or (cut short by a signal) something of both: below the last row of both is below all.
    const int shown = g_state.last_row;
    g_state.last_row = pending_.empty() ? row : std::max(shown, row);
}

TerminalSession::Event TerminalSession::wait(std::optional<std::chrono::milliseconds> timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = timeout ? std::optional(Clock::now() + *timeout) : std::nullopt;
    for (;;) {
        if (g_state.resumed) {
            g_state.resumed = 0;
            if (raw_) ::tcsetattr(input_fd_, TCSADRAIN, &g_state.raw);
            return Event::Resumed;
        }
        if (g_state.resized) {
            g_state.resized = 0;
            return Event::Resized;
        }
        int wait_ms = -1;
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            wait_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        std::array<pollfd, 2> fds{pollfd{input_fd_, POLLIN, 0},
                                  pollfd{g_state.wake_read, POLLIN, 0}};
        // What is collected goes out before a wait, not while keys are there to be read.
        int ready = pending_.empty() ? 0 : ::poll(fds.data(), fds.size(), 0);
        if (ready == 0) {
            send_pending();
            ready = ::poll(fds.data(), fds.size(), wait_ms);
        }
        if (ready < 0) {
            if (errno == EINTR) continue;
            return Event::Readable;  // let the read report the failure
        }
        if (ready == 0) return Event::TimedOut;
        if (fds[1].revents != 0) {
            char drain[64];
            while (::read(g_state.wake_read, drain, sizeof drain) > 0) {
            }
        }
        if (fds[0].revents != 0) return Event::Readable;
    }
}

}  // namespace effrad
