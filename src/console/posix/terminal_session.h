// The thin layer around the terminal: raw mode, signals and the visible size. Everything it
// changes it gives back on every way out: the normal end, Ctrl+C, the signals that end a process
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT) and the crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT), after which the signal ends the process by its default action. SIGTSTP gives the
// terminal back and stops; on SIGCONT raw mode returns and the caller repaints.
//
// Bytes it sends itself (the rest comes from the renderer): kResetColours when the terminal is
// given back, kCancelAndResetColours from a signal handler; then, on either way, and at a stop,
// fresh_line_below() the last row in use, so that the shell's next line (its prompt, "Terminated",
// "Stopped") comes below what the program showed instead of after the text on the cursor's row.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace effrad {

struct TerminalSize {
    int columns = 80;
    int rows = 24;
};

class TerminalSession {
public:
    // Takes over the terminal on `output_fd`; with `raw_input`, `input_fd` (a terminal too) is
    // put into raw mode. One session at a time per process: signal handlers are process-wide.
    TerminalSession(int input_fd, int output_fd, bool raw_input);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // The terminal's visible size; 80 × 24 when it does not say.
    TerminalSize size() const;

    enum class Event { Readable, TimedOut, Resized, Resumed };
    // Waits until input_fd has something to read (or has ended), the timeout passes, the
    // terminal was resized, or the program was resumed after a stop (raw mode is back then).
    // Collected output is written first unless there is input to read already.
    Event wait(std::optional<std::chrono::milliseconds> timeout);

    // Sends bytes to the terminal. They are collected and written together when the program
    // waits (wait() finds no input to read), when much has collected, and when the terminal is
    // given back, so that a key, or a paste, and all it draws cost one write(2). When the terminal
    // takes them no more (it has gone away), the program ends with the write-error status.
    void write(std::string_view bytes);

    // The lowest row of the terminal that shows anything once the bytes written so far have gone
    // out (from 0), -1 for none: where the program ends, by a signal too, the cursor goes to the
    // start of the row below it.
    void set_last_row(int row);

    // Gives everything back: terminal settings, colours, signal handlers. Idempotent. When the
    // colours can no longer be sent, the program ends with the write-error status.
    void restore();

    // Ctrl+C: gives the terminal back and ends the process by SIGINT's default action.
    [[noreturn]] void interrupt();

private:
    static constexpr std::size_t kCollectLimit = std::size_t{64} * 1024;

    // Writes out what write() collected.
    void send_pending();

    int input_fd_;
    int output_fd_;
    std::string pending_;
    int last_row_ = -1;  // as set_last_row() was told, for when the pending bytes have gone out
    bool raw_ = false;
    bool active_ = true;
};

}  // namespace effrad
