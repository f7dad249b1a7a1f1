// The console when standard output is not a terminal: plain UTF-8 text, so that the output is a
// readable transcript of the dialogue.
#pragma once

#include <string>

#include "console/console.h"
#include "text/byte_stream.h"
#include "text/cp866.h"

namespace effrad {

// A line end becomes `line_end` ("\n" on Unix, "\r\n" on Windows; no other); clearing, colours,
// BS and BEL write nothing; there is no text area, hence no wrap and no scroll. Each write request
// reaches the sink when it ends.
class StreamConsole final : public Console {
public:
    explicit StreamConsole(ByteSink& sink, std::string_view line_end = "\n");

    void clear_screen() override {}
    void set_text_colour(std::uint8_t) override {}
    void put(std::string_view text) override;
    void put_echo(std::string_view line) override;
    void flush() override;
    bool at_line_start() const override { return at_line_start_; }

private:
    ByteSink& sink_;
    std::string_view line_end_;
    const Utf8Forms& forms_;  // what each code becomes in the stream
    std::string pending_;
    bool at_line_start_ = true;
};

}  // namespace effrad
