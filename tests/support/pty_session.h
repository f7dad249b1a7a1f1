// The real program on a pseudo-terminal, for end-to-end tests: it is started on a terminal of a
// given size, its output is read into a VirtualTerminal, keys are written to it, and its exit
// status and the terminal settings it leaves behind are collected.
//
// The program runs as a shell would run it: a small job-control parent (the pseudo-terminal's
// session leader) starts it in a process group of its own and makes that the terminal's
// foreground group. Two things depend on this. A stop signal stops a process only when its group
// is not orphaned; started directly as the session leader, the program would ignore SIGTSTP's
// default action and could never be seen stopped. And hang-up reaches it as from a shell: the
// kernel tells the session leader, which passes SIGHUP on to the program. The job-control parent
// reports the program's process id, the terminal settings it started with and every change of
// its state (stopped, continued, ended) through a pipe.
//
// Output is read only inside the wait functions, so between them a test may change the
// VirtualTerminal (clear it, say) without racing the program's output.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"
#include "support/virtual_terminal.h"

namespace effrad::test_support {

// Equal in every field a program can change: the four mode words, the control characters and
// the speeds.
::testing::AssertionResult same_settings(const termios& expected, const termios& actual);
// Raw as the program sets it: no canonical input, no echo, no signals from keys, no CR→NL, and
// output unprocessed (no LF→CR LF).
bool is_raw(const termios& settings);

struct PtyOptions {
    int columns = 80;
    int rows = 25;
    // The program and its arguments; empty: the native program under test (EFFRAD_BINARY). The
    // Windows program runs as {wine launcher, effrad.exe}.
    std::vector<std::string> command;
    // Starts the program with SIGHUP ignored, as nohup does.
    bool hangup_ignored = false;
    // The terminal type the program is told (TERM).
    std::string term = "xterm";
};

// Every wait lasts at most kChildTimeout before the test fails instead of hanging.
class PtySession {
public:
    // Starts the program (EFFRAD_BINARY unless told otherwise) on a new pseudo-terminal of the
    // given size. Fails the current test (the session is then not running) if it cannot.
    explicit PtySession(const PtyOptions& options = {});
    // Kills the program if it still runs, and reaps every process it started.
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    VirtualTerminal& terminal() { return terminal_; }
    const VirtualTerminal& terminal() const { return terminal_; }
    bool started() const { return program_ > 0; }
    pid_t pid() const { return program_; }

    // Every byte the program has sent to the terminal so far (read by the wait functions).
    const std::string& output() const { return output_; }

    // The terminal settings the program found when it started.
    const termios& settings_at_start() const { return settings_at_start_; }
    // The terminal settings now (read through the master side).
    termios settings() const;

    // Writes bytes to the terminal as keys: in one write when the terminal takes them at once (as
    // a short paste arrives), a long paste in pieces while the program's output is read.
    void send(std::string_view keys);
    // Sends a signal to the program.
    void send_signal(int signal) const;
    // Gives the terminal a new size (the kernel signals SIGWINCH to the program) and resizes the
    // VirtualTerminal to match.
    void resize(int columns, int rows);
    // Closes the master side: the terminal hangs up.
    void hang_up();

    using Condition = std::function<bool(const VirtualTerminal&)>;
    // Reads the program's output until `condition` holds; fails after kChildTimeout, or when the
    // program has ended without it, with `what` and the screen in the message.
    ::testing::AssertionResult wait_until(const Condition& condition, std::string_view what);
    // Shorthands: `text` is the whole of row `row` (trailing blanks not counted); the cursor is
    // on a cell.
    ::testing::AssertionResult wait_for_row(int row, std::string_view text);
    ::testing::AssertionResult wait_for_cursor(int x, int y);
    // Waits until the program has stopped, or continued, once more than the calls before waited
    // for (each stop and each continue counts once, however quickly the next follows).
    ::testing::AssertionResult wait_until_stopped();
    ::testing::AssertionResult wait_until_continued();
    // Waits until the program has ended and all its output is read.
    ::testing::AssertionResult wait_for_exit();
    // How the program ended; only after wait_for_exit() succeeded.
    std::optional<ProcessStatus> exit_status() const { return ended_; }

    // The screen as text, a row per line, with the cursor: for failure messages.
    std::string dump() const;

private:
    void start(const PtyOptions& options);
    // Reads what is there within `timeout`: output into the terminal, reports of the job-control
    // parent into the state. True when anything was read.
    bool pump(std::chrono::milliseconds timeout);
    void take_reports();
    ::testing::AssertionResult wait_for_state(const std::function<bool()>& done,
                                              std::string_view what);
    bool nothing_more_can_come() const;
    void reap_job_control_parent();

    VirtualTerminal terminal_;
    int master_ = -1;
    bool master_ended_ = false;
    std::string output_;
    int reports_ = -1;
    std::string report_bytes_;
    pid_t job_control_ = -1;
    pid_t program_ = -1;
    termios settings_at_start_{};
    int stops_ = 0;
    int stops_waited_for_ = 0;
    int continues_ = 0;
    int continues_waited_for_ = 0;
    std::optional<ProcessStatus> ended_;
};

}  // namespace effrad::test_support
