#include "text/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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
