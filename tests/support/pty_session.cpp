/*
 * Runs a program on a pseudo-terminal under a small job-control process and lets a test act as the
 * user at the keyboard. The session forks that process, which forks the program into its own
 * foreground group and reports its start, stops, continues and end through a pipe. All terminal
 * output and reports come in through pump, which feeds the virtual terminal and updates the
 * counters and the exit status. The waiting functions call pump until their condition holds, so
 * the state seen by a test moves only during calls that pump.
 */
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <sstream>
#include <vector>

#include "console/posix/fd_io.h"

namespace effrad::test_support {

using std::chrono::milliseconds;

// ---------------------------------------------------------------------------------------------
// Terminal settings

::testing::AssertionResult same_settings(const termios& expected, const termios& actual) {
    std::ostringstream differences;
    // Collects each difference instead of stopping at the first, so one failure message shows them
    // all. The stream goes back to decimal for the control characters that follow.
    auto compare = [&](const char* name, unsigned long want, unsigned long got) {
        if (want != got) {
            differences << " " << name << " 0x" << std::hex << got << " instead of 0x" << want
                        << std::dec << ";";
        }
    };
    compare("c_iflag", expected.c_iflag, actual.c_iflag);
    compare("c_oflag", expected.c_oflag, actual.c_oflag);
    compare("c_cflag", expected.c_cflag, actual.c_cflag);
    compare("c_lflag", expected.c_lflag, actual.c_lflag);
    for (std::size_t i = 0; i < NCCS; ++i) {
        if (expected.c_cc[i] != actual.c_cc[i]) {
            // The control characters are converted to int because they are of a character type and
            // would be printed as raw bytes.
            differences << " c_cc[" << i << "] " << int{actual.c_cc[i]} << " instead of "
                        << int{expected.c_cc[i]} << ";";
        }
    }
    compare("input speed", cfgetispeed(&expected), cfgetispeed(&actual));
    compare("output speed", cfgetospeed(&expected), cfgetospeed(&actual));
    if (differences.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "terminal settings differ:" << differences.str();
}

bool is_raw(const termios& settings) {
    // Only the bits that must be off are tested: line editing, echo, signal keys, carriage return
    // and newline translation, and flow control. VMIN 1 with VTIME 0 makes a read wait for at
    // least one byte, without a timer.
    const auto local = static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    const auto input = static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    return (settings.c_lflag & local) == 0 && (settings.c_iflag & input) == 0 &&
           (settings.c_oflag & OPOST) == 0 && settings.c_cc[VMIN] == 1 && settings.c_cc[VTIME] == 0;
}

// ---------------------------------------------------------------------------------------------
// The job-control parent: the forked child that leads the pseudo-terminal's session

namespace {

// What the job-control parent tells the test, one write each (shorter than PIPE_BUF, so every
// report arrives whole).
struct Report {
    enum Kind : int { Started = 1, Changed = 2, Failed = 3 };
    int kind = 0;
    int value = 0;       // Started: the program's pid; Changed: its wait status; Failed: errno
    termios settings{};  // Started: the terminal settings the program finds
};
static_assert(sizeof(Report) <= PIPE_BUF);

// Set only in the job-control process. Zero means no program yet, and the handler must then send
// nothing, since kill with pid 0 would signal its own whole process group.
volatile std::sig_atomic_t g_program_for_hangup = 0;

// A shell passes a hang-up on to its jobs.
void pass_hangup_on(int) {
    // kill may change errno, and the handler can interrupt code that is about to test it, such as
    // the waitpid loop.
    const int saved_errno = errno;
    if (g_program_for_hangup > 0) ::kill(static_cast<pid_t>(g_program_for_hangup), SIGHUP);
    errno = saved_errno;
}

void send_report(int fd, const Report& report) {
    while (::write(fd, &report, sizeof report) < 0 && errno == EINTR) {
    }
}

// Runs in the forked child, whose standard descriptors are the terminal: starts the program as a
// job in the foreground and reports on it until it ends. Only async-signal-safe calls.
[[noreturn]] void run_job_control(int report_fd, char* const argv[], char* const envp[],
                                  bool hangup_ignored) {
    static_cast<void>(::signal(SIGTTOU, SIG_IGN));  // tcsetpgrp from a background group
    Report started{Report::Started, 0, {}};
    // Read before the fork, so the program cannot have changed the settings yet.
    static_cast<void>(::tcgetattr(STDIN_FILENO, &started.settings));
    const pid_t program = ::fork();
    if (program < 0) {
        send_report(report_fd, Report{Report::Failed, errno, {}});
        ::_exit(127);
    }
    if (program == 0) {
        ::setpgid(0, 0);
        ::tcsetpgrp(STDIN_FILENO, ::getpid());
        // Ignored signals and the signal mask survive execve, so both are reset here. SIGTTOU has
        // to wait until tcsetpgrp is done; SIGHUP stays ignored on request, as under nohup.
        static_cast<void>(::signal(SIGTTOU, SIG_DFL));
        static_cast<void>(::signal(SIGHUP, hangup_ignored ? SIG_IGN : SIG_DFL));
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const rlimit no_core{0, 0};  // tests end the program by SIGQUIT and crash signals
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::execve(argv[0], argv, envp);
        ::_exit(127);
    }
    ::setpgid(program, program);  // as the program does: whichever call comes first counts
    // Stored before the handler is installed, so a hang-up that reaches the handler finds a pid to
    // pass it to.
    g_program_for_hangup = program;
    struct sigaction action {};
    action.sa_handler = pass_hangup_on;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGHUP, &action, nullptr);
    // The start report means that the fork worked, not the execve: a program that cannot be
    // executed shows up afterwards as an exit with status 127.
    started.value = program;
    send_report(report_fd, started);
    for (;;) {
        int status = 0;
        // The two flags make waitpid return for stops and continues as well as for the end. A
        // hang-up interrupts it with EINTR, and the loop goes on waiting.
        if (::waitpid(program, &status, WUNTRACED | WCONTINUED) < 0) {
            if (errno == EINTR) continue;
            ::_exit(1);
        }
        send_report(report_fd, Report{Report::Changed, status, {}});
        if (WIFEXITED(status) || WIFSIGNALED(status)) ::_exit(0);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The session

PtySession::PtySession(const PtyOptions& options) : terminal_(options.columns, options.rows) {
    start(options);
}

void PtySession::start(const PtyOptions& options) {
    // Everything the child needs is prepared before the fork.
    std::vector<std::string> environment;
    // The inherited TERM is dropped before the new one is added, because with two entries it would
    // be uncertain which one the program finds.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "TERM=", 5) != 0) environment.emplace_back(*entry);
    }
    environment.push_back("TERM=" + options.term);
    const std::vector<char*> envp = null_terminated(environment);
    std::vector<std::string> command = options.command;
    if (command.empty()) {
#ifdef EFFRAD_BINARY
        command.emplace_back(EFFRAD_BINARY);
#else
        ADD_FAILURE() << "no program to start: EFFRAD_BINARY is not defined for this test";
        return;
#endif
    }
    const std::vector<char*> argv = null_terminated(command);

    int report_pipe[2];
    // Close-on-exec keeps the write end out of the program. Otherwise a process it leaves behind
    // could hold the pipe open, and the end of the reports would never be seen.
    if (::pipe2(report_pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2: " << std::strerror(errno);
        return;
    }
    winsize size{};
    size.ws_col = static_cast<unsigned short>(options.columns);
    size.ws_row = static_cast<unsigned short>(options.rows);
    job_control_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (job_control_ == 0) {
        ::close(report_pipe[0]);
        run_job_control(report_pipe[1], argv.data(), envp.data(), options.hangup_ignored);
    }
    ::close(report_pipe[1]);
    // With the write end closed in the test, the job-control process holds the last one, so its
    // exit ends the pipe.
    reports_ = report_pipe[0];
    if (job_control_ < 0) {
        ADD_FAILURE() << "forkpty: " << std::strerror(errno);
        // With no master and the terminal marked as ended, later calls fail at once instead of
        // waiting for output.
        master_ = -1;
        master_ended_ = true;
        return;
    }
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    // program_ is set only when the start report is read. If the inner fork fails, it stays unset
    // and the wait ends once both channels have closed.
    const auto result = wait_for_state([this] { return program_ > 0; }, "the program to start");
    if (!result) ADD_FAILURE() << result.message();
}

PtySession::~PtySession() {
    // A program already known to have ended is not signalled, since its pid may belong to another
    // process by then. After the kill, pumping goes on until the end is reported, the pipe closes
    // or the time is up.
    if (program_ > 0 && !ended_) {
        ::kill(program_, SIGKILL);
        const Deadline deadline(kChildTimeout);
        while (!ended_ && reports_ >= 0 && !deadline.passed())
            pump(milliseconds(100));
    }
    if (master_ >= 0) ::close(master_);
    if (reports_ >= 0) ::close(reports_);
    reap_job_control_parent();
}

// It ends right after the program.
void PtySession::reap_job_control_parent() {
    // Covers a failed fork and a second call: wait_for_exit may have reaped the process before the
    // destructor gets here.
    if (job_control_ <= 0) return;
    reap(job_control_, kChildTimeout);
    job_control_ = -1;
}

termios PtySession::settings() const {
    termios settings{};
    if (master_ < 0 || ::tcgetattr(master_, &settings) != 0) {
        ADD_FAILURE() << "the terminal settings cannot be read: " << std::strerror(errno);
    }
    return settings;
}

void PtySession::send(std::string_view keys) {
    if (master_ < 0) {
        ADD_FAILURE() << "keys sent after the terminal hung up";
        return;
    }
    // A paste longer than the terminal's input queue goes in pieces, and the program's output is
    // read meanwhile: the program takes no more keys while its own writes wait to be read.
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    constexpr milliseconds kNoKeysTaken{10'000};
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + kNoKeysTaken;
    while (!keys.empty()) {
        const ssize_t n = ::write(master_, keys.data(), keys.size());
        if (n > 0) {
            keys.remove_prefix(static_cast<std::size_t>(n));
            // The limit starts again whenever some keys are taken, so it bounds a standstill and
            // not the length of the whole paste.
            deadline = Clock::now() + kNoKeysTaken;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            ADD_FAILURE() << "writing keys: " << std::strerror(errno);
            return;
        } else if (Clock::now() >= deadline) {
            ADD_FAILURE() << "the program took no keys for " << kNoKeysTaken.count() << " ms";
            return;
        } else {
            pump(milliseconds(10));
        }
    }
}

void PtySession::send_signal(int signal) const {
    // The check comes before kill because pid 0 would address the test's own process group. The
    // signal goes to the program alone, not to its group.
    if (program_ <= 0 || ::kill(program_, signal) != 0) {
        ADD_FAILURE() << "signal " << signal << " cannot be sent: " << std::strerror(errno);
    }
}

void PtySession::resize(int columns, int rows) {
    // What the program drew at the old size belongs to the old size.
    while (pump(milliseconds(0))) {
    }
    // The virtual terminal changes first: the ioctl makes the kernel send SIGWINCH, and what the
    // program redraws in answer must meet the new size.
    terminal_.resize(columns, rows);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (master_ < 0 || ::ioctl(master_, TIOCSWINSZ, &size) != 0) {
        ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
    }
}

void PtySession::hang_up() {
    // Closing the master hangs up the terminal. The kernel sends SIGHUP to the session leader, the
    // job-control process, whose handler passes it to the program. Output not yet read is lost.
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    master_ended_ = true;
}

bool PtySession::pump(milliseconds timeout) {
    std::array<pollfd, 2> fds{};
    nfds_t count = 0;
    // Only channels still open are polled, so an ended one cannot wake poll again and again. With
    // none left, the call returns at once without waiting.
    if (!master_ended_) fds[count++] = pollfd{master_, POLLIN, 0};
    if (reports_ >= 0) fds[count++] = pollfd{reports_, POLLIN, 0};
    if (count == 0) return false;
    if (::poll(fds.data(), count, static_cast<int>(timeout.count())) <= 0) return false;
    bool any = false;
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0) continue;
        char buffer[65536];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        const bool ended = n <= 0;  // the master reports EIO once no one holds the terminal
        if (fds[i].fd == master_) {
            if (ended) {
                master_ended_ = true;
            } else {
                terminal_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
                output_.append(buffer, static_cast<std::size_t>(n));
            }
        } else if (ended) {
            ::close(reports_);
            reports_ = -1;
        } else {
            report_bytes_.append(buffer, static_cast<std::size_t>(n));
            take_reports();
        }
        // An end of file alone does not count as progress, so the result is true only when bytes
        // were read. This lets resize drain the output by calling pump until it returns false.
        any = any || !ended;
    }
    return any;
}

void PtySession::take_reports() {
    // One read may bring several reports, and each is handled in turn; an incomplete one would
    // stay in report_bytes_ for the next read.
    while (report_bytes_.size() >= sizeof(Report)) {
        Report report;
        // Copied out because the bytes in the string need not be aligned for a Report.
        std::memcpy(&report, report_bytes_.data(), sizeof report);
        report_bytes_.erase(0, sizeof report);
        switch (report.kind) {
            case Report::Started:
                program_ = report.value;
                settings_at_start_ = report.settings;
                break;
            case Report::Changed: {
                const ProcessStatus status(report.value);
                if (status.stopped()) {
                    ++stops_;
                } else if (status.continued()) {
                    ++continues_;
                } else {
                    // Neither stopped nor continued means exited or killed by a signal, and this
                    // is the last report to come.
                    ended_ = status;
                }
                break;
            }
            default:
                ADD_FAILURE() << "the program could not be started: "
                              << std::strerror(report.value);
        }
    }
}

bool PtySession::nothing_more_can_come() const {
    // Both channels must be finished: the report of the end may still be in the pipe when the
    // terminal has closed, and the last output may still be unread after that report.
    return master_ended_ && reports_ < 0;
}

::testing::AssertionResult PtySession::wait_for_state(const std::function<bool()>& done,
                                                      std::string_view what) {
    const Deadline deadline(kChildTimeout);
    for (;;) {
        // The condition is tested before the end and the deadline, so a state reached by the
        // program's last output still counts as success.
        if (done()) return ::testing::AssertionSuccess();
        if (nothing_more_can_come()) {
            return ::testing::AssertionFailure()
                   << "the program ended while waiting for " << what << "\n"
                   << dump();
        }
        if (deadline.passed()) {
            return ::testing::AssertionFailure()
                   << "no " << what << " within " << kChildTimeout.count() << " ms\n"
                   << dump();
        }
        // Waits in slices of at most 100 ms, shorter when less time is left; arriving data ends a
        // slice early.
        pump(std::min(deadline.left(), milliseconds(100)));
    }
}

::testing::AssertionResult PtySession::wait_until(const Condition& condition,
                                                  std::string_view what) {
    return wait_for_state([&] { return condition(terminal_); }, what);
}

::testing::AssertionResult PtySession::wait_for_row(int row, std::string_view text) {
    std::ostringstream what;
    // Rows count from 0 in the code and from 1 in messages, as in dump. The text must equal the
    // whole row_text, not just a part of it.
    what << "row " << row + 1 << " showing \"" << text << "\"";
    return wait_until(
        [&](const VirtualTerminal& vt) { return row < vt.rows() && vt.row_text(row) == text; },
        what.str());
}

::testing::AssertionResult PtySession::wait_for_cursor(int x, int y) {
    std::ostringstream what;
    what << "the cursor at column " << x + 1 << ", row " << y + 1;
    return wait_until(
        [&](const VirtualTerminal& vt) { return vt.cursor_x() == x && vt.cursor_y() == y; },
        what.str());
}

::testing::AssertionResult PtySession::wait_until_stopped() {
    // Each successful wait uses up one stop, and a stop that came before the call counts too. With
    // stops_ at 1 and none waited for, this returns at once; the next call needs a second stop. A
    // failed wait uses up nothing.
    auto result = wait_for_state([this] { return stops_ > stops_waited_for_; }, "a stop");
    if (result) ++stops_waited_for_;
    return result;
}

::testing::AssertionResult PtySession::wait_until_continued() {
    auto result =
        wait_for_state([this] { return continues_ > continues_waited_for_; }, "a continue");
    if (result) ++continues_waited_for_;
    return result;
}

::testing::AssertionResult PtySession::wait_for_exit() {
    // Waiting for the terminal's end as well as the exit report makes sure that the final output
    // is in the screen and in output_ before a test looks at them.
    auto result = wait_for_state([this] { return ended_ && master_ended_; }, "the end");
    if (result) reap_job_control_parent();
    return result;
}

std::string PtySession::dump() const {
    std::ostringstream out;
    out << "screen " << terminal_.columns() << "x" << terminal_.rows() << ", cursor at column "
        << terminal_.cursor_x() + 1 << ", row " << terminal_.cursor_y() + 1 << ":\n";
    for (int y = 0; y < terminal_.rows(); ++y) {
        // One-digit row numbers get a blank in front, so that the bars line up for up to 99 rows.
        out << (y + 1 < 10 ? " " : "") << y + 1 << "|" << terminal_.row_text(y) << "\n";
    }
    if (ended_) out << "the program " << ended_->describe() << "\n";
    return out.str();
}

}  // namespace effrad::test_support
