// Turns the screen model into the bytes that make a terminal show it.
//
// Escape sequences this renderer sends (and nothing else but UTF-8 text, CR, LF and BS):
//   ESC [ row ; col H    CUP  put the cursor on a cell (1-based; ESC [ row H for column 1,
//                             ESC [ H for the top left)
//   ESC [ n A, ESC [ n B CUU, CUD  move the cursor n rows up or down, keeping its column
//   ESC [ n C, ESC [ n D CUF, CUB  move the cursor n cells right or left on its row (ESC [ C and
//                             ESC [ D for one)
//   ESC [ 0 ; fg ; bg m  SGR  set both colours from a clean pen (first use, or after a repaint)
//   ESC [ fg ; bg m      SGR  set both colours
//   ESC [ fg m           SGR  set the foreground: 30–37 for colours 0–7, 90–97 for 8–15
//   ESC [ bg m           SGR  set the background: 40–47, or 100–107 with the bright-background bit
// Only on a terminal that erases with the background colour (terminfo's bce):
//   ESC [ J              ED   erase from the cursor to the end of the screen
//   ESC [ K              EL   erase from the cursor to the end of its row
//   ESC [ n X            ECH  erase n cells from the cursor on (ESC [ X for one)
// LF on the bottom row scrolls the terminal, so rows leaving the top go into its history. Every
// cell is drawn with explicit colours, never the terminal's defaults and never bold in place of
// bright, so the program looks the same whatever the terminal's theme. Blank cells are erased
// where the terminal erases with the colours set (bce); elsewhere they are written as blanks,
// since an erase there would show the terminal's own background.
//
// The cursor takes the shortest way: CR, LF and BS, CUF and the other relative moves with a
// count, the cells in between written again when that is shorter still, CUP only when it is the
// shortest. What LF does to the column depends on the terminal's output settings (ONLCR), so the
// column is taken as unknown after a bare LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "console/vt/sequences.h"

namespace effrad {

// What the terminal can do beyond the basic sequences above.
struct TerminalCapabilities {
    // Erasing and scrolling fill cells with the background colour (and, in practice, the
    // foreground) set at the time: terminfo's bce.
    bool background_colour_erase = false;
};

class TerminalRenderer {
public:
    // The terminal's visible size, in cells.
    TerminalRenderer(int columns, int rows, TerminalCapabilities capabilities = {});

    // The bytes that bring the terminal from what it shows to what `screen` holds: only cells that
    // changed, colours only when they change, and the cursor left at the model's cursor.
    // `scrolled_out` are the rows that left the screen since the last call, oldest first (rows
    // that scrolled out at the top, and those a clear gave up): the terminal scrolls them into its
    // history. The first call first scrolls whatever the terminal showed before into its history.
    std::string render(const Screen& screen, const std::vector<std::vector<Cell>>& scrolled_out);

    // The terminal has a new visible size and its content may have moved: everything visible is
    // drawn anew by the next render; nothing is ever sent outside the visible size.
    void resize(int columns, int rows);

    // The terminal's content is unknown (the program was stopped and resumed): the next render
    // draws everything anew.
    void invalidate();

private:
    void push_history(Attribute blank);
    void scroll_terminal(const std::vector<Cell>& lost_row, Attribute blank);
    bool draw_row(const Screen& screen, int y, int visible_width);
    bool erase_to_end(const Screen& screen, Position p, int visible_width, int visible_height);
    bool erase_run(const Screen& screen, Position p, int visible_width);
    void draw_cell(Position p, const Cell& cell);
    void move_to(Position p);
    void move_to_row(int y);
    // The bytes of the shortest way along row `y` from column `from` to `to` (to > from), or
    // from anywhere when `from` is unknown; appended to `out` when it is given.
    int horizontal_move(std::optional<int> from, int to, int y, std::string* out) const;
    void set_pen(Attribute attribute);
    std::optional<Cell>& shown(Position p) {
        return front_[static_cast<std::size_t>(p.y) * static_cast<std::size_t>(width_) +
                      static_cast<std::size_t>(p.x)];
    }
    const std::optional<Cell>& shown(Position p) const {
        return front_[static_cast<std::size_t>(p.y) * static_cast<std::size_t>(width_) +
                      static_cast<std::size_t>(p.x)];
    }
    void mark_shown(Position from, Position to, const Cell& cell);

    int columns_;
    int rows_;
    TerminalCapabilities capabilities_;
    bool history_pushed_ = false;
    bool repaint_ = false;
    int width_ = 0;  // the size of the model the front buffer mirrors
    int height_ = 0;
    std::vector<std::optional<Cell>> front_;  // what the terminal shows; nullopt: unknown
    std::optional<int> cursor_x_;             // nullopt: unknown, or waiting to wrap
    std::optional<int> cursor_y_;
    std::optional<Attribute> pen_;
    std::string out_;
};

}  // namespace effrad
