// Reading and writing file descriptors: the byte source and sink of a stream console, and the
// raw writes of a terminal.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "console/byte_stream.h"

namespace effrad {

// Writes all of `bytes`, retrying short writes, EINTR and EAGAIN (waiting until the descriptor
// takes more). Returns false when the descriptor fails for good (a closed terminal or pipe).
bool write_all(int fd, std::string_view bytes);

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

// Something that can wait for input while keeping the screen up to date (a terminal, which may be
// resized or stopped and resumed meanwhile).
class InputWaiter {
public:
    virtual ~InputWaiter() = default;
    // True when the input descriptor is readable or has ended; false when the timeout passed.
    virtual bool wait_for_input(std::optional<std::chrono::milliseconds> timeout) = 0;
};

// A descriptor as a byte source. Waiting costs no CPU time, also on a non-blocking descriptor;
// with a waiter, the waiter does the waiting.
class FdSource final : public ByteSource {
public:
    explicit FdSource(int fd, InputWaiter* waiter = nullptr) : fd_(fd), waiter_(waiter) {}
    std::size_t read(char* buffer, std::size_t size) override;

private:
    int fd_;
    InputWaiter* waiter_;
    bool ended_ = false;
};

class FdSink final : public ByteSink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    void write(std::string_view bytes) override { write_all(fd_, bytes); }

private:
    int fd_;
};

}  // namespace effrad
