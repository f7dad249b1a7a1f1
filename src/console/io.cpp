/*
 * Loops over write(2), dropping the accepted prefix each time, until no bytes remain.
 */
#include "console/io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace effrad {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Sleeps until a full non-blocking descriptor has room, instead of spinning; an
            // interrupted poll merely leads to another write.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, -1);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace effrad
