#include "console/posix/fd_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace effrad {

namespace {

// Blocks until `fd` is ready for `events` (or has failed or ended).
void wait_until_ready(int fd, short events) {
    pollfd p{fd, events, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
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
            return false;
        }
    }
    return true;
}

std::size_t FdSource::read(char* buffer, std::size_t size) {
    while (!ended_) {
        if (waiter_ != nullptr) waiter_->wait_for_input(std::nullopt);
        const ssize_t n = ::read(fd_, buffer, size);
        if (n > 0) return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking descriptor with nothing to read yet: wait for it, not in a loop.
            if (waiter_ == nullptr) wait_until_ready(fd_, POLLIN);
            continue;
        }
        ended_ = true;
    }
    return 0;
}

}  // namespace effrad
