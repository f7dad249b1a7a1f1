#include "text/text_encoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8.h"

namespace effrad {
namespace {

TEST(TextEncoding, FindsTheFirstByteThatIsNotUtf8) {
    constexpr std::size_t kValid = std::string_view::npos;
    const struct {
        std::string_view text;
        std::size_t at;
    } cases[] = {
        {"", kValid},
        {"plain ASCII, \x01\x7f controls too", kValid},
        {"Москва \xe2\x82\xac \xf0\x9f\x8c\xa7 \xc2\x9b", kValid},
        {"\xcc\xee\xf1\xea\xe2\xe0", 0},  // Windows-1251
        {"ab\x80", 2},                    // a stray continuation byte
        {"ab\xd0", 2},                    // cut short at the end
        {"ab\xd0z", 2},                   // broken off
        {"\xc0\xaf", 0},                  // overlong
        {"x\xe0\x80\xaf", 1},             // overlong in three
        {"xy\xed\xa0\x80", 2},            // a surrogate
        {"\xf4\x90\x80\x80", 0},          // beyond U+10FFFF
        {"ok \xf8\x88\x80\x80\x80", 3},   // five bytes
        // Two-byte sequences at their limits, and faults after runs longer than 16 bytes.
        {"\xc2\x80\xdf\xbf", kValid},
        {"\xc1\xbf", 0},
        {"\xdf\xc0", 0},
        {"0123456789abcdef0123456789\xff", 26},
        {"0123456789abcdef\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0 0123456789abcd\xd0", 43},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(invalid_utf8_at(c.text), c.at);
    }
}

// The first byte of `text` where no well-formed sequence starts, one sequence at a time.
std::size_t invalid_utf8_one_by_one(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t size = utf8_sequence(text.substr(at)).size;
        if (size == 0) return at;
        at += size;
    }
    return std::string_view::npos;
}

// The check takes sixteen bytes at a time where they are ASCII and two-byte letters: every kind of
// byte at every position of texts of such letters from 0 to 40 bytes long (the last sixteen
// overlapping the ones before), and random texts, against the sequences read one by one.
TEST(TextEncoding, FindsTheFirstFaultAtEveryPositionOfTwoByteText) {
    std::vector<std::string> pieces = {"a",
                                       "\xd0",
                                       "\x9c",
                                       "\xc2",
                                       "\xdf",
                                       "\xc1",
                                       "\xc0",
                                       "\xe0",
                                       "\xe2\x82\xac",
                                       "\xf0\x9f\x8c\xa7",
                                       "\xed\xa0\x80",
                                       "\xf5",
                                       "\xff",
                                       "\x80",
                                       "\xbf",
                                       "\x7f"};
    pieces.emplace_back(1, '\0');
    for (std::size_t size = 0; size <= 40; ++size) {
        for (std::size_t phase = 0; phase < 2; ++phase) {
            // "Ма" repeated, started on its lead or on a continuation byte, and in ASCII.
            std::string cyrillic, ascii(size, 'x');
            for (std::size_t i = 0; i < size; ++i)
                cyrillic += "\xd0\x9c\xd0\xb0"[(i + phase) % 4];
            for (const std::string& base : {cyrillic, ascii}) {
                EXPECT_EQ(invalid_utf8_at(base), invalid_utf8_one_by_one(base)) << base;
                for (std::size_t at = 0; at < size; ++at) {
                    for (const std::string& piece : pieces) {
                        const std::string text = base.substr(0, at) + piece + base.substr(at);
                        ASSERT_EQ(invalid_utf8_at(text), invalid_utf8_one_by_one(text)) << text;
                    }
                }
            }
        }
    }
    std::mt19937_64 rng(0x07f8c0de);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const std::size_t length = rng() % 80;
        while (text.size() < length)
            text += rng() % 8 == 0 ? pieces[rng() % pieces.size()] : rng() % 2 ? "\xd1\x8f" : "z";
        ASSERT_EQ(invalid_utf8_at(text), invalid_utf8_one_by_one(text)) << text;
    }
}

TEST(TextEncoding, SingleByteCodePagesDecodeToUtf8) {
    const struct {
        TextEncoding encoding;
        std::string_view bytes;
        std::string_view utf8;
    } cases[] = {
        {TextEncoding::Cp1251, "\xcc\xee\xf1\xea\xe2\xe0, \xb8\xa8 \xb9 \x88", "Москва, ёЁ № €"},
        {TextEncoding::Cp1251, "\x98\x1b\t", "\xc2\x98\x1b\t"},  // control bytes stay controls
        {TextEncoding::Cp866, "\x8c\xae\xe1\xaa\xa2\xa0, \xf1\xf0 \xfc", "Москва, ёЁ №"},
        {TextEncoding::Cp866, "\x01\x1b\x7f", "\x01\x1b\x7f"},
    };
    for (const auto& c : cases) {
        std::string out;
        append_decoded(out, c.bytes, c.encoding);
        EXPECT_EQ(out, c.utf8);
    }
}

}  // namespace
}  // namespace effrad
