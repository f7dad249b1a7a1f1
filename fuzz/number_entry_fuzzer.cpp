// Fuzz target: arbitrary bytes as one typed line, given to the real and to the integer entry.
//
// Oracle, written apart from the code under test:
// - the token is the first run of bytes above 32 (at most 255 of them); a line without one asks
//   for the next line, and the input ends there;
// - a real token is accepted exactly when it matches the documented syntax (a regular
//   expression here), and then its value has the bits the C locale's strtod_l gives, the sign of
//   a zero and of an infinity included; strtod_l must also read the whole token;
// - an integer token is accepted exactly when a small reference of the documented forms (prefix,
//   digits of the base, 32-bit limits, two's complement, then 16 bits) gives a value, and then
//   that value; the 32-bit conversion beneath agrees with the reference too;
// - the console shows the prompt and the echo, and for a refused token the entry message and the
//   prompt again, nothing else;
// - the table mode's short decimal is accepted exactly in its form, with strtod_l's bits.

#include <locale.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "console/keyboard_lines.h"
#include "dialogue/number_entry.h"
#include "entries/number_syntax.h"
#include "oracle.h"
#include "support/recording_console.h"

namespace {

using namespace effrad;
using effrad::fuzz::escaped;
using effrad::fuzz::expect;

// Types one line, then the input ends.
class OneLine final : public KeyboardLines {
public:
    OneLine(Console& console, std::string line) : console_(console), line_(std::move(line)) {}

    std::optional<std::string> read_line() override {
        if (!line_) return std::nullopt;
        std::string line = std::move(*line_);
        line_.reset();
        console_.put_echo(line);
        console_.flush();
        return line;
    }

private:
    Console& console_;
    std::optional<std::string> line_;
};

// The first token of a line: bytes above 32, at most kMaxNumberTokenLength; nullopt for a line
// of blanks and control characters only.
std::optional<std::string> first_token(std::string_view line) {
    std::size_t begin = 0;
    while (begin < line.size() && static_cast<unsigned char>(line[begin]) <= 32)
        ++begin;
    if (begin == line.size()) return std::nullopt;
    std::size_t end = begin;
    while (end < line.size() && static_cast<unsigned char>(line[end]) > 32 &&
           end - begin < kMaxNumberTokenLength) {
        ++end;
    }
    return std::string(line.substr(begin, end - begin));
}

// The real syntax as the README and the header describe it.
bool is_real_syntax(const std::string& token) {
    static const std::regex kReal(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)");
    return std::regex_match(token, kReal);
}

double c_locale_strtod(const std::string& token) {
    static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    char* end = nullptr;
    const double value = ::strtod_l(token.c_str(), &end, c_locale);
    expect(end == token.c_str() + token.size(), [&] {
        return "strtod_l stops early in a token the syntax accepts: \"" + escaped(token) + "\"";
    });
    return value;
}

// The integer forms: an optional sign; a base prefix ("0x", "0X", "$", "x", "X": 16; "%": 2;
// "&": 8; none: 10); digits of the base. Base 10 within the 32-bit range; other bases below 2^32,
// read as two's complement, a minus negating modulo 2^32.
std::optional<std::int32_t> integer_reference(std::string_view token) {
    bool negative = false;
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        token.remove_prefix(1);
    }
    int base = 10;
    if (token.starts_with("0x") || token.starts_with("0X")) {
        base = 16;
        token.remove_prefix(2);
    } else if (!token.empty()) {
        switch (token[0]) {
            case '$':
            case 'x':
            case 'X':
                base = 16;
                break;
            case '%':
                base = 2;
                break;
            case '&':
                base = 8;
                break;
            default:
                break;
        }
        if (base != 10) token.remove_prefix(1);
    }
    if (token.empty()) return std::nullopt;
    // The digits of the base; hexadecimal letters in either case.
    const std::string_view digits =
        std::string_view("0123456789abcdefABCDEF")
            .substr(0, base == 16 ? 22 : static_cast<std::size_t>(base));
    if (token.find_first_not_of(digits) != std::string_view::npos) return std::nullopt;
    // Leading zeros never count against a limit.
    token.remove_prefix(std::min(token.find_first_not_of('0'), token.size() - 1));
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(token.data(), token.data() + token.size(), magnitude, base);
    if (error != std::errc{} || end != token.data() + token.size()) return std::nullopt;

    if (base == 10) {
        const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
        if (magnitude > static_cast<std::uint64_t>(limit)) return std::nullopt;
        return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                                  : static_cast<std::int64_t>(magnitude));
    }
    if (magnitude > 0xFFFF'FFFFu) return std::nullopt;
    const std::uint64_t word =
        (negative ? (std::uint64_t{1} << 32) - magnitude : magnitude) & 0xFFFF'FFFFu;
    return static_cast<std::int32_t>(word >= (std::uint64_t{1} << 31)
                                         ? static_cast<std::int64_t>(word) - (std::int64_t{1} << 32)
                                         : static_cast<std::int64_t>(word));
}

