// Test doubles for the console services and the keyboard line input: a console that records what
// is written as a UTF-8 transcript, and a keyboard that types given lines.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keyboard_lines.h"
#include "text/cp866.h"

namespace effrad::test_support {

inline std::string to_utf8(std::string_view cp866) {
    std::string out;
    for (const char c : cp866)
        append_cp866_as_utf8(out, static_cast<std::uint8_t>(c));
    return out;
}

// Records a transcript: texts as UTF-8, a line end as "\n", "[clear]" and "[colour N]" for the
// screen operations, "|" for the end of each write request.
class RecordingConsole final : public Console {
public:
    void clear_screen() override { transcript += "[clear]"; }
    void set_text_colour(std::uint8_t colour) override {
        transcript += "[colour " + std::to_string(colour) + "]";
    }
    void put(std::string_view text) override {
        for (const char c : text) {
            if (c == '\n') {
                transcript += '\n';
                line_start_ = true;
            } else if (c != '\r') {
                append_cp866_as_utf8(transcript, static_cast<std::uint8_t>(c));
                line_start_ = false;
            }
        }
    }
    void put_echo(std::string_view line) override {
        transcript += to_utf8(line) + "\n";
        line_start_ = true;
    }
    void flush() override { transcript += "|"; }
    bool at_line_start() const override { return line_start_; }

    std::string transcript;

private:
    bool line_start_ = true;
};

// Types the given lines (UTF-8 in the test, CP866 to the program), echoing each on the console.
class ScriptedKeyboard final : public KeyboardLines {
public:
    ScriptedKeyboard(Console& console, std::vector<std::string> utf8_lines) : console_(console) {
        for (auto& line : utf8_lines)
            lines_.push_back(std::move(line));
    }

    std::optional<std::string> read_line() override {
        if (lines_.empty()) return std::nullopt;
        std::string line;
        Utf8Decoder decoder;
        for (const char c : lines_.front()) {
            for (const char32_t u : decoder.feed(static_cast<std::uint8_t>(c)))
                line.push_back(static_cast<char>(to_cp866(u)));
        }
        lines_.pop_front();
        console_.put_echo(line);
        console_.flush();
        return line;
    }

    std::size_t remaining() const { return lines_.size(); }

private:
    Console& console_;
    std::deque<std::string> lines_;
};

}  // namespace effrad::test_support
