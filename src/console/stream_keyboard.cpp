#include "console/stream_keyboard.h"

#include <algorithm>

#include "text/cp866.h"
#include "text/utf8.h"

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
    for (;;) {
        if (!carriage_return && !decoder.pending()) any = take_ascii_run(line) || any;
        const std::optional<char> byte = next_byte();
        if (!byte) break;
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

// ASCII other than CR and LF decodes to itself: a run of it, as far as it has been read, goes into
// the line at once (cut at kMaxLineLength like any other character).
bool StreamKeyboard::take_ascii_run(std::string& line) {
    const std::size_t begin = next_;
    std::size_t end = begin;
    while (end < buffer_.size()) {
        const auto byte = static_cast<std::uint8_t>(buffer_[end]);
        if (byte >= 0x80 || byte == '\n' || byte == '\r') break;
        ++end;
    }
    const std::size_t room = kMaxLineLength - std::min(line.size(), kMaxLineLength);
    line.append(buffer_, begin, std::min(end - begin, room));
    next_ = end;
    return end > begin;
}

std::optional<char> StreamKeyboard::next_byte() {
    while (next_ == buffer_.size()) {
        if (ended_) return std::nullopt;
        buffer_.resize(kChunk);
        buffer_.resize(input_.read(buffer_.data(), kChunk));
        next_ = 0;
        if (buffer_.empty()) ended_ = true;
    }
    return buffer_[next_++];
}

}  // namespace effrad