// A 16-bit variable stores only -32768..32767.
std::optional<std::int16_t> integer16_reference(std::string_view token) {
    const auto value = integer_reference(token);
    if (!value || *value < -32768 || *value > 32767) return std::nullopt;
    return static_cast<std::int16_t>(*value);
}

constexpr std::string_view kPrompt = "> ";

// What the console must show: the prompt and the echo; for a refused token the entry message
// and the prompt again, after which the input has ended.
std::string expected_transcript(const std::string& line, bool refused) {
    std::string transcript = std::string(kPrompt) + "|" + test_support::to_utf8(line) + "\n|";
    if (refused)
        transcript += test_support::to_utf8(kEntryMessage) + "\n|" + std::string(kPrompt) + "|";
    return transcript;
}

void check_real(const std::string& line) {
    test_support::RecordingConsole console;
    OneLine keyboard(console, line);
    LineReader reader(keyboard);
    double value = 0.0;
    const bool accepted = INP_CHREAL(console, reader, kPrompt, value);

    const auto token = first_token(line);
    const bool valid = token && is_real_syntax(*token);
    expect(accepted == valid, [&] {
        return "real entry " + std::string(accepted ? "accepts" : "refuses") + " \"" +
               escaped(token.value_or("")) + "\" of the line \"" + escaped(line) + "\"";
    });
    if (valid) {
        const double wanted = c_locale_strtod(*token);
        expect(std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(wanted), [&] {
            char text[160];
            std::snprintf(text, sizeof text, "%a instead of %a for \"", value, wanted);
            return text + escaped(*token) + "\"";
        });
    }
    expect(console.transcript == expected_transcript(line, token && !valid), [&] {
        return "real entry shows \"" + escaped(console.transcript) + "\" for the line \"" +
               escaped(line) + "\"";
    });
}

void check_integer(const std::string& line) {
    test_support::RecordingConsole console;
    OneLine keyboard(console, line);
    LineReader reader(keyboard);
    std::int16_t value = 0;
    const bool accepted = INP_CHINTEGER(console, reader, kPrompt, value);

    const auto token = first_token(line);
    if (token) {
        // The 32-bit conversion beneath, whose limits the 16-bit check would hide.
        const auto value32 = parse_integer(*token);
        const auto wanted32 = integer_reference(*token);
        expect(value32 == wanted32, [&] {
            return "parse_integer(\"" + escaped(*token) +
                   "\") = " + (value32 ? std::to_string(*value32) : "nullopt") +
                   ", the reference " + (wanted32 ? std::to_string(*wanted32) : "nullopt");
        });
    }
    const auto wanted = token ? integer16_reference(*token) : std::nullopt;
    expect(accepted == wanted.has_value(), [&] {
        return "integer entry " + std::string(accepted ? "accepts" : "refuses") + " \"" +
               escaped(token.value_or("")) + "\"";
    });
    expect(!wanted || value == *wanted, [&] {
        return std::to_string(value) + " instead of " + std::to_string(*wanted) + " for \"" +
               escaped(*token) + "\"";
    });
    expect(console.transcript == expected_transcript(line, token && !wanted), [&] {
        return "integer entry shows \"" + escaped(console.transcript) + "\" for the line \"" +
               escaped(line) + "\"";
    });
}

// The table mode's short decimal, read straight from a field (the whole line here, any bytes),
// with '.' alone or ',' too as its point: accepted exactly for [-+]digits[.digits] of 1 to 15
// digits, and then with the bits strtod_l gives the token with its comma made a point.
void check_short_decimal(const std::string& line) {
    static const std::regex kShort(R"([+-]?[0-9]*\.?[0-9]*)");
    for (const char comma : {'.', ','}) {
        std::string token = line;
        if (comma == ',') std::replace(token.begin(), token.end(), ',', '.');
        const auto digits =
            std::count_if(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
        const bool short_form = std::regex_match(token, kShort) && digits >= 1 && digits <= 15 &&
                                (comma == ',' || line.find(',') == std::string::npos);
        double value = 0.0;
        const bool accepted = parse_short_decimal(line, comma, value);
        expect(accepted == short_form, [&] {
            return "parse_short_decimal " + std::string(accepted ? "accepts" : "refuses") + " \"" +
                   escaped(line) + "\" with the point " + comma;
        });
        if (!accepted || !short_form) continue;
        const double wanted = c_locale_strtod(token);
        expect(std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(wanted), [&] {
            char text[160];
            std::snprintf(text, sizeof text, "%a instead of %a for \"", value, wanted);
            return text + escaped(line) + "\" with the point " + comma;
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A keyboard line holds at most kMaxLineLength characters, whatever its source.
    const std::string line(reinterpret_cast<const char*>(data), std::min(size, kMaxLineLength));
    check_real(line);
    check_integer(line);
    check_short_decimal(line);
    return 0;
}
