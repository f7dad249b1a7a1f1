#include "console/posix/terminfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace effrad {
namespace {

// The description for TERM set to `term` (the variable is put back afterwards); TERM unset for
// null.
TerminalDescription description_of(const char* term) {
    const char* previous = std::getenv("TERM");
    const std::optional<std::string> saved = previous ? std::optional(previous) : std::nullopt;
    if (term != nullptr) {
        ::setenv("TERM", term, 1);
    } else {
        ::unsetenv("TERM");
    }
    const TerminalDescription description = describe_terminal(STDERR_FILENO);
    if (saved) {
        ::setenv("TERM", saved->c_str(), 1);
    } else {
        ::unsetenv("TERM");
    }
    return description;
}

TerminalCapabilities capabilities_of(const char* term) {
    return description_of(term).capabilities;
}

// Whether blanks can be erased comes from the terminal's description: xterm and the Linux
// console erase with the colours set, vt100 and screen do not, and a terminal without a
// description is taken to erase nothing.
TEST(Terminfo, BackgroundColourEraseAsTheDescriptionSays) {
    EXPECT_TRUE(capabilities_of("xterm").background_colour_erase);
    EXPECT_TRUE(capabilities_of("linux").background_colour_erase);
    EXPECT_FALSE(capabilities_of("vt100").background_colour_erase);
    EXPECT_FALSE(capabilities_of("screen").background_colour_erase);
    EXPECT_FALSE(capabilities_of("no-such-terminal-here").background_colour_erase);
    EXPECT_FALSE(capabilities_of("").background_colour_erase);
}

// The screen is drawn only where the cursor can be placed: not on "dumb", nor without a
// description.
TEST(Terminfo, CursorAddressingAsTheDescriptionSays) {
    for (const char* term : {"xterm", "linux", "vt100", "screen"}) {
        EXPECT_TRUE(description_of(term).cursor_addressing) << term;
    }
    EXPECT_FALSE(description_of("dumb").cursor_addressing);
    EXPECT_FALSE(description_of("no-such-terminal-here").cursor_addressing);
    EXPECT_FALSE(description_of("").cursor_addressing);
    EXPECT_FALSE(description_of(nullptr).cursor_addressing);
}

}  // namespace
}  // namespace effrad
