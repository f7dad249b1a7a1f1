#include "text/text_encoding.h"

#include <algorithm>
#include <cstdint>

#include "text/byte_scan.h"
#include "text/cp866.h"
#include "text/utf8.h"

namespace effrad {

// clang-format off
const std::array<char32_t, 128> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0–0xFF: А–я in order
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};
// clang-format on

std::string_view encoding_name(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return "utf-8";
        case TextEncoding::Cp1251:
            return "cp1251";
        case TextEncoding::Cp866:
            return "cp866";
    }
    return "utf-8";
}

namespace {

#if defined(__SSE2__) || defined(__wasm_simd128__)
// How many of the bytes from `skip` on of the sixteen at `p` are whole characters of one or two
// bytes (ASCII; C2–DF and a continuation byte), byte `skip` starting one; a lead byte last is left
// for what follows. 0 when a byte of them is anything else (the longer sequences, and every fault),
// which the byte-by-byte check then takes.
std::size_t two_byte_characters(const char* p, unsigned skip) {
    using namespace byte_scan_detail;
    const Lanes bytes = load_lanes(p);
    // As signed bytes: continuations 80–BF are -128..-65, the leads C2–DF -62..-33.
    const unsigned wanted = (0xFFFFU >> skip) << skip;
    const unsigned high = high_bits(bytes) & wanted;
    if (high == 0) return 16 - skip;  // ASCII alone, as most are
    const unsigned ascii = ~high & wanted;
    const unsigned continuation = high_bits(lanes_less(bytes, repeated(-64))) & wanted;
    const unsigned lead = high_bits(lanes_and(lanes_greater(bytes, repeated(-63)),
                                              lanes_less(bytes, repeated(-32)))) &
                          wanted;
    // Every byte one of the three, and the continuations exactly the bytes after the leads.
    if ((ascii | continuation | lead) != wanted || continuation != ((lead << 1) & 0xFFFFU))
        return 0;
    return ((lead & 0x8000U) != 0 ? 15U : 16U) - skip;
}
#endif

}  // namespace

std::size_t invalid_utf8_at(std::string_view text) {
    std::size_t at = 0;
#if defined(__SSE2__) || defined(__wasm_simd128__)
    // Sixteen bytes at a time (the last sixteen of the text, those checked already left out),
    // byte by byte up to the end of sixteen that hold a longer sequence or a fault.
    std::size_t bytewise_until = 0;
#endif
    while (at < text.size()) {
#if defined(__SSE2__) || defined(__wasm_simd128__)
        if (at >= bytewise_until && text.size() >= 16) {
            const std::size_t from = std::min(at, text.size() - 16);
            const std::size_t whole =
                two_byte_characters(text.data() + from, static_cast<unsigned>(at - from));
            if (whole != 0) {
                at += whole;
                continue;
            }
            bytewise_until = from + 16;
        }
#endif
        if (static_cast<std::uint8_t>(text[at]) < 0x80) {
            at = std::min(find_non_ascii(text, at), text.size());  // ASCII runs in wide words
            continue;
        }
        // Two bytes, C2-DF and a continuation byte (Cyrillic, Latin-1): well-formed as they are.
        const auto lead = static_cast<std::uint8_t>(text[at]);
        if (lead >= 0xC2 && lead <= 0xDF && at + 1 < text.size() &&
            (static_cast<std::uint8_t>(text[at + 1]) & 0xC0) == 0x80) {
            at += 2;
            continue;
        }
        const std::size_t size = utf8_sequence(text.substr(at)).size;
        if (size == 0) return at;
        at += size;
    }
    return std::string_view::npos;
}

void append_decoded(std::string& out, std::string_view text, TextEncoding encoding) {
    for (const char c : text) {
        const auto code = static_cast<std::uint8_t>(c);
        if (code < 0x80) {
            out += c;
        } else if (encoding == TextEncoding::Cp1251) {
            // Code 0xC0 gives index 0x40, which holds U+0410, appended as the two bytes D0 90.
            append_utf8(out, kCp1251High[code - 0x80u]);
        } else {
            // Every encoding but Cp1251 comes here, Utf8 too, which is why the caller must not
            // pass it.
            append_utf8(out, to_unicode(code));
        }
    }
}

}  // namespace effrad
