// The CP866 table against Windows' own code page 866: what the program sends to the console as
// Unicode must be what a console set to code page 866 would show for the same bytes.

#include <gtest/gtest.h>

#include "console/windows/windows_api.h"
#include "text/cp866.h"

namespace effrad {
namespace {

TEST(Cp866CodePage, PrintableCodesAgreeWithTheSystemConverter) {
    for (int code = 32; code < 256; ++code) {
        if (code == 127) continue;  // DEL: a control code there, the house glyph here
        const char byte = static_cast<char>(code);
        wchar_t shown = 0;
        ASSERT_EQ(::MultiByteToWideChar(866, MB_ERR_INVALID_CHARS, &byte, 1, &shown, 1), 1)
            << "code " << code;
        EXPECT_EQ(to_unicode(static_cast<std::uint8_t>(code)), static_cast<char32_t>(shown))
            << "code " << code;
    }
}

}  // namespace
}  // namespace effrad
