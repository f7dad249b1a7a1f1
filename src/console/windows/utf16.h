// UTF-16, the encoding of the Windows API's wide functions, and UTF-8, the program's own: text is
// converted once, where it crosses between the two (arguments, file names, system messages, the
// console's text output).
#pragma once

#include <string>
#include <string_view>

#include "text/utf8.h"

namespace effrad {

// An unpaired surrogate becomes kReplacementCharacter.
std::string to_utf8(std::wstring_view text);

// Each malformed sequence becomes kReplacementCharacter, as Utf8Decoder decodes it.
std::wstring to_utf16(std::string_view text);

// Appends one character (at most U+10FFFF) in UTF-16: one unit, or a surrogate pair.
void append_utf16(std::wstring& out, char32_t c);

// UTF-8 that may arrive in pieces cut anywhere, to UTF-16: a sequence cut by the end of one piece
// is completed by the next.
class Utf8ToUtf16 {
public:
    // Appends what `bytes` complete to `out`.
    void feed(std::string_view bytes, std::wstring& out);
    // The text ends here: an unfinished sequence gives its replacement.
    void finish(std::wstring& out);

private:
    Utf8Decoder decoder_;
};

}  // namespace effrad
