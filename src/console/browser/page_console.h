// The console in a web page: the screen model, drawn by the VT renderer into the page's terminal
// widget (xterm.js) after each write request, and lines typed into the widget, decoded as a
// terminal's keys and edited with the line editor.
#pragma once

#include <optional>
#include <string>

#include "console/console.h"
#include "console/keyboard_lines.h"
#include "console/screen.h"
#include "console/vt/key_decoder.h"
#include "console/vt/terminal_renderer.h"

namespace effrad {

// The widget's size: the console's classic text area.
inline constexpr int kPageColumns = 80;
inline constexpr int kPageRows = 25;

// The exit status of a run ended by Ctrl+C, as a shell reports a process ended by SIGINT.
inline constexpr int kExitInterrupted = 130;

class PageConsole final : public Console {
public:
    PageConsole();

    Screen& screen() { return screen_; }

    void clear_screen() override { screen_.clear(); }
    void set_text_colour(std::uint8_t colour) override { screen_.set_text_colour(colour); }
    void put(std::string_view text) override { screen_.put(text); }
    void put_echo(std::string_view line) override { screen_.put_echo(line); }
    void flush() override;
    bool at_line_start() const override { return screen_.cursor().x == 0; }

    // The widget's own colours back and its cursor at the start of the row below the last one in
    // use, as a terminal is left when a program ends: where the page continues.
    void finish();

private:
    Screen screen_;
    TerminalRenderer renderer_;
};

class PageKeyboard final : public KeyboardLines {
public:
    explicit PageKeyboard(PageConsole& console) : console_(console) {}

    // Keys typed ahead (or pasted) stay for the lines that follow. Ctrl+C ends the program at
    // once, with the widget left as at any end.
    std::optional<std::string> read_line() override;

private:
    void fetch();

    PageConsole& console_;
    KeyDecoder decoder_;
    std::string pending_;
    std::size_t next_ = 0;
};

}  // namespace effrad
