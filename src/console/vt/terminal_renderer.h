// Turns the screen model into the bytes that make a terminal show it.
//
// Escape sequences this renderer sends (and nothing else but UTF-8 text and LF):
//   ESC [ row ; col H    CUP  put the cursor on a cell (1-based)
//   ESC [ n C            CUF  move the cursor n cells right on its row
//   ESC [ 0 ; fg ; bg m  SGR  set both colours from a clean pen (first use, or after a repaint)
//   ESC [ fg ; bg m      SGR  set both colours
//   ESC [ fg m           SGR  set the foreground: 30–37 for colours 0–7, 90–97 for 8–15
//   ESC [ bg m           SGR  set the background: 40–47, or 100–107 with the bright-background bit
// LF on the bottom row scrolls the terminal, so rows leaving the top go into its history.
// Every cell is drawn with explicit colours, never the terminal's defaults and never bold in place
// of bright, so the program looks the same whatever the terminal's theme; blank cells are written
// as blanks, since background-colour erase is not something every terminal does.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "console/vt/sequences.h"

namespace effrad {

class TerminalRenderer {
public:
    // The terminal's visible size, in cells.
    TerminalRenderer(int columns, int rows);

    // The bytes that bring the terminal from what it shows to what `screen` holds: only cells that
    // changed, colours only when they change, and the cursor left at the model's cursor.
    // `scrolled_out` are the rows that scrolled out of the screen since the last call, oldest
    // first: the terminal scrolls them into its history. The first call first scrolls whatever
    // the terminal showed before into its history.
    std::string render(const Screen& screen, const std::vector<std::vector<Cell>>& scrolled_out);

    // The terminal has a new visible size and its content may have moved: everything visible is
    // drawn anew by the next render; nothing is ever sent outside the visible size.
    void resize(int columns, int rows);

    // The terminal's content is unknown (the program was stopped and resumed): the next render
    // draws everything anew.
    void invalidate();

private:
    void scroll_terminal(const std::vector<Cell>& lost_row);
    void draw_cell(Position p, const Cell& cell);
    void move_to(Position p);
    void set_pen(Attribute attribute);
    std::optional<Cell>& shown(Position p);

    int columns_;
    int rows_;
    bool history_pushed_ = false;
    int width_ = 0;  // the size of the model the front buffer mirrors
    int height_ = 0;
    std::vector<std::optional<Cell>> front_;  // what the terminal shows; nullopt: unknown
    std::optional<Position> cursor_;          // nullopt: unknown, or waiting to wrap
    std::optional<Attribute> pen_;
    std::string out_;
};

}  // namespace effrad
