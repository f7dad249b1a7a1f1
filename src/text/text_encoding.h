// The encodings a text file may come in, and the one the program writes: UTF-8. Russian files of
// older software are in single-byte code pages, decoded here to UTF-8 byte by byte.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace effrad {

enum class TextEncoding {
    Utf8,    // the default: anything that is not valid UTF-8 is refused
    Cp1251,  // Windows-1251, as a Russian Excel writes
    Cp866,   // the DOS code page of older station software
};

// The name users give it: utf-8, cp1251, cp866.
std::string_view encoding_name(TextEncoding encoding);

// The characters of the codes 0x80–0xFF of Windows-1251 (the one unassigned code, 0x98, is the
// C1 control of the same number, as web browsers read it).
extern const std::array<char32_t, 128> kCp1251High;

// The offset of the first byte of `text` that is not part of a well-formed UTF-8 sequence
// (overlong forms, surrogates and values beyond U+10FFFF are not); npos when there is none.
std::size_t invalid_utf8_at(std::string_view text);

// Appends `text`, in a single-byte `encoding` (not Utf8), as UTF-8. Codes below 0x80 are ASCII,
// control characters included.
void append_decoded(std::string& out, std::string_view text, TextEncoding encoding);

}  // namespace effrad
