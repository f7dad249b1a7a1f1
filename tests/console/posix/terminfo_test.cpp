#include "console/posix/terminfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace effrad {
namespace {

// The capabilities for TERM set to `term` (the variable is put back afterwards).
TerminalCapabilities capabilities_of(const char* term) {
    const char* previous = std::getenv("TERM");
    const std::optional<std::string> saved = previous ? std::optional(previous) : std::nullopt;
    ::setenv("TERM", term, 1);
    const TerminalCapabilities capabilities = terminal_capabilities(STDERR_FILENO);
    if (saved) {
        ::setenv("TERM", saved->c_str(), 1);
    } else {
        ::unsetenv("TERM");
    }
    return capabilities;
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

}  // namespace
}  // namespace effrad
