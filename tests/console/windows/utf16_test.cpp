// UTF-16 of the Windows API against UTF-8: the conversions at the edge, where arguments, file
// names, system messages and console text cross.

#include "console/windows/utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace effrad {
namespace {

TEST(Utf16, WellFormedTextRoundTrips) {
    const struct {
        const char* what;
        std::string utf8;
        std::wstring utf16;
    } cases[] = {
        {"ASCII", "--table", L"--table"},
        {"Cyrillic", "данные.txt", L"\x0434\x0430\x043D\x043D\x044B\x0435.txt"},
        {"the largest of one unit", "\xEF\xBF\xBD\xEF\xBF\xBF", L"\xFFFD\xFFFF"},
        {"a surrogate pair", "a\xF0\x9F\x98\x80z", L"a\xD83D\xDE00z"},
        {"the last character", "\xF4\x8F\xBF\xBF", L"\xDBFF\xDFFF"},
        {"empty", "", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(to_utf16(c.utf8), c.utf16);
        EXPECT_EQ(to_utf8(c.utf16), c.utf8);
    }
}

TEST(Utf16, MalformedInputGivesReplacementCharacters) {
    EXPECT_EQ(to_utf8(L"a\xD83Dz"), "a\xEF\xBF\xBDz");                // a high surrogate alone
    EXPECT_EQ(to_utf8(L"\xDE00\xD83D"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // reversed pair
    EXPECT_EQ(to_utf16("a\xC0\xAFz"), L"a\xFFFDz");                   // overlong
    EXPECT_EQ(to_utf16("a\xD0"), L"a\xFFFD");                         // cut at the end
    EXPECT_EQ(to_utf16("\xED\xA0\x80"), L"\xFFFD");                   // an encoded surrogate
}

// Console output comes in writes that may cut a character anywhere.
TEST(Utf16, ACharacterCutBetweenPiecesIsCompletedByTheNext) {
    const std::string text = "ж\xF0\x9F\x98\x80я";
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        Utf8ToUtf16 converter;
        std::wstring out;
        converter.feed(std::string_view(text).substr(0, cut), out);
        converter.feed(std::string_view(text).substr(cut), out);
        converter.finish(out);
        EXPECT_EQ(out, L"\x0436\xD83D\xDE00\x044F");
    }
}

}  // namespace
}  // namespace effrad
