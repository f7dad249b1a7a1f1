#include "console/stream_keyboard.h"

#include "console/cp866.h"
#include "console/utf8.h"

namespace effrad {

std::optional<std::string> StreamKeyboard::read_line() {
    console_.flush();
    std::string line;
    Utf8Decoder decoder;
    auto take = [&line](char32_t c) {
        if (line.size() < kMaxLineLength) line.push_back(static_cast<char>(to_cp866(c)));
    };
    // The sequence a line end or CR breaks off is finished first, so its mark comes before.
    auto finish_character = [&] {
        if (const auto c = decoder.finish()) take(*c);
    };
    bool carriage_return = false;  // held back: it is part of the line end when LF follows
    bool any = false;
    for (std::optional<char> byte; (byte = next_byte());) {
        any = true;
        if (*byte == '\n') break;
        if (carriage_return) take(U'\r');
        carriage_return = *byte == '\r';
        if (carriage_return) {
            finish_character();
        } else {
            for (const char32_t c : decoder.feed(static_cast<std::uint8_t>(*byte)))
                take(c);
        }
    }
    finish_character();
    if (!any) return std::nullopt;
    console_.put_echo(line);
    console_.flush();
    return line;
}

std::optional<char> StreamKeyboard::next_byte() {
    while (next_ == buffer_.size()) {
        if (ended_) return std::nullopt;
        char chunk[4096];
        const std::size_t n = input_.read(chunk, sizeof chunk);
        if (n == 0) {
            ended_ = true;
        } else {
            buffer_.assign(chunk, n);
            next_ = 0;
        }
    }
    return buffer_[next_++];
}

}  // namespace effrad
