#include "console/stream_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cat.h"
#include "text/cp866.h"

namespace effrad {
namespace {

// Keeps every write request apart, to see where each one ended.
class RecordingSink final : public ByteSink {
public:
    void write(std::string_view bytes) override { writes.emplace_back(bytes); }
    std::vector<std::string> writes;
};

// A transcript is plain UTF-8 text whose lines end as the platform's text files do; nothing of
// the screen (clearing, colours, BS, BEL) shows in it.
TEST(StreamConsole, WritesPlainTextWithThePlatformsLineEnds) {
    struct Case {
        const char* what;
        std::string_view line_end;
    };
    for (const Case& c : {Case{"Unix", "\n"}, Case{"Windows", "\r\n"}}) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        StreamConsole console(sink, c.line_end);
        console.clear_screen();
        console.set_text_colour(14);
        console.put("F ="_cp866);
        console.put_real(95.77658623784548, 8, 2);
        console.put(" Вт/м2\a\b"_cp866);
        EXPECT_FALSE(console.at_line_start());
        console.put_line_end();
        EXPECT_TRUE(console.at_line_start());
        console.flush();
        console.put("(Y/N)? "_cp866);
        console.flush();
        console.put_echo("y\t\x86");  // a typed line shows its control codes as their glyphs
        EXPECT_TRUE(console.at_line_start());
        console.flush();

        EXPECT_EQ(sink.writes,
                  (std::vector<std::string>{test_support::cat("F =   95.78 Вт/м2", c.line_end),
                                            "(Y/N)? ", test_support::cat("y○Ж", c.line_end)}));
    }
}

constexpr auto kLine = "Вт/м2\r\n"_cp866;
constexpr auto kUnfinished = "°C: "_cp866;
constexpr auto kPrompt = "1. T:   "_cp866;
constexpr auto kTyped = "2\r0\t"_cp866;

// A written text becomes its UTF-8; CR LF becomes LF, CR, BS and BEL alone give nothing, and the
// rest of the control codes show their glyphs. Whether the output stands at the start of a line
// follows the last code that shows anything.
TEST(StreamConsole, WritesPlainUtf8Text) {
    struct Case {
        const char* what;
        std::string_view text;
        std::string_view output;
        bool at_line_start;
    };
    const Case cases[] = {
        {"a line", kLine, "Вт/м2\n", true},
        {"an unfinished line", kUnfinished, "°C: ", false},
        {"nothing", "", "", true},
        {"only codes without a form", "\r\b\a", "", true},
        {"codes without a form after text", "ab\r\b\a", "ab", false},
        {"codes without a form after a line end", "ab\r\n\b\a\r", "ab\n", true},
        {"a lone LF", "\n", "\n", true},
        {"glyphs of other control codes", "\x01\t\x1b\x7f", "☺○←⌂", false},
        {"every width of form", "A\xa0\x01\xff", "Aа☺\u00a0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        StreamConsole console(sink);
        console.put(c.text);
        console.flush();
        ASSERT_EQ(sink.writes.size(), 1u);
        EXPECT_EQ(sink.writes[0], c.output);
        EXPECT_EQ(console.at_line_start(), c.at_line_start);
    }
}

// A typed line is echoed glyph by glyph, control codes included, then a line end; each write
// request reaches the sink whole when it ends, and only then.
TEST(StreamConsole, EchoesLinesAndHandsOverEachWriteRequest) {
    RecordingSink sink;
    StreamConsole console(sink);
    console.put(kPrompt);
    EXPECT_TRUE(sink.writes.empty());
    console.flush();
    console.put_echo(kTyped);
    EXPECT_TRUE(console.at_line_start());
    console.put("x");
    console.put_line_end();
    console.flush();
    EXPECT_EQ(sink.writes, (std::vector<std::string>{"1. T:   ", "2♪0○\nx\n"}));
}

}  // namespace
}  // namespace effrad
