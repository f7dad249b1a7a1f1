/*
 * Converts text between UTF-16 and UTF-8 one character at a time. to_utf8 joins surrogate pairs
 * itself by looking one unit ahead; the other way, bytes go through a decoder that keeps its state
 * between feeds, so finish has to follow the last one.
 */
#include "console/windows/utf16.h"

namespace effrad {

namespace {

constexpr bool is_high_surrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool is_low_surrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

std::string to_utf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<char32_t>(text[i]);
        // A high surrogate in last place fails the bounds test, so nothing past the end is read
        // and it becomes a replacement.
        if (is_high_surrogate(c) && i + 1 < text.size() &&
            is_low_surrogate(static_cast<char32_t>(text[i + 1]))) {
            const auto low = static_cast<char32_t>(text[++i]);
            // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            append_utf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        } else if (is_high_surrogate(c) || is_low_surrogate(c)) {
            append_utf8(out, kReplacementCharacter);
        } else {
            append_utf8(out, c);
        }
    }
    return out;
}

void append_utf16(std::wstring& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<wchar_t>(c);
        return;
    }
    // Back again, 0x1F600 leaves 0xF600, whose halves 0x3D and 0x200 give 0xD83D 0xDE00.
    c -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (c >> 10));
    out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
}

void Utf8ToUtf16::feed(std::string_view bytes, std::wstring& out) {
    for (const char byte : bytes) {
        for (const char32_t c : decoder_.feed(static_cast<std::uint8_t>(byte)))
            append_utf16(out, c);
    }
}

void Utf8ToUtf16::finish(std::wstring& out) {
    if (const auto c = decoder_.finish()) append_utf16(out, *c);
}

std::wstring to_utf16(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    Utf8ToUtf16 converter;
    converter.feed(text, out);
    converter.finish(out);
    return out;
}

}  // namespace effrad
