#include "console/cp866.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cwchar>
#include <set>
#include <string>

namespace effrad {
namespace {

TEST(Cp866, EveryCodeHasItsOwnCharacterAndComesBack) {
    std::set<char32_t> seen;
    for (int code = 0; code < 256; ++code) {
        const char32_t c = to_unicode(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(seen.insert(c).second) << "code " << code << " shares its character";
        EXPECT_EQ(from_unicode(c), code) << "code " << code;
    }
}

// The printable half of the table must agree with the C library's own CP866 converter.
TEST(Cp866, PrintableCodesAgreeWithTheSystemConverter) {
    iconv_t cd = iconv_open("UTF-32LE", "CP866");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int code = 32; code < 256; ++code) {
        if (code == 127) continue;
        char in = static_cast<char>(code);
        char32_t out = 0;
        char* in_ptr = &in;
        char* out_ptr = reinterpret_cast<char*>(&out);
        std::size_t in_left = 1, out_left = sizeof out;
        ASSERT_NE(iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left), static_cast<std::size_t>(-1));
        EXPECT_EQ(to_unicode(static_cast<std::uint8_t>(code)), out) << "code " << code;
    }
    iconv_close(cd);
}

// A typed Tab or any other control code is echoed later as one visible cell: no code may show as
// a control character, a zero-width or a double-width character.
TEST(Cp866, EveryCodeShowsAsOneCell) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<wchar_t>(to_unicode(static_cast<std::uint8_t>(code)));
        EXPECT_EQ(wcwidth(c), 1) << "code " << code;
    }
    std::setlocale(LC_CTYPE, "C");
}

TEST(Cp866, ControlCharactersMapToTheirCodes) {
    EXPECT_EQ(from_unicode(U'\t'), 9);
    EXPECT_EQ(from_unicode(U'\0'), 0);
    EXPECT_EQ(from_unicode(0x7F), 127);
    EXPECT_EQ(from_unicode(U'€'), std::nullopt);
    EXPECT_EQ(from_unicode(U'ä'), std::nullopt);
}

TEST(Cp866, LiteralsAreConvertedAtCompileTime) {
    constexpr auto text = "Вт/м2, °C, Ёё"_cp866;
    static_assert(text.size() == 13);
    EXPECT_EQ(text.view(), std::string_view("\x82\xe2/\xac"
                                            "2, \xf8"
                                            "C, \xf0\xf1"));
    constexpr auto empty = ""_cp866;
    static_assert(empty.size() == 0);
}

}  // namespace
}  // namespace effrad
