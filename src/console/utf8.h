// UTF-8, the terminal's encoding: a byte-at-a-time decoder for keys and piped lines, and the
// encoder for output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace effrad {

// Decodes UTF-8 one byte at a time. Malformed input (stray continuation bytes, truncated or
// overlong sequences, surrogates, values beyond U+10FFFF, bytes F8–FF) is dropped without a
// character; a byte that breaks off a sequence starts afresh, so a character after the fault is
// not lost.
class Utf8Decoder {
public:
    // A character when `byte` completes one; nullopt while a sequence is unfinished or when the
    // bytes were malformed.
    constexpr std::optional<char32_t> feed(std::uint8_t byte) {
        if (remaining_ > 0) {
            if ((byte & 0xC0) == 0x80) {
                code_ = (code_ << 6) | (byte & 0x3Fu);
                if (--remaining_ > 0) return std::nullopt;
                if (code_ < smallest_ || code_ > 0x10FFFF || (code_ >= 0xD800 && code_ <= 0xDFFF))
                    return std::nullopt;
                return code_;
            }
            remaining_ = 0;  // the sequence broke off: this byte starts anew
        }
        if (byte < 0x80) return char32_t{byte};
        if ((byte & 0xE0) == 0xC0) return start(byte & 0x1Fu, 1, 0x80);
        if ((byte & 0xF0) == 0xE0) return start(byte & 0x0Fu, 2, 0x800);
        if ((byte & 0xF8) == 0xF0) return start(byte & 0x07u, 3, 0x10000);
        return std::nullopt;  // a stray continuation byte or F8–FF
    }

    // True while a multi-byte sequence waits for more bytes.
    constexpr bool pending() const { return remaining_ > 0; }

    constexpr void reset() { remaining_ = 0; }

private:
    constexpr std::optional<char32_t> start(char32_t bits, int continuation, char32_t smallest) {
        code_ = bits;
        remaining_ = continuation;
        smallest_ = smallest;
        return std::nullopt;
    }

    char32_t code_ = 0;
    char32_t smallest_ = 0;
    int remaining_ = 0;
};

// Appends the UTF-8 form of a character (at most U+10FFFF) to `out`.
void append_utf8(std::string& out, char32_t c);

}  // namespace effrad
