/*
 * Fetches one raw line, decodes it into CP866 and gives the result both to the caller and, as an
 * echo, to the console. Output is flushed before the read, so a prompt is out before the program
 * waits for input.
 */
#include "console/stream_keyboard.h"

#include "text/cp866.h"
#include "text/utf8.h"

namespace effrad {

std::optional<std::string> StreamKeyboard::read_line() {
    console_.flush();
    const std::optional<LineSource::Line> read = lines_.next();
    if (!read) return std::nullopt;
    std::string_view bytes = read->text;
    if (first_ && bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    first_ = false;

    std::string line;
    Utf8Decoder decoder;
    auto take = [&line](char32_t c) {
        // Checked again here because one byte can give two characters: with one place left, a CR
        // that breaks off a sequence leaves its mark and is itself dropped.
        if (line.size() < kMaxLineLength) line.push_back(static_cast<char>(to_cp866(c)));
    };
    for (const char byte : bytes) {
        if (line.size() >= kMaxLineLength) break;
        const auto code = static_cast<std::uint8_t>(byte);
        if (code < 0x80 && !decoder.pending()) {
            line.push_back(byte);  // ASCII decodes to itself
        } else if (byte == '\r') {
            // A CR inside a line breaks off a sequence like any byte, and is kept as typed.
            if (const auto c = decoder.finish()) take(*c);
            take(U'\r');
        } else {
            for (const char32_t c : decoder.feed(code))
                take(c);
        }
    }
    if (const auto c = decoder.finish()) take(*c);
    console_.put_echo(line);
    console_.flush();
    return line;
}

}  // namespace effrad
