#include "console/vt/terminal_renderer.h"

#include <algorithm>
#include <utility>

#include "console/cp866.h"

namespace effrad {

namespace {

// The console palette counts bit 0 as blue and bit 2 as red; ANSI colours count the other way.
int ansi_colour(int colour) {
    return ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2);
}

int foreground_code(Attribute a) {
    const int colour = a & 0x0F;
    return (colour < 8 ? 30 : 90) + ansi_colour(colour & 7);
}

int background_code(Attribute a) {
    return ((a & 0x80) != 0 ? 100 : 40) + ansi_colour((a >> 4) & 7);
}

}  // namespace

TerminalRenderer::TerminalRenderer(int columns, int rows) : columns_(columns), rows_(rows) {}

void TerminalRenderer::resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    invalidate();
}

void TerminalRenderer::invalidate() {
    std::fill(front_.begin(), front_.end(), std::nullopt);
    cursor_.reset();
    pen_.reset();
}

std::optional<Cell>& TerminalRenderer::shown(Position p) {
    return front_[static_cast<std::size_t>(p.y) * static_cast<std::size_t>(width_) +
                  static_cast<std::size_t>(p.x)];
}

std::string TerminalRenderer::render(const Screen& screen,
                                     const std::vector<std::vector<Cell>>& scrolled_out) {
    out_.clear();
    if (screen.width() != width_ || screen.height() != height_) {
        width_ = screen.width();
        height_ = screen.height();
        front_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
                      std::nullopt);
    }
    if (!history_pushed_) {
        history_pushed_ = true;
        if (rows_ > 0) {
            out_ += "\x1b[" + std::to_string(rows_) + ";1H";
            out_.append(static_cast<std::size_t>(rows_), '\n');
        }
        invalidate();
    }
    for (const auto& lost_row : scrolled_out)
        scroll_terminal(lost_row);

    const int visible_width = std::min(width_, columns_);
    const int visible_height = std::min(height_, rows_);
    for (int y = 0; y < visible_height; ++y) {
        for (int x = 0; x < visible_width; ++x) {
            const Cell& cell = screen.cell({x, y});
            if (shown({x, y}) != cell) draw_cell({x, y}, cell);
        }
    }
    if (visible_width > 0 && visible_height > 0) {
        const Position cursor = screen.cursor();
        move_to({std::min(cursor.x, visible_width - 1), std::min(cursor.y, visible_height - 1)});
    }
    return std::exchange(out_, {});
}

// Scrolls the terminal itself when its rows are the model's, so that the row leaving the top goes
// into the terminal's history showing what the model held; otherwise the diff redraws whatever
// moved.
void TerminalRenderer::scroll_terminal(const std::vector<Cell>& lost_row) {
    if (rows_ != height_) return;
    const int visible_width = std::min(width_, columns_);
    for (int x = 0; x < visible_width; ++x) {
        const Cell& cell = lost_row[static_cast<std::size_t>(x)];
        if (shown({x, 0}) != cell) draw_cell({x, 0}, cell);
    }
    move_to({0, height_ - 1});
    out_ += '\n';
    cursor_.reset();  // the column depends on the terminal's output settings
    std::move(front_.begin() + width_, front_.end(), front_.begin());
    std::fill(front_.end() - width_, front_.end(), std::nullopt);
}

void TerminalRenderer::draw_cell(Position p, const Cell& cell) {
    move_to(p);
    set_pen(cell.attribute);
    append_cp866_as_utf8(out_, cell.code);
    shown(p) = cell;
    // After the last column the terminal waits to wrap: its cursor is best placed anew.
    if (p.x + 1 < columns_) {
        cursor_ = Position{p.x + 1, p.y};
    } else {
        cursor_.reset();
    }
}

void TerminalRenderer::move_to(Position p) {
    if (cursor_ == p) return;
    if (cursor_ && cursor_->y == p.y && cursor_->x < p.x) {
        const int n = p.x - cursor_->x;
        out_ += n == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(n) + "C";
    } else {
        out_ += "\x1b[" + std::to_string(p.y + 1) + ";" + std::to_string(p.x + 1) + "H";
    }
    cursor_ = p;
}

void TerminalRenderer::set_pen(Attribute attribute) {
    if (pen_ == attribute) return;
    const std::string foreground = std::to_string(foreground_code(attribute));
    const std::string background = std::to_string(background_code(attribute));
    if (!pen_) {
        out_ += "\x1b[0;" + foreground + ";" + background + "m";
    } else if (foreground_code(*pen_) != foreground_code(attribute) &&
               background_code(*pen_) != background_code(attribute)) {
        out_ += "\x1b[" + foreground + ";" + background + "m";
    } else if (foreground_code(*pen_) != foreground_code(attribute)) {
        out_ += "\x1b[" + foreground + "m";
    } else {
        out_ += "\x1b[" + background + "m";
    }
    pen_ = attribute;
}

}  // namespace effrad
