// Reading and writing file descriptors: the byte source and sink of a stream console, and the
// raw writes of a terminal.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "text/byte_stream.h"

namespace effrad {

// Writes all of `bytes`, retrying short writes, EINTR and EAGAIN (waiting until the descriptor
// takes more). Returns false, errno telling why, when the descriptor fails for good (a closed
// terminal or pipe, a full disk).
bool write_all(int fd, std::string_view bytes);

// Output that cannot be written ends the program: throws WriteError with the system's reason for
// `error` (an errno value); main reports it and ends with the write-error status.
[[noreturn]] void end_for_write_error(int error);

// A descriptor owned for the run: closed when it goes.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Something that can wait for input while keeping the output up to date: a terminal, which may
// be resized or stopped and resumed meanwhile, or collected output that must go out first.
class InputWaiter {
public:
    virtual ~InputWaiter() = default;
    // True when the input descriptor is readable or has ended; false when the timeout passed.
    virtual bool wait_for_input(std::optional<std::chrono::milliseconds> timeout) = 0;
};

// A descriptor as a byte source. Waiting costs no CPU time, also on a non-blocking descriptor;
// with a waiter, the waiter does the waiting. A failed read throws ReadError.
class FdSource final : public ByteSource {
public:
    explicit FdSource(int fd, InputWaiter* waiter = nullptr) : fd_(fd), waiter_(waiter) {}
    std::size_t read(char* buffer, std::size_t size) override;

private:
    int fd_;
    InputWaiter* waiter_;
    bool ended_ = false;
};

// Output written at once, for what must be out before the program waits or ends (a transcript
// beside a terminal, the modes without a dialogue, messages). A failed write ends the program
// (end_for_write_error). Each write goes out whole; under an OutputSignalGuard an ending signal
// ends the program only before or after one (ending_signals.h).
class FdSink final : public ByteSink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    void write(std::string_view bytes) override;

private:
    int fd_;
};

// Output to a pipe or a file, collected and written in large pieces: when kCapacity bytes have
// collected, when flush() is called, and when the sink is destroyed. A failed write ends the
// program (end_for_write_error).
class CollectingFdSink final : public ByteSink {
public:
    static constexpr std::size_t kCapacity = std::size_t{64} * 1024;

    explicit CollectingFdSink(int fd);
    ~CollectingFdSink() override;
    CollectingFdSink(const CollectingFdSink&) = delete;
    CollectingFdSink& operator=(const CollectingFdSink&) = delete;

    void write(std::string_view bytes) override;
    // Writes out everything collected.
    void flush();

private:
    int fd_;
    std::string collected_;
};

// The waiter of piped input beside collected output: whenever the input has nothing to read yet,
// the output goes out before the wait, so that whoever answers (a person typing into a pipe, or
// another program) sees the question first. Input that is already there is read at once.
class FlushingInputWaiter final : public InputWaiter {
public:
    FlushingInputWaiter(int input_fd, CollectingFdSink& output)
        : input_fd_(input_fd), output_(output) {}
    bool wait_for_input(std::optional<std::chrono::milliseconds> timeout) override;

private:
    int input_fd_;
    CollectingFdSink& output_;
};

}  // namespace effrad
