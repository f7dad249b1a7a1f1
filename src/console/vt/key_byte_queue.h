// The bytes a terminal sent and the line editor has not used yet, handed out as keys through the
// key decoder: the part of a terminal's key source that keeps no time and reads nothing itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/key.h"
#include "console/vt/key_decoder.h"

namespace effrad {

class KeyByteQueue {
public:
    // Bytes that came in, after those not used yet.
    void push(std::string_view bytes);

    // The next key of the bytes; nullopt once they are used up (or end inside a sequence).
    std::optional<Key> next();

    // How long the unfinished sequence at the end of the bytes may wait for more; nullopt when
    // none is unfinished, or bytes are left to decode.
    std::optional<std::chrono::milliseconds> pending_timeout() const;

    // No more bytes came within the timeout: the unfinished sequence as the decoder ends it.
    std::optional<Key> expire() { return decoder_.expire(); }

private:
    KeyDecoder decoder_;
    std::string bytes_;
    std::size_t next_byte_ = 0;
    // The second key of a byte that gave two.
    std::optional<Key> second_;
};

}  // namespace effrad
