/*
 * Keeps the cells row after row in one vector, with a cursor that each put leaves inside the grid:
 * a character is stored first, then settle_cursor() wraps and scrolls. Rows lost to scrolling or
 * clearing gather in one list until take_scrolled_out() hands them over.
 */
#include "console/screen.h"

#include <algorithm>
#include <utility>

namespace effrad {

namespace {
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
}  // namespace

Screen::Screen(int width, int height, Attribute attribute)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
             Cell{' ', attribute}),
      attribute_(attribute) {}

void Screen::clear() {
    // The rows down to the last that holds something leave the area as scrolled-out rows do, so
    // that a terminal keeps what was shown in its history.
    const auto row = static_cast<std::ptrdiff_t>(width_);
    // Only trailing blank rows are dropped, whatever their colour: with text in rows 0 and 2, rows
    // 0 to 2 are kept, the blank row 1 included.
    auto end = cells_.end();
    while (end != cells_.begin() &&
           std::all_of(end - row, end, [](const Cell& cell) { return cell.code == ' '; })) {
        end -= row;
    }
    for (auto start = cells_.begin(); start != end; start += row)
        scrolled_out_.emplace_back(start, start + row);
    std::fill(cells_.begin(), cells_.end(), Cell{' ', attribute_});
    cursor_ = {0, 0};
}

void Screen::set_text_colour(std::uint8_t colour) {
    // Colour 0x4C on attribute 0x17 gives 0x0C | 0x10 = 0x1C: the background in `colour` is
    // ignored.
    attribute_ = static_cast<Attribute>((colour & 0x8F) | (attribute_ & 0x70));
}

void Screen::put(std::uint8_t byte) {
    switch (byte) {
        case kCarriageReturn:
            cursor_.x = 0;
            break;
        case kLineFeed:
            ++cursor_.y;
            break;
        case kBackspace:
            if (cursor_.x > 0) --cursor_.x;
            break;
        case kBell:
            break;
        default:
            cells_[index(cursor_)] = Cell{byte, attribute_};
            ++cursor_.x;
            break;
    }
    settle_cursor();
}

void Screen::put(std::string_view text) {
    for (const char c : text)
        put(static_cast<std::uint8_t>(c));
}

void Screen::put_glyph(std::uint8_t code) {
    cells_[index(cursor_)] = Cell{code, attribute_};
    ++cursor_.x;
    settle_cursor();
}

void Screen::settle_cursor() {
    // The wrap comes at once, not with the next character: a CR LF after a completely filled row
    // therefore leaves an empty row.
    if (cursor_.x >= width_) {
        cursor_.x = 0;
        ++cursor_.y;
    }
    while (cursor_.y >= height_) {
        scroll_up();
        --cursor_.y;
    }
}

void Screen::scroll_up() {
    const auto row = static_cast<std::ptrdiff_t>(width_);
    // Copied before the move below overwrites the top row.
    scrolled_out_.emplace_back(cells_.begin(), cells_.begin() + row);
    std::move(cells_.begin() + row, cells_.end(), cells_.begin());
    std::fill(cells_.end() - row, cells_.end(), Cell{' ', attribute_});
    ++scroll_count_;
}

int Screen::last_used_row() const {
    for (int y = height_ - 1; y >= 0; --y) {
        if (cursor_.y == y && cursor_.x > 0) return y;
        for (int x = 0; x < width_; ++x) {
            const Cell& c = cell({x, y});
            // A blank's foreground cannot be seen, so only the background bits count.
            if (c.code != ' ' || (c.attribute & 0xF0) != 0) return y;
        }
    }
    return -1;
}

std::vector<std::vector<Cell>> Screen::take_scrolled_out() {
    // The list is left empty, so no row is handed over twice.
    return std::exchange(scrolled_out_, {});
}

}  // namespace effrad
