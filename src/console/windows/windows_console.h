// The console services on a Windows console: the screen model, brought onto the console's screen
// buffer at the end of each write request with the console output functions.
#pragma once

#include "console/console.h"
#include "console/screen.h"
#include "console/wincon/cell_painter.h"
#include "console/windows/windows_api.h"

namespace effrad {

class WindowsConsole final : public Console {
public:
    // Draws in `area` of the screen buffer behind `output` (the window visible at start-up, fixed
    // for the run), starting in `attribute` (the console's attribute at start-up). Draws nothing
    // until the first flush.
    WindowsConsole(HANDLE output, SMALL_RECT area, Attribute attribute);

    Screen& screen() { return screen_; }

    void clear_screen() override { screen_.clear(); }
    void set_text_colour(std::uint8_t colour) override { screen_.set_text_colour(colour); }
    void put(std::string_view text) override { screen_.put(text); }
    void put_echo(std::string_view line) override { screen_.put_echo(line); }
    void flush() override;
    bool at_line_start() const override { return screen_.cursor().x == 0; }

private:
    HANDLE output_;
    COORD origin_;  // the text area's top-left cell in the screen buffer
    Screen screen_;
    CellPainter painter_;
    long painted_scrolls_ = 0;  // the screen's scroll count at the last paint
};

}  // namespace effrad
