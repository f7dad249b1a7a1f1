// A plain transcript of the dialogue kept beside the screen: what the screen shows goes to a
// second console too, and every line read is echoed there as if it had been typed.
#pragma once

#include <optional>
#include <string>

#include "console/console.h"
#include "console/keyboard_lines.h"

namespace effrad {

// Everything written goes to the screen and to the transcript; the screen answers for the cursor.
class TeeConsole final : public Console {
public:
    TeeConsole(Console& screen, Console& transcript) : screen_(screen), transcript_(transcript) {}

    void clear_screen() override {
        screen_.clear_screen();
        transcript_.clear_screen();
    }
    void set_text_colour(std::uint8_t colour) override {
        screen_.set_text_colour(colour);
        transcript_.set_text_colour(colour);
    }
    void put(std::string_view text) override {
        screen_.put(text);
        transcript_.put(text);
    }
    void put_echo(std::string_view line) override {
        screen_.put_echo(line);
        transcript_.put_echo(line);
    }
    void flush() override {
        screen_.flush();
        transcript_.flush();
    }
    bool at_line_start() const override { return screen_.at_line_start(); }

private:
    Console& screen_;
    Console& transcript_;
};

// A stream console on a terminal that shows typed lines itself (its own line editing, as on a
// terminal that cannot be drawn on): the echo of a line is the terminal's, so none is written,
// and the output stands at the start of a row after it.
class TerminalEchoedConsole final : public Console {
public:
    explicit TerminalEchoedConsole(Console& console) : console_(console) {}

    void clear_screen() override { console_.clear_screen(); }
    void set_text_colour(std::uint8_t colour) override { console_.set_text_colour(colour); }
    void put(std::string_view text) override {
        console_.put(text);
        if (!text.empty()) echoed_ = false;
    }
    void put_echo(std::string_view) override { echoed_ = true; }
    void flush() override { console_.flush(); }
    bool at_line_start() const override { return echoed_ || console_.at_line_start(); }

private:
    Console& console_;
    bool echoed_ = false;
};

// Lines from a keyboard whose echo is drawn on the screen only (a line editor's), echoed into the
// transcript as well.
class TranscribedKeyboard final : public KeyboardLines {
public:
    TranscribedKeyboard(KeyboardLines& keyboard, Console& transcript)
        : keyboard_(keyboard), transcript_(transcript) {}

    std::optional<std::string> read_line() override {
        auto line = keyboard_.read_line();
        if (line) {
            transcript_.put_echo(*line);
            transcript_.flush();
        }
        return line;
    }

private:
    KeyboardLines& keyboard_;
    Console& transcript_;
};

}  // namespace effrad
