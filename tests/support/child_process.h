// A program run as a child process by the end-to-end tests: started with given arguments, its
// standard input fed, its output collected, waited for with a timeout, and its end told as an
// exit status or the signal that ended it. Standard input and output are pipes, or either of them
// a pseudo-terminal, as when the program is started from a shell with one side redirected.
//
// The pieces every child of a test needs are here too, for the pseudo-terminal session
// (pty_session.h) with its job-control parent: the status waitpid(2) reports, a deadline, and a
// wait for a child's end that kills it when it does not come in time.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace effrad::test_support {

// The longest any wait for a child lasts before the test fails instead of hanging.
inline constexpr std::chrono::milliseconds kChildTimeout{10'000};

// A moment a wait must not pass.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds timeout)
        : end_(std::chrono::steady_clock::now() + timeout) {}
    // The time left, whole milliseconds rounded up; zero once the deadline has passed.
    std::chrono::milliseconds left() const;
    bool passed() const { return left().count() == 0; }

private:
    std::chrono::steady_clock::time_point end_;
};

// What waitpid(2) said about a process: ended normally, ended by a signal, stopped or continued.
class ProcessStatus {
public:
    explicit ProcessStatus(int wait_status) : status_(wait_status) {}

    bool exited() const;
    int exit_code() const;  // only when exited()
    bool killed() const;
    int signal() const;  // the ending signal when killed(), the stop signal when stopped()
    bool stopped() const;
    bool continued() const;

    // "exited with status N", "ended by signal S (name)", ...
    std::string describe() const;

private:
    int status_;
};

::testing::AssertionResult exited_with(const ProcessStatus& status, int code);
::testing::AssertionResult killed_by(const ProcessStatus& status, int signal);

// Waits up to `timeout` for the child `pid` to end, and reaps it. A child that has not ended by
// then is killed with SIGKILL and reaped all the same, and the result is empty.
std::optional<ProcessStatus> reap(pid_t pid, std::chrono::milliseconds timeout);

// Pointers to the strings, then a null: an argv or an environment for exec and posix_spawn.
inline std::vector<char*> null_terminated(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Where the child's standard input or output goes.
enum class Stdio {
    Pipe,      // a pipe the test feeds or reads
    Terminal,  // the pseudo-terminal of the run, which the test types on and reads
    DevFull,   // output only: /dev/full, where every write fails with ENOSPC
    Closed,    // output only: no descriptor at all (>&-)
};

// A reply written to standard input once the output ends with `after`, as a person answers a
// question only once it is shown.
struct Exchange {
    std::string after;
    std::string reply;
};

struct ChildOptions {
    Stdio input = Stdio::Pipe;
    Stdio output = Stdio::Pipe;
    // Fed to standard input when it is a pipe, then the exchanges in turn; then it is closed.
    std::string piped;
    std::vector<Exchange> exchanges;
    // The child starts with SIGPIPE ignored instead of at its default action.
    bool sigpipe_ignored = false;
    // The reader of standard output goes away (closes its end) once it has this many bytes.
    std::optional<std::size_t> output_wanted;
    // Written to the terminal as keys, in one go, when there is a terminal.
    std::string typed;
    // The terminal's size.
    int columns = 80;
    int rows = 25;
    // The terminal type the child is told (TERM); empty: TERM unset. The rest of the environment
    // is the test's.
    std::string term = "xterm";
};

struct ChildRun {
    std::string output;  // standard output, when it is a pipe
    std::string errors;  // standard error, always a pipe
    // What the terminal received: the program's output when it goes there, and the terminal's
    // own echo of typed keys.
    std::string shown;
    // Empty when the child could not be started or did not end within kChildTimeout (the test
    // has failed then).
    std::optional<ProcessStatus> status;
};

// Starts `command` (the program's path, then its arguments) with the environment of the test,
// feeds it, collects everything it writes until it ends, and reaps it.
ChildRun run_child(const std::vector<std::string>& command, const ChildOptions& options = {});

}  // namespace effrad::test_support
