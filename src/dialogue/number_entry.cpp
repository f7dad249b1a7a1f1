#include "dialogue/number_entry.h"

#include "entries/number_syntax.h"

namespace effrad {

namespace {

bool is_blank(std::uint8_t c) {
    return c <= 32;
}

// Skips blanks and control characters across lines, then collects the token up to the next of
// them (or kMaxNumberTokenLength characters). nullopt when the input ends first.
std::optional<std::string> read_token(LineReader& reader) {
    std::optional<std::uint8_t> c;
    do {
        c = reader.next_char();
        if (!c) return std::nullopt;
    } while (is_blank(*c));
    std::string token(1, static_cast<char>(*c));
    while (token.size() < kMaxNumberTokenLength) {
        c = reader.next_char();
        if (!c || is_blank(*c)) break;
        token.push_back(static_cast<char>(*c));
    }
    return token;
}

// The shared retry loop: `convert` turns a token into the value, or nullopt when it is invalid.
template <typename T, typename Convert>
bool read_number(Console& console, LineReader& reader, std::string_view INP_TEXT, T& OUT_1,
                 Convert convert) {
    bool INP_EXIT = false;
    while (!INP_EXIT) {
        console.write(INP_TEXT);
        const auto token = read_token(reader);
        if (!token) return false;
        const std::optional<T> value = convert(*token);
        reader.drop_rest();
        if (value) {
            OUT_1 = *value;
            INP_EXIT = true;
        } else {
            console.write_line(kEntryMessage);
        }
    }
    return true;
}

}  // namespace

std::optional<std::uint8_t> LineReader::next_char() {
    if (position_ == line_.size()) {
        auto line = keyboard_.read_line();
        if (!line) return std::nullopt;
        line_ = std::move(*line) + "\r\n";
        position_ = 0;
    }
    return static_cast<std::uint8_t>(line_[position_++]);
}

std::optional<std::string> LineReader::read_whole_line() {
    drop_rest();
    return keyboard_.read_line();
}

bool INP_CHREAL(Console& console, LineReader& reader, std::string_view INP_TEXT, double& OUT_1) {
    return read_number(console, reader, INP_TEXT, OUT_1, parse_real);
}

bool INP_CHINTEGER(Console& console, LineReader& reader, std::string_view INP_TEXT,
                   std::int16_t& OUT_1) {
    return read_number(console, reader, INP_TEXT, OUT_1, parse_integer16);
}

}  // namespace effrad
