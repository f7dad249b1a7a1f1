/*
 * Runs a program for a test with its standard descriptors on pipes, a pseudo-terminal, /dev/full
 * or closed, and collects what it writes and how it ends. run_child opens the descriptors, spawns
 * the program and then serves the open ends from one poll loop, so that neither side waits for
 * ever on a full pipe. One deadline covers both the loop and the final reap, which kills a program
 * still running when the time is out. The wait status becomes a ProcessStatus, which exited_with
 * and killed_by turn into assertion results. The SIGPIPE disposition belongs to the whole process;
 * a run changes it and puts it back.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sstream>
#include <string_view>

namespace effrad::test_support {

using std::chrono::milliseconds;

// ---------------------------------------------------------------------------------------------
// Deadlines and process status

milliseconds Deadline::left() const {
    // Rounded up, so that 0.4 ms left gives a 1 ms wait and not a busy loop of zero waits. The
    // clamp below matters because poll takes a negative timeout as no limit.
    const auto left = std::chrono::ceil<milliseconds>(end_ - std::chrono::steady_clock::now());
    return std::max(left, milliseconds(0));
}

bool ProcessStatus::exited() const {
    return WIFEXITED(status_);
}
int ProcessStatus::exit_code() const {
    // Meaningful only after exited(): a status of 9, the end by SIGKILL, would give 0 here and
    // look like success.
    return WEXITSTATUS(status_);
}
bool ProcessStatus::killed() const {
    return WIFSIGNALED(status_);
}
bool ProcessStatus::stopped() const {
    return WIFSTOPPED(status_);
}
bool ProcessStatus::continued() const {
    return WIFCONTINUED(status_);
}

// 0 stands for no signal, as after an exit or a continuation.
int ProcessStatus::signal() const {
    if (killed()) return WTERMSIG(status_);
    if (stopped()) return WSTOPSIG(status_);
    return 0;
}

std::string ProcessStatus::describe() const {
    std::ostringstream out;
    if (exited()) {
        out << "exited with status " << exit_code();
    } else if (killed()) {
        out << "ended by signal " << signal() << " (" << strsignal(signal()) << ")";
    } else if (stopped()) {
        out << "stopped by signal " << signal() << " (" << strsignal(signal()) << ")";
    } else if (continued()) {
        out << "continued";
    } else {
        out << "wait status " << status_;
    }
    return out.str();
}

::testing::AssertionResult exited_with(const ProcessStatus& status, int code) {
    if (status.exited() && status.exit_code() == code) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected an exit with status " << code << ", the program " << status.describe();
}

::testing::AssertionResult killed_by(const ProcessStatus& status, int signal) {
    // signal() also reports the signal of a stop, so killed() has to be asked first.
    if (status.killed() && status.signal() == signal) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected the end by signal " << signal << " (" << strsignal(signal)
           << "), the program " << status.describe();
}

// Polls for the end of the child. Without WUNTRACED a stopped child counts as still running. An
// empty result means either that the child could not be waited for or that it had to be killed; in
// the second case it has been collected too.
std::optional<ProcessStatus> reap(pid_t pid, milliseconds timeout) {
    const Deadline deadline(timeout);
    int status = 0;
    for (;;) {
        const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid) return ProcessStatus(status);
        if (reaped < 0 && errno != EINTR) return std::nullopt;  // not a child (any more)
        // Tested after waitpid, so that a zero timeout still collects a child that has already
        // ended.
        if (deadline.passed()) break;
        // A child that is waited for ends soon; the short pauses only pace the polling of its end.
        ::poll(nullptr, 0, static_cast<int>(std::min(deadline.left(), milliseconds(5)).count()));
    }
    ::kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so this wait may block; it removes the zombie, and the status is
    // dropped.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// A run

namespace {

// The -1 makes a second close harmless and takes the descriptor out of the poll set.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Reads what is there into `into`; at the end or on a failure the descriptor is closed.
void read_into(int& fd, std::string& into) {
    // One read for each report of poll: a second could block, since the output pipes stay in
    // blocking mode. What exceeds the buffer comes in the next round.
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        close_fd(fd);  // a pseudo-terminal's master reports EIO once no one holds the terminal
    }
}

// Writes what the descriptor takes of `bytes`; false when it fails for good.
bool write_some(int fd, std::string_view& bytes) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
    return n >= 0 || errno == EAGAIN || errno == EINTR;
}

}  // namespace

// The command must not be empty, and its first word must be a path, because posix_spawn does not
// search PATH.
ChildRun run_child(const std::vector<std::string>& command, const ChildOptions& options) {
    ChildRun run;
    // The test's ends and the child's ends of its standard descriptors.
    int to_input = -1, child_input = -1;
    int from_output = -1, child_output = -1;
    int from_errors = -1, child_errors = -1;
    int terminal = -1, child_terminal = -1;  // the pseudo-terminal's master and slave
    const auto close_all = [&] {
        for (int* fd : {&to_input, &child_input, &from_output, &child_output, &from_errors,
                        &child_errors, &terminal, &child_terminal})
            close_fd(*fd);
    };

    const auto open_pipe = [](int& read_end, int& write_end) {
        int fds[2];
        // Close-on-exec keeps the test's ends out of the program. If it inherited the write end of
        // its own input, it would never read the end of that input. The dup2 actions below clear
        // the flag on the standard descriptors.
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read_end = fds[0];
        write_end = fds[1];
        return true;
    };
    bool opened = open_pipe(from_errors, child_errors);
    if (opened && options.input == Stdio::Pipe) opened = open_pipe(child_input, to_input);
    if (opened && options.output == Stdio::Pipe) opened = open_pipe(from_output, child_output);
    if (!opened) {
        ADD_FAILURE() << "pipe2: " << std::strerror(errno);
        close_all();
        return run;
    }
    if (options.input == Stdio::Terminal || options.output == Stdio::Terminal) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(options.columns);
        size.ws_row = static_cast<unsigned short>(options.rows);
        if (::openpty(&terminal, &child_terminal, nullptr, nullptr, &size) != 0) {
            ADD_FAILURE() << "openpty: " << std::strerror(errno);
            close_all();
            return run;
        }
        ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
        ::fcntl(child_terminal, F_SETFD, FD_CLOEXEC);
        // Each descriptor gets its own duplicate, so that input and output can be closed
        // independently.
        if (options.input == Stdio::Terminal) child_input = ::dup(child_terminal);
        if (options.output == Stdio::Terminal) child_output = ::dup(child_terminal);
        close_fd(child_terminal);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, child_input, STDIN_FILENO);
    if (options.output == Stdio::DevFull) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
    } else if (options.output == Stdio::Closed) {
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_adddup2(&actions, child_output, STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, child_errors, STDERR_FILENO);
    // The test ignores SIGPIPE while it feeds the input (the program may end before reading all
    // of it); the program gets the default back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so the default has to be requested. With
    // sigpipe_ignored the set is empty and the program inherits the SIG_IGN installed below.
    if (!options.sigpipe_ignored) sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);

    std::vector<std::string> arguments = command;
    const std::vector<char*> argv = null_terminated(arguments);
    pid_t pid = -1;
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        // TERM comes from the options alone; when they leave it empty, the program runs without
        // one.
        if (std::string_view(*variable).starts_with("TERM=")) continue;
        variables.emplace_back(*variable);
    }
    if (!options.term.empty()) variables.push_back("TERM=" + options.term);
    const std::vector<char*> environment = null_terminated(variables);
    const int spawned =
        posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The test must let go of the child's ends, or its own copies would keep the pipes open and
    // the reads would never see the end.
    close_fd(child_input);
    close_fd(child_output);
    close_fd(child_errors);
    // posix_spawn returns the error number, so errno is not consulted.
    if (spawned != 0) {
        ADD_FAILURE() << "posix_spawn " << command.front() << ": " << std::strerror(spawned);
        close_all();
        ::sigaction(SIGPIPE, &previous, nullptr);
        return run;
    }

    std::string input = options.piped;  // what is to be written next
    // A view into input, which may therefore be replaced only once piped is empty.
    std::string_view piped = input;
    std::size_t exchanged = 0;
    std::string_view typed = terminal >= 0 ? std::string_view(options.typed) : std::string_view();
    // POLLOUT promises some room, not enough for everything: a blocking write of a long input
    // could hang while the program waits for its output to be read.
    if (to_input >= 0) ::fcntl(to_input, F_SETFL, O_NONBLOCK);
    if (terminal >= 0) ::fcntl(terminal, F_SETFL, O_NONBLOCK);
    if (piped.empty() && options.exchanges.empty()) close_fd(to_input);
    const Deadline deadline(kChildTimeout);
    // Runs until the outputs are closed, not until the program exits, so that output still in the
    // pipes is not lost.
    while ((from_output >= 0 || from_errors >= 0 || terminal >= 0) && !deadline.passed()) {
        const auto terminal_events = static_cast<short>(POLLIN | (typed.empty() ? 0 : POLLOUT));
        // poll skips negative descriptors and reports no events for them, so the four places stay
        // fixed while ends close.
        pollfd fds[4] = {{from_output, POLLIN, 0},
                         {from_errors, POLLIN, 0},
                         {terminal, terminal_events, 0},
                         {piped.empty() ? -1 : to_input, POLLOUT, 0}};
        // After EINTR the events are still zero, so the round reads and writes nothing and the
        // loop polls again.
        if (::poll(fds, 4, static_cast<int>(deadline.left().count())) < 0 && errno != EINTR) {
            ADD_FAILURE() << "poll: " << std::strerror(errno);
            break;
        }
        // A hang-up can come without POLLIN. It must lead to a read all the same, because the read
        // is what closes the descriptor; otherwise poll would return at once for ever.
        const auto readable = [](const pollfd& fd) {
            return (fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        };
        if (readable(fds[0])) {
            read_into(from_output, run.output);
            // Closing early plays a reader that leaves: further writes by the program fail with
            // EPIPE or raise SIGPIPE. The output may be longer than wanted, as a read is not cut.
            if (options.output_wanted && run.output.size() >= *options.output_wanted) {
                close_fd(from_output);
            }
        }
        if (readable(fds[1])) read_into(from_errors, run.errors);
        if (readable(fds[2])) read_into(terminal, run.shown);
        // The read just above may have closed the terminal, hence the new test. A failed write
        // drops the remaining keys but leaves the terminal open for reading.
        if (terminal >= 0 && (fds[2].revents & POLLOUT) != 0 && !write_some(terminal, typed)) {
            typed = {};
        }
        // Any event leads to a write, POLLERR included: once the program has closed its input, the
        // write fails with EPIPE and the pipe is closed.
        if (fds[3].revents != 0 && !write_some(to_input, piped)) close_fd(to_input);
        // A reply is taken up only when the previous bytes are all written and the output ends
        // with the awaited text. If that text arrives in two reads, it matches after the second.
        if (piped.empty() && exchanged < options.exchanges.size() &&
            std::string_view(run.output).ends_with(options.exchanges[exchanged].after)) {
            input = options.exchanges[exchanged++].reply;
            piped = input;
        }
        if (piped.empty() && exchanged == options.exchanges.size()) close_fd(to_input);
    }
    close_all();
    ::sigaction(SIGPIPE, &previous, nullptr);
    // After a timeout nothing is left of the deadline, so reap looks once and then kills.
    run.status = reap(pid, deadline.left());
    if (!run.status) {
        ADD_FAILURE() << "the program did not end within " << kChildTimeout.count()
                      << " ms; its output so far:\n"
                      << run.output << run.shown;
    }
    return run;
}

}  // namespace effrad::test_support
