#include "text/escape.h"

#include <cstdint>

namespace effrad {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` that is not a control
// character; 0 when the first byte must be escaped.
std::size_t plain_sequence(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t first = byte(0);
    if (first < 0x80) return first < 0x20 || first == 0x7F ? 0 : 1;
    std::size_t size = 0;
    std::uint32_t code = 0;
    if (first >= 0xC2 && first <= 0xDF) {
        size = 2;
        code = first & 0x1Fu;
    } else if (first >= 0xE0 && first <= 0xEF) {
        size = 3;
        code = first & 0x0Fu;
    } else if (first >= 0xF0 && first <= 0xF4) {
        size = 4;
        code = first & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < size) return 0;
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[size] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    if (code >= 0x80 && code <= 0x9F) return 0;  // C1 controls
    return size;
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
