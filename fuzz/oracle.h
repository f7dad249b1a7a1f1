// What a fuzz target does when its oracle disagrees with the code: it says what and for which
// input, then aborts, so that libFuzzer keeps the input as a crash artifact.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace effrad::fuzz {

// Bytes as C-style text: printable ASCII as it is, everything else as \xNN; with `utf8`, bytes
// from 0x80 up stay as they are, for text known to be UTF-8.
inline std::string escaped(std::string_view bytes, bool utf8 = false) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"') ||
            (utf8 && byte >= 0x80)) {
            text += c;
        } else {
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        }
    }
    return text;
}

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "\noracle disagrees: %s\n", what.c_str());
    std::abort();
}

// Fails with the message `describe()` makes, built only when it is needed.
template <typename Describe>
void expect(bool condition, Describe describe) {
    if (!condition) fail(describe());
}

}  // namespace effrad::fuzz
