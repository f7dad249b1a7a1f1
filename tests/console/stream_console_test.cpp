#include "console/stream_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp866.h"
#include "support/cat.h"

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
                  (std::vector<std::string>{testing::cat("F =   95.78 Вт/м2", c.line_end),
                                            "(Y/N)? ", testing::cat("y○Ж", c.line_end)}));
    }
}

}  // namespace
}  // namespace effrad
