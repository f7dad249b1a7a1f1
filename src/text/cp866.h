// CP866, the DOS Cyrillic code page: every text inside the program is a string of single-byte
// CP866 codes. Conversion to and from Unicode happens only at the terminal's edges.
//
// Program texts are written readably in the source and turned into CP866 at compile time:
//     inline constexpr auto kGreeting = "Привет"_cp866;   // a CP866 text of 6 bytes
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace effrad {

// The character each code shows. Codes 0–31 and 127 have the classic glyphs of the PC text
// screen (0 is shown as the control picture ␀), so no code is ever sent to a terminal as a
// control byte and every code takes exactly one cell.
// clang-format off
inline constexpr std::array<char32_t, 256> kCp866ToUnicode = {
    // 0x00–0x1F
    U'␀', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20–0x7F: ASCII, and the house glyph for DEL
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80–0xAF: А–Я, а–п
    U'А', U'Б', U'В', U'Г', U'Д', U'Е', U'Ж', U'З', U'И', U'Й', U'К', U'Л', U'М', U'Н', U'О', U'П',
    U'Р', U'С', U'Т', U'У', U'Ф', U'Х', U'Ц', U'Ч', U'Ш', U'Щ', U'Ъ', U'Ы', U'Ь', U'Э', U'Ю', U'Я',
    U'а', U'б', U'в', U'г', U'д', U'е', U'ж', U'з', U'и', U'й', U'к', U'л', U'м', U'н', U'о', U'п',
    // 0xB0–0xDF: shades, box drawing, blocks
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0–0xFF: р–я, Ё ё Є є Ї ї Ў ў, signs, no-break space
    U'р', U'с', U'т', U'у', U'ф', U'х', U'ц', U'ч', U'ш', U'щ', U'ъ', U'ы', U'ь', U'э', U'ю', U'я',
    U'Ё', U'ё', U'Є', U'є', U'Ї', U'ї', U'Ў', U'ў', U'°', U'∙', U'·', U'√', U'№', U'¤', U'■', U'\u00A0',
};
// clang-format on

// The character a code shows on the terminal.
constexpr char32_t to_unicode(std::uint8_t code) {
    return kCp866ToUnicode[code];
}

// The code of a Unicode character; nullopt when CP866 has none. The control characters
// U+0000–U+001F and U+007F map to their own codes, as do the glyphs that show them.
constexpr std::optional<std::uint8_t> from_unicode(char32_t c) {
    if (c < 0x20 || c == 0x7F) return static_cast<std::uint8_t>(c);
    if (c < 0x7F) return static_cast<std::uint8_t>(c);
    for (std::size_t code = 0; code < kCp866ToUnicode.size(); ++code) {
        if (kCp866ToUnicode[code] == c) return static_cast<std::uint8_t>(code);
    }
    return std::nullopt;
}

// What a character read or typed becomes inside the program: its code, or '?' when CP866 has
// none (as a console with a single-byte code page shows it), so the line keeps a visible mark.
inline constexpr std::uint8_t kReplacementCode = '?';

constexpr std::uint8_t to_cp866(char32_t c) {
    return from_unicode(c).value_or(kReplacementCode);
}

// The UTF-8 form of a character of at most three bytes, packed into four: a text is converted by
// copying each form as four bytes, the size byte with them, which the next form overwrites.
struct ShortUtf8 {
    char bytes[3] = {};
    std::uint8_t size = 0;

    constexpr std::string_view view() const { return {bytes, size}; }
};
static_assert(sizeof(ShortUtf8) == 4);

// What each of the 256 codes becomes in UTF-8 output.
using Utf8Forms = std::array<ShortUtf8, 256>;

// The UTF-8 form of the character each code shows, computed at compile time: text is converted
// by looking its codes up. Every glyph lies in the Basic Multilingual Plane: three bytes at most.
inline constexpr Utf8Forms kCp866ToUtf8 = [] {
    Utf8Forms table{};
    for (std::size_t code = 0; code < table.size(); ++code) {
        const Utf8Bytes form = encode_utf8(kCp866ToUnicode[code]);
        if (form.size > 3) throw "a glyph beyond the Basic Multilingual Plane";
        for (std::size_t i = 0; i < form.size; ++i)
            table[code].bytes[i] = form.bytes[i];
        table[code].size = form.size;
    }
    return table;
}();

// Appends the UTF-8 form of the character a code shows.
inline void append_cp866_as_utf8(std::string& out, std::uint8_t code) {
    out += kCp866ToUtf8[code].view();
}

// Appends the forms of a CP866 text's codes.
inline void append_utf8_forms(std::string& out, std::string_view text, const Utf8Forms& forms) {
    const std::size_t start = out.size();
    // Room for the widest forms, and for the size byte copied after the last.
    out.resize(start + 3 * text.size() + 1);
    char* next = out.data() + start;
    for (const char c : text) {
        const ShortUtf8& form = forms[static_cast<std::uint8_t>(c)];
        std::memcpy(next, &form, sizeof form);
        next += form.size;
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
}

// Appends the UTF-8 form of a CP866 text.
inline void append_cp866_as_utf8(std::string& out, std::string_view text) {
    append_utf8_forms(out, text, kCp866ToUtf8);
}

// A CP866 text fixed at compile time; converts to std::string_view.
template <std::size_t N>
struct Cp866Text {
    std::array<char, N> bytes{};

    constexpr std::string_view view() const { return {bytes.data(), N}; }
    constexpr operator std::string_view() const { return view(); }  // NOLINT: a text is a view
    constexpr std::size_t size() const { return N; }
};

namespace detail {

template <std::size_t N>
struct Utf8Literal {
    char bytes[N]{};
    constexpr Utf8Literal(const char (&text)[N]) {  // NOLINT: implicit by design
        for (std::size_t i = 0; i < N; ++i)
            bytes[i] = text[i];
    }
};

// Decodes a UTF-8 literal into CP866 codes; `out` may be null to count them. A character without
// a CP866 code, or malformed UTF-8, makes the constant evaluation fail.
template <std::size_t N>
consteval std::size_t encode_cp866(const Utf8Literal<N>& literal, char* out) {
    Utf8Decoder decoder;
    std::size_t count = 0;
    for (std::size_t i = 0; i + 1 < N; ++i) {  // the last byte is the literal's terminating NUL
        for (const char32_t c : decoder.feed(static_cast<std::uint8_t>(literal.bytes[i]))) {
            if (c == kReplacementCharacter) throw "malformed UTF-8";
            const auto code = from_unicode(c);
            if (!code) throw "character without a CP866 code";
            if (out != nullptr) out[count] = static_cast<char>(*code);
            ++count;
        }
    }
    if (decoder.pending()) throw "malformed UTF-8";
    return count;
}

}  // namespace detail

template <detail::Utf8Literal literal>
consteval auto operator""_cp866() {
    Cp866Text<detail::encode_cp866(literal, nullptr)> text;
    detail::encode_cp866(literal, text.bytes.data());
    return text;
}

}  // namespace effrad
