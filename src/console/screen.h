// The screen model: the single source of truth for what the text area shows. Text, the echo of
// typed keys, clearing and scrolling all change it through one character writer; a renderer only
// translates its state into bytes for a terminal.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace effrad {

// Colour byte of a cell: foreground 0–15 in bits 0–3 (bit 0 blue, bit 1 green, bit 2 red, bit 3
// bright), background 0–7 in bits 4–6, bright background in bit 7.
using Attribute = std::uint8_t;

inline constexpr Attribute kLightGreyOnBlack = 0x07;

struct Cell {
    std::uint8_t code = ' ';  // CP866
    Attribute attribute = kLightGreyOnBlack;

    friend bool operator==(const Cell&, const Cell&) = default;
};

// A column and a row of the text area, both from 0.
struct Position {
    int x = 0;
    int y = 0;

    friend bool operator==(const Position&, const Position&) = default;
};

class Screen {
public:
    // A text area of width × height blank cells (both at least 1), the cursor at the top left.
    Screen(int width, int height, Attribute attribute = kLightGreyOnBlack);

    int width() const { return width_; }
    int height() const { return height_; }
    const Cell& cell(Position p) const { return cells_[index(p)]; }
    Position cursor() const { return cursor_; }
    Attribute attribute() const { return attribute_; }

    // Every cell becomes a blank in the current attribute; the cursor goes to the top left. The
    // rows down to the last one holding a character other than a blank count as scrolled out.
    void clear();

    // The foreground and the bright-background bit come from `colour`, the background colour
    // stays: attribute := (colour AND 0x8F) OR (attribute AND 0x70).
    void set_text_colour(std::uint8_t colour);

    // The character writer: CR returns to the left edge, LF goes down a row, BS goes left (never
    // past the edge, erasing nothing), BEL does nothing; every other byte becomes a cell.
    void put(std::uint8_t byte);
    void put(std::string_view text);
    void put_line_end() { put("\r\n"); }

    // Draws the glyph of `code` as a cell, whatever the code: used for the echo of typed keys, so
    // that a typed control character shows as one cell like a letter.
    void put_glyph(std::uint8_t code);
    // The echo of a typed line: each code as its glyph, then a line end.
    void put_echo(std::string_view line) {
        for (const char c : line)
            put_glyph(static_cast<std::uint8_t>(c));
        put_line_end();
    }

    // For the line editor: place the cursor, and blank one cell in the current attribute.
    void set_cursor(Position p) { cursor_ = p; }
    void erase_cell(Position p) { cells_[index(p)] = Cell{' ', attribute_}; }

    // The lowest row that shows anything: a character other than a blank, a background other
    // than black, or the cursor past the row's first column. -1 when the whole area is empty.
    int last_used_row() const;

    // How many times the text area has scrolled since it was made.
    long scroll_count() const { return scroll_count_; }

    // The rows that left the area since the last call, oldest first, whether they scrolled out
    // at the top or a clear gave them up: a renderer puts them into the terminal's own history.
    std::vector<std::vector<Cell>> take_scrolled_out();

private:
    std::size_t index(Position p) const {
        return static_cast<std::size_t>(p.y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(p.x);
    }
    // Wraps after the last column and scrolls while the cursor is below the bottom row.
    void settle_cursor();
    void scroll_up();

    int width_;
    int height_;
    std::vector<Cell> cells_;
    Position cursor_;
    Attribute attribute_;
    long scroll_count_ = 0;
    std::vector<std::vector<Cell>> scrolled_out_;
};

}  // namespace effrad
