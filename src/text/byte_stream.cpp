#include "text/byte_stream.h"

namespace effrad {

namespace {

std::string& deferred() noexcept {
    static std::string reason;
    return reason;
}

}  // namespace

void defer_write_error(const std::string& reason) noexcept {
    if (!deferred().empty()) return;
    try {
        deferred() = reason.empty() ? std::string("write error") : reason;
    } catch (...) {  // no memory for the reason: still a failure
        deferred().clear();
    }
}

const std::string& deferred_write_error() noexcept {
    return deferred();
}

}  // namespace effrad
