#include "text/cp866.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cstdint>
#include <cwchar>
#include <set>
#include <string>

#include "text/text_encoding.h"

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

// iconv_open answers (iconv_t) -1 when it cannot convert.
bool opened(iconv_t cd) {
    return reinterpret_cast<std::intptr_t>(cd) != -1;
}

// The printable half of the table must agree with the C library's own CP866 converter.
TEST(Cp866, PrintableCodesAgreeWithTheSystemConverter) {
    iconv_t cd = iconv_open("UTF-32LE", "CP866");
    ASSERT_TRUE(opened(cd));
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
    static_cast<void>(iconv_close(cd));
}

// A typed Tab or any other control code is echoed later as one visible cell: no code may show as
// a control character, a zero-width or a double-width character.
TEST(Cp866, EveryCodeShowsAsOneCell) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<wchar_t>(to_unicode(static_cast<std::uint8_t>(code)));
        EXPECT_EQ(wcwidth(c), 1) << "code " << code;
    }
    EXPECT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
}

// The UTF-8 of a character, by the C library's converter.
std::string system_utf8(char32_t c) {
    iconv_t cd = iconv_open("UTF-8", "UTF-32LE");
    EXPECT_TRUE(opened(cd));
    char out[8] = {};
    char* in_ptr = reinterpret_cast<char*>(&c);
    char* out_ptr = out;
    std::size_t in_left = sizeof c, out_left = sizeof out;
    EXPECT_NE(iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left), static_cast<std::size_t>(-1));
    iconv_close(cd);
    return std::string(out, sizeof out - out_left);
}

// Texts are converted by table lookup, a whole text at a time: every code's form agrees with the
// system's encoder, also amid other codes of every width (1 to 3 bytes), at either end of a text
// and in a text of one code.
TEST(Cp866, TextsConvertToUtf8) {
    std::string all_codes;
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        const std::string utf8 = system_utf8(to_unicode(c));
        std::string one;
        append_cp866_as_utf8(one, c);
        EXPECT_EQ(one, utf8) << "code " << code;
        all_codes.push_back(static_cast<char>(c));
    }
    for (const std::string& text : {all_codes, std::string(all_codes.rbegin(), all_codes.rend())}) {
        std::string want;
        for (const char c : text)
            want += system_utf8(to_unicode(static_cast<std::uint8_t>(c)));
        std::string got = "before ";
        append_cp866_as_utf8(got, text);
        EXPECT_EQ(got, "before " + want);
    }
    for (const char* single : {"\x01", "A", "\xa0"}) {
        std::string got;
        append_cp866_as_utf8(got, std::string_view(single));
        EXPECT_EQ(got, system_utf8(to_unicode(static_cast<std::uint8_t>(single[0]))));
    }
    std::string unchanged = "x";
    append_cp866_as_utf8(unchanged, std::string_view());
    EXPECT_EQ(unchanged, "x");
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

// Windows-1251 as the tables read it agrees with the C library's converter wherever that has a
// character (it has none for 0x98, read as the C1 control of that number).
TEST(Cp1251, AgreesWithTheSystemConverter) {
    iconv_t cd = iconv_open("UTF-32LE", "CP1251");
    ASSERT_TRUE(opened(cd));
    for (int code = 0x80; code < 256; ++code) {
        if (code == 0x98) {
            EXPECT_EQ(kCp1251High[0x98 - 0x80], U'\u0098');
            continue;
        }
        char in = static_cast<char>(code);
        char32_t out = 0;
        char* in_ptr = &in;
        char* out_ptr = reinterpret_cast<char*>(&out);
        std::size_t in_left = 1, out_left = sizeof out;
        ASSERT_NE(iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left), static_cast<std::size_t>(-1))
            << "code " << code;
        EXPECT_EQ(kCp1251High[static_cast<std::size_t>(code - 0x80)], out) << "code " << code;
    }
    static_cast<void>(iconv_close(cd));
}

}  // namespace
}  // namespace effrad
