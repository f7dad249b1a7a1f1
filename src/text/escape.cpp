#include "text/escape.h"

#include <cstdint>

#include "text/utf8.h"

namespace effrad {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` that is not a control
// character; 0 when the first byte must be escaped.
std::size_t plain_sequence(std::string_view text) {
    const auto first = static_cast<std::uint8_t>(text[0]);
    if (first < 0x80) return first < 0x20 || first == 0x7F ? 0 : 1;
    const Utf8Sequence sequence = utf8_sequence(text);
    if (sequence.code >= 0x80 && sequence.code <= 0x9F) return 0;  // C1 controls
    return sequence.size;
}

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    while (!text.empty()) {
        // Printable ASCII, the most of any table, goes in as a run.
        std::size_t run = 0;
        while (run < text.size()) {
            const auto byte = static_cast<std::uint8_t>(text[run]);
            if (byte < 0x20 || byte >= 0x7F) break;
            ++run;
        }
        if (run > 0) {
            out.append(text.substr(0, run));
            text.remove_prefix(run);
            continue;
        }
        const std::size_t size = plain_sequence(text);
        if (size > 0) {
            out.append(text.substr(0, size));
            text.remove_prefix(size);
            continue;
        }
        const auto byte = static_cast<std::uint8_t>(text.front());
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xFu];
        text.remove_prefix(1);
    }
}

bool is_plain_text(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            std::string out;
            append_escaped(out, text);
            return out == text;
        }
    }
    return true;
}

}  // namespace effrad
