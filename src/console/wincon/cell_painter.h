// Turns the screen model into the operations that make a Windows console's text area show it:
// the cells that changed, written as one rectangle; a scroll of the text area when that leaves
// less to write; the cursor when it moved. Pure: the platform layer carries each operation out
// with one console call, offset to where the text area lies in the console's screen buffer.
//
//   ScrollUp   ScrollConsoleScreenBufferW: rows `rows`… of `area` move to its top, clipped to
//              `area`; the rows freed at the bottom get `fill`
//   CellWrite  WriteConsoleOutputW: the cells of `rect`, row by row
//   cursor     SetConsoleCursorPosition
//
// Cells carry their character as UTF-16 (the CP866 glyph of the code, so the console shows the
// same characters whatever its code page) and the model's attribute unchanged. Nothing is ever
// written outside the part of the text area the console can show (all of it, unless the console
// shrank: see resize()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/screen.h"

namespace effrad {

// One cell as the console holds it (a CHAR_INFO).
struct ConsoleCell {
    char16_t character = u' ';
    std::uint16_t attribute = kLightGreyOnBlack;

    friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

// A rectangle of the text area, its edges included, counted from 0 at the area's top left.
struct CellRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    friend bool operator==(const CellRect&, const CellRect&) = default;
};

struct ScrollUp {
    CellRect area;  // the part of the text area painted
    int rows = 0;
    ConsoleCell fill;
};

struct CellWrite {
    CellRect rect;
    std::vector<ConsoleCell> cells;  // rect.width() × rect.height(), row by row
};

struct Paint {
    std::optional<ScrollUp> scroll;  // first
    std::vector<CellWrite> writes;   // then these, in order
    std::optional<Position> cursor;  // last
};

// What one CP866 cell of the model is on the console.
ConsoleCell console_cell(const Cell& cell);

class CellPainter {
public:
    // One write carries at most this many cells (16 KiB), well below the size a console call
    // takes; a larger change is written in bands of whole rows.
    static constexpr int kMaxCellsPerWrite = 4096;

    // A text area of width × height cells whose content is unknown until the first paint.
    CellPainter(int width, int height);

    // The operations that bring the console from what it shows to what `screen` (of the painter's
    // size) holds. `scrolled_rows`: how many rows the screen scrolled since the last paint.
    // Assumes the operations are then carried out.
    Paint paint(const Screen& screen, std::size_t scrolled_rows);

    // The console shows only `columns` × `rows` cells of the text area now, from its top left
    // (the console shrank; more than the text area counts as all of it): nothing is painted
    // outside them, the cursor is held inside them, and what they show is unknown, as after
    // invalidate().
    void resize(int columns, int rows);

    // What the console shows is unknown (it changed behind the painter's back, or an operation
    // was refused): the next paint writes every cell and places the cursor.
    void invalidate();

private:
    using Front = std::vector<std::optional<ConsoleCell>>;

    // The smallest rectangle holding every cell where `front` differs from `screen`.
    std::optional<CellRect> changed(const Front& front, const Screen& screen) const;
    Front scrolled(int rows, ConsoleCell fill) const;
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    int area_width_;  // the text area
    int area_height_;
    int width_;  // the part of it painted
    int height_;
    Front front_;                     // what the console shows; nullopt: unknown
    std::optional<Position> cursor_;  // nullopt: unknown
};

}  // namespace effrad
