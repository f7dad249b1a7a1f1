// UTF-8, the terminal's encoding: a byte-at-a-time decoder for keys and piped lines, and the
// encoder for output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/short_list.h"

namespace effrad {

// Stands for malformed input: decoded text keeps a mark where the fault was.
inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// The characters one byte completes: none while a sequence is unfinished, one usually, and two
// when the byte breaks off an unfinished sequence (its replacement, then the byte's own).
using Utf8Chars = ShortList<char32_t, 2>;

// Decodes UTF-8 one byte at a time. Malformed input (stray continuation bytes, truncated or
// overlong sequences, surrogates, values beyond U+10FFFF, bytes F8–FF) gives one
// kReplacementCharacter per fault; a byte that breaks off a sequence starts afresh, so a
// character after the fault is not lost.
class Utf8Decoder {
public:
    constexpr Utf8Chars feed(std::uint8_t byte) {
        Utf8Chars out;
        if (remaining_ > 0) {
            if ((byte & 0xC0) == 0x80) {
                code_ = (code_ << 6) | (byte & 0x3Fu);
                if (--remaining_ > 0) return out;
                const bool valid =
                    code_ >= smallest_ && code_ <= 0x10FFFF && (code_ < 0xD800 || code_ > 0xDFFF);
                out.push(valid ? code_ : kReplacementCharacter);
                return out;
            }
            remaining_ = 0;  // the sequence broke off: this byte starts anew
            out.push(kReplacementCharacter);
        }
        if (byte < 0x80) {
            out.push(byte);
        } else if ((byte & 0xE0) == 0xC0) {
            start(byte & 0x1Fu, 1, 0x80);
        } else if ((byte & 0xF0) == 0xE0) {
            start(byte & 0x0Fu, 2, 0x800);
        } else if ((byte & 0xF8) == 0xF0) {
            start(byte & 0x07u, 3, 0x10000);
        } else {
            out.push(kReplacementCharacter);  // a stray continuation byte or F8–FF
        }
        return out;
    }

    // True while a multi-byte sequence waits for more bytes.
    constexpr bool pending() const { return remaining_ > 0; }

    // The input ends (or waited too long) here: an unfinished sequence gives its replacement.
    constexpr std::optional<char32_t> finish() {
        if (remaining_ == 0) return std::nullopt;
        remaining_ = 0;
        return kReplacementCharacter;
    }

    constexpr void reset() { remaining_ = 0; }

private:
    constexpr void start(char32_t bits, int continuation, char32_t smallest) {
        code_ = bits;
        remaining_ = continuation;
        smallest_ = smallest;
    }

    char32_t code_ = 0;
    char32_t smallest_ = 0;
    int remaining_ = 0;
};

// The well-formed UTF-8 sequence at the start of `text` (which holds at least one byte): its
// length and the character it encodes; size 0 when it is malformed (a continuation or F5–FF byte
// first, a truncated or overlong sequence, a surrogate, a value beyond U+10FFFF).
struct Utf8Sequence {
    std::size_t size = 0;
    char32_t code = 0;
};

constexpr Utf8Sequence utf8_sequence(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t first = byte(0);
    if (first < 0x80) return {1, first};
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
        return {};
    }
    if (text.size() < size) return {};
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return {};
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[size] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {size, static_cast<char32_t>(code)};
}

// The UTF-8 form of one character: `size` bytes (1 to 4) at the front of `bytes`.
struct Utf8Bytes {
    char bytes[4] = {};
    std::uint8_t size = 0;

    constexpr std::string_view view() const { return {bytes, size}; }
};

// The UTF-8 form of a character (at most U+10FFFF).
constexpr Utf8Bytes encode_utf8(char32_t c) {
    Utf8Bytes form;
    auto byte = [&form](char32_t bits) { form.bytes[form.size++] = static_cast<char>(bits); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | (c >> 6));
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | (c >> 18));
        byte(0x80 | ((c >> 12) & 0x3F));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
    return form;
}

// Appends the UTF-8 form of a character (at most U+10FFFF) to `out`.
inline void append_utf8(std::string& out, char32_t c) {
    out += encode_utf8(c).view();
}

}  // namespace effrad
