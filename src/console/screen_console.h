// The console services on a drawn screen, for every platform: the screen model, shown by the
// platform's presenter at the end of each write request.
#pragma once

#include "console/console.h"
#include "console/presenter.h"
#include "console/screen.h"

namespace effrad {

class ScreenConsole final : public Console {
public:
    // A text area of width × height cells, starting in `attribute`, shown by `presenter`. Nothing
    // is shown until the first flush.
    ScreenConsole(Presenter& presenter, int width, int height,
                  Attribute attribute = kLightGreyOnBlack)
        : presenter_(presenter), screen_(width, height, attribute) {}

    // For the line editor, which draws the echo of the keys into the model itself.
    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }

    void clear_screen() override { screen_.clear(); }
    void set_text_colour(std::uint8_t colour) override { screen_.set_text_colour(colour); }
    void put(std::string_view text) override { screen_.put(text); }
    void put_echo(std::string_view line) override { screen_.put_echo(line); }
    void flush() override { presenter_.present(screen_, screen_.take_scrolled_out()); }
    bool at_line_start() const override { return screen_.cursor().x == 0; }

    // The display changed behind the program's back (a resize, a resume): the whole model is
    // shown again.
    void repaint() {
        presenter_.invalidate();
        flush();
    }

private:
    Presenter& presenter_;
    Screen screen_;
};

}  // namespace effrad
