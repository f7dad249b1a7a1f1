#include "console/stream_keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/recording_console.h"

namespace effrad {
namespace {

using testing::RecordingConsole;

// The lines a keyboard reads from standard input holding `input`, and the console's transcript.
struct Read {
    std::vector<std::string> lines;
    std::string transcript;
};

// Standard input holding `input`, handed out a few bytes at a time, as a pipe may.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view input) : rest_(input) {}
    std::size_t read(char* buffer, std::size_t size) override {
        const std::size_t n = std::min({size, rest_.size(), std::size_t{7}});
        rest_.copy(buffer, n);
        rest_.remove_prefix(n);
        return n;
    }

private:
    std::string_view rest_;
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
    // Cyrillic and the degree sign in CP866; Tab and a lone CR kept as characters; malformed
    // bytes and a character CP866 lacks dropped.
    EXPECT_EQ(read.lines[0], "\xa4\xf8\t(1\r2");
    EXPECT_EQ(read.lines[1], "x");
    // Control characters echo as their glyphs.
    EXPECT_EQ(read.transcript, "|д°○(1♪2\n||x\n|||");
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
