#include "console/stream_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp866.h"

namespace effrad {
namespace {

// Keeps every write request the console hands over.
class MemorySink final : public ByteSink {
public:
    void write(std::string_view bytes) override { requests.emplace_back(bytes); }
    std::vector<std::string> requests;
};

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
        MemorySink sink;
        StreamConsole console(sink);
        console.put(c.text);
        console.flush();
        ASSERT_EQ(sink.requests.size(), 1u);
        EXPECT_EQ(sink.requests[0], c.output);
        EXPECT_EQ(console.at_line_start(), c.at_line_start);
    }
}

// A typed line is echoed glyph by glyph, control codes included, then a line end; each write
// request reaches the sink whole when it ends, and only then.
TEST(StreamConsole, EchoesLinesAndHandsOverEachWriteRequest) {
    MemorySink sink;
    StreamConsole console(sink);
    console.put(kPrompt);
    EXPECT_TRUE(sink.requests.empty());
    console.flush();
    console.put_echo(kTyped);
    EXPECT_TRUE(console.at_line_start());
    console.put("x");
    console.put_line_end();
    console.flush();
    EXPECT_EQ(sink.requests, (std::vector<std::string>{"1. T:   ", "2♪0○\nx\n"}));
}

}  // namespace
}  // namespace effrad
