// The screen model on a Windows console: the cell painter's operations carried out through the
// console's output functions, offset to where the text area lies in the console's screen buffer.
// Pure: the functions are behind ConsoleOutput, which the platform layer implements with the
// console API, so that what happens when the console changes under the program is tested on
// every platform.
//
// The text area starts where the console window is at the start, and is as large as the window
// (the screen model's size). When the screen buffer changes size (the window resized, Windows
// 10's reflow of the buffer, a terminal's own buffer) the window is read anew, the text area
// moves to its top left, keeping its size but painted only as far as the window reaches, and
// everything is drawn again, as on a terminal that was resized. The change is noticed by a
// buffer-size event (invalidate()), by the buffer's size differing from the last one known when
// the screen is presented, or by an output function that refuses, as they do for cells beyond a
// shrunk buffer; a refused paint is repeated once after the window was read anew.
#pragma once

#include <optional>
#include <vector>

#include "console/presenter.h"
#include "console/wincon/cell_painter.h"

namespace effrad {

// What GetConsoleScreenBufferInfo tells of the screen buffer.
struct ConsoleGeometry {
    int buffer_width = 0;
    int buffer_height = 0;
    CellRect window;  // the part shown, in the buffer's cells

    friend bool operator==(const ConsoleGeometry&, const ConsoleGeometry&) = default;
};

// The console output functions the presenter calls, in the screen buffer's cells. Each returns
// false when the console refused the call or did not carry all of it out.
class ConsoleOutput {
public:
    virtual ~ConsoleOutput() = default;
    // GetConsoleScreenBufferInfo; nullopt when it fails.
    virtual std::optional<ConsoleGeometry> geometry() = 0;
    // ScrollConsoleScreenBufferW: the cells of `moved` go to `destination`, clipped to `clip`;
    // the cells they leave within `clip` get `fill`.
    virtual bool scroll(const CellRect& moved, const CellRect& clip, Position destination,
                        ConsoleCell fill) = 0;
    // WriteConsoleOutputW: `cells`, row by row, into `region`.
    virtual bool write(const CellRect& region, const std::vector<ConsoleCell>& cells) = 0;
    // SetConsoleCursorPosition.
    virtual bool set_cursor(Position position) = 0;
};

class ConsolePresenter final : public Presenter {
public:
    // `start`: the console's geometry at the start; the text area is its window.
    ConsolePresenter(ConsoleOutput& output, const ConsoleGeometry& start);

    // The size of the text area, for the screen model.
    int width() const { return width_; }
    int height() const { return height_; }

    // A console has no history: rows scrolled out are only scrolled.
    void present(const Screen& screen, const std::vector<std::vector<Cell>>& scrolled_out) override;
    // A buffer-size event: the window is read anew at the next present().
    void invalidate() override { stale_ = true; }

private:
    // Moves the text area to the window of `geometry` and forgets what the console shows.
    void place(const ConsoleGeometry& geometry);
    // Carries out `paint`; false as soon as the console refuses an operation.
    bool carry_out(const Paint& paint);
    Position in_buffer(int x, int y) const { return {origin_.x + x, origin_.y + y}; }

    ConsoleOutput& output_;
    int width_;
    int height_;
    CellPainter painter_;
    ConsoleGeometry known_;  // the geometry the text area was placed by
    Position origin_;        // the text area's top-left cell in the screen buffer
    bool stale_ = false;
    long painted_scrolls_ = 0;  // the screen's scroll count at the last paint
};

}  // namespace effrad
