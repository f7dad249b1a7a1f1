// Text from outside shown safely: control characters and bytes that are not UTF-8 cannot drive a
// terminal or split a line when they are escaped as \xNN.
#pragma once

#include <string>
#include <string_view>

namespace effrad {

// Appends `text` with every control character (C0, DEL, and C1 in UTF-8) and every byte that is
// not part of a well-formed UTF-8 sequence written as \xNN (two lower-case hex digits).
void append_escaped(std::string& out, std::string_view text);

inline std::string escaped_text(std::string_view text) {
    std::string out;
    append_escaped(out, text);
    return out;
}

// True when append_escaped would copy `text` as it is.
bool is_plain_text(std::string_view text);

}  // namespace effrad
