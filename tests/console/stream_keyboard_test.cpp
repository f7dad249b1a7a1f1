#include "console/stream_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_streams.h"
#include "support/recording_console.h"

namespace effrad {
namespace {

using test_support::MemorySource;
using test_support::RecordingConsole;

// The lines a keyboard reads from standard input holding `input`, and the console's transcript.
struct Read {
    std::vector<std::string> lines;
    std::string transcript;
};

Read read_all(const std::string& input) {
    MemorySource source(input);
    RecordingConsole console;
    StreamKeyboard keyboard(source, console);
    Read read;
    while (auto line = keyboard.read_line())
        read.lines.push_back(*line);
    EXPECT_EQ(keyboard.read_line(), std::nullopt);  // the end stays the end
    read.transcript = console.transcript;
    return read;
}

TEST(StreamKeyboard, LinesEndAtLfOrCrLfAndTheLastNeedsNoLineEnd) {
    const Read read = read_all("12\r\n\n3.5\nlast");
    EXPECT_EQ(read.lines, (std::vector<std::string>{"12", "", "3.5", "last"}));
    // Each line is echoed as typed, then a line end. (Every read first ends the write request
    // before it, hence a "|" before each echo, and two more for the reads at the end.)
    EXPECT_EQ(read.transcript, "|12\n||\n||3.5\n||last\n|||");
}

TEST(StreamKeyboard, DecodesLikeTypedKeys) {
    const Read read = read_all("д°\t\xff\xc3(1\r2\r\n€x\n");
    ASSERT_EQ(read.lines.size(), 2u);
    // Cyrillic and the degree sign in CP866; Tab and a lone CR kept as characters; each
    // malformed sequence and each character CP866 lacks kept as '?'.
    EXPECT_EQ(read.lines[0],
              "\xa4\xf8\t?"
              "?(1\r2");
    EXPECT_EQ(read.lines[1], "?x");
    // Control characters echo as their glyphs.
    EXPECT_EQ(read.transcript,
              "|д°○?"
              "?(1♪2\n||?x\n|||");
}

// What stands between two digits must never vanish: "1 5" with a thousands separator is not 15.
TEST(StreamKeyboard, NothingBetweenDigitsVanishes) {
    struct Case {
        const char* what;
        std::string input;
        std::string line;  // CP866
    };
    const std::vector<Case> cases = {
        {"narrow no-break space", "1\u202F5", "1?5"},
        {"thin space", "1\u20095", "1?5"},
        {"fullwidth comma", "1\uFF0C5", "1?5"},
        {"euro sign", "2€0", "2?0"},
        {"malformed byte",
         "1\x80"
         "5",
         "1?5"},
        {"truncated character",
         "1\xD0"
         "5",
         "1?5"},
        {"no-break space, which CP866 has", "1\u00A05",
         "1\xFF"
         "5"},
        {"truncated character before the line end", "15\xE2\x82\r\n", "15?"},
        {"truncated character at the end of the input", "15\xE2\x82", "15?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = read_all(c.input);
        ASSERT_EQ(read.lines.size(), 1u);
        EXPECT_EQ(read.lines[0], c.line);
    }
}

TEST(StreamKeyboard, LongLinesAreCutAndTheirRestIsNoNewLine) {
    const std::string long_line = std::string(300, 'a') + "\n" + std::string(100000, 'b') + "\nc\n";
    const Read read = read_all(long_line);
    ASSERT_EQ(read.lines.size(), 3u);
    EXPECT_EQ(read.lines[0], std::string(kMaxLineLength, 'a'));
    EXPECT_EQ(read.lines[1], std::string(kMaxLineLength, 'b'));
    EXPECT_EQ(read.lines[2], "c");
}

TEST(StreamKeyboard, EmptyInputHasNoLines) {
    EXPECT_TRUE(read_all("").lines.empty());
}

}  // namespace
}  // namespace effrad

namespace effrad {
namespace {

// A byte-order mark that Windows tools write is no part of the first line; a failed read is no
// end of the input.
TEST(StreamKeyboard, PassesOverAByteOrderMarkAndReportsAFailedRead) {
    test_support::RecordingConsole console;
    test_support::MemorySource input(
        "\xEF\xBB\xBF"
        "20\n",
        2);
    StreamKeyboard keyboard(input, console);
    EXPECT_EQ(keyboard.read_line(), std::optional<std::string>("20"));

    class Failing final : public ByteSource {
    public:
        std::size_t read(char*, std::size_t) override { throw ReadError("Is a directory"); }
    } failing;
    StreamKeyboard failing_keyboard(failing, console);
    EXPECT_THROW(failing_keyboard.read_line(), ReadError);
}

}  // namespace
}  // namespace effrad
