/*
 * Keeps bytes from push() until next() feeds them to the decoder, stopping at the first that gives
 * a key. A second key from the same byte waits in second_ and goes out before more bytes are
 * decoded.
 */
#include "console/vt/key_byte_queue.h"

#include <utility>

namespace effrad {

void KeyByteQueue::push(std::string_view bytes) {
    // Cleared only when used up, so next_byte_ stays valid.
    if (next_byte_ == bytes_.size()) {
        bytes_.clear();
        next_byte_ = 0;
    }
    bytes_.append(bytes);
}

std::optional<Key> KeyByteQueue::next() {
    if (second_) return std::exchange(second_, std::nullopt);
    while (next_byte_ < bytes_.size()) {
        const KeyDecoder::Keys keys =
            decoder_.feed(static_cast<std::uint8_t>(bytes_[next_byte_++]));
        if (keys.empty()) continue;
        if (keys.size() > 1) second_ = keys.begin()[1];
        return keys.begin()[0];
    }
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> KeyByteQueue::pending_timeout() const {
    if (second_ || next_byte_ < bytes_.size() || !decoder_.waiting()) return std::nullopt;
    return KeyDecoder::kEscapeTimeout;
}

}  // namespace effrad
