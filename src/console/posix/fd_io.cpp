#include "console/posix/fd_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/posix/ending_signals.h"

namespace effrad {

namespace {

// Waits until `fd` is ready for `events` (or has failed or ended), at most `timeout_ms` (-1: no
// limit). False when the time ran out. A wait for input is where an ending signal ends the
// program (end_if_signalled); a wait to write goes on, so that a piece is written whole.
bool wait_until_ready(int fd, short events, int timeout_ms = -1) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&p, 1, timeout_ms);
        if (ready >= 0) return ready > 0;
        if (errno != EINTR) return true;  // let the read or write report the failure
        if ((events & POLLIN) != 0) end_if_signalled();
    }
}

}  // namespace

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            wait_until_ready(fd, POLLOUT);
        } else {
            if (n == 0) errno = EIO;  // a write that takes nothing will never take more
            return false;
        }
    }
    return true;
}

// Each write is a piece: nothing of it is written once an ending signal has come, and the program
// ends after it when one came while it was written.
void FdSink::write(std::string_view bytes) {
    end_if_signalled();
    if (!write_all(fd_, bytes)) end_for_write_error(errno);
    end_if_signalled();
}

void end_for_write_error(int error) {
    throw WriteError(std::strerror(error));
}

std::size_t FdSource::read(char* buffer, std::size_t size) {
    while (!ended_) {
        if (waiter_ != nullptr) {
            waiter_->wait_for_input(std::nullopt);
        } else {
            wait_for_input_or_signal(fd_);
        }
        const ssize_t n = ::read(fd_, buffer, size);
        if (n > 0) return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR) {
            end_if_signalled();
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking descriptor with nothing to read yet: wait for it, not in a loop.
            if (waiter_ == nullptr) wait_until_ready(fd_, POLLIN);
            continue;
        }
        ended_ = true;
        if (n < 0) throw ReadError(std::strerror(errno));
    }
    return 0;
}

CollectingFdSink::CollectingFdSink(int fd) : fd_(fd) {
    collected_.reserve(kCapacity);
}

CollectingFdSink::~CollectingFdSink() {
    try {
        flush();
    } catch (const WriteError& error) {
        defer_write_error(error.what());
    }
}

void CollectingFdSink::write(std::string_view bytes) {
    collected_.append(bytes);
    if (collected_.size() >= kCapacity) flush();
}

void CollectingFdSink::flush() {
    if (collected_.empty()) return;
    if (!write_all(fd_, collected_)) end_for_write_error(errno);
    collected_.clear();
}

bool FlushingInputWaiter::wait_for_input(std::optional<std::chrono::milliseconds> timeout) {
    if (wait_until_ready(input_fd_, POLLIN, 0)) return true;
    output_.flush();
    return wait_until_ready(input_fd_, POLLIN, timeout ? static_cast<int>(timeout->count()) : -1);
}

}  // namespace effrad
