#include "console/vt/terminal_renderer.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <utility>

#include "text/cp866.h"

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

void append_number(std::string& out, int n) {
    char digits[12];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, end);
}

int digit_count(int n) {
    int count = 1;
    for (; n >= 10; n /= 10)
        ++count;
    return count;
}

// ESC [ n final, the count left out when it is 1 (the default of every sequence used so).
void append_counted(std::string& out, int n, char final_byte) {
    out += "\x1b[";
    if (n != 1) append_number(out, n);
    out += final_byte;
}

int counted_size(int n) {
    return 3 + (n == 1 ? 0 : digit_count(n));
}

// CUP, with what can be left out left out.
void append_cursor_position(std::string& out, Position p) {
    out += "\x1b[";
    if (p.x > 0 || p.y > 0) append_number(out, p.y + 1);
    if (p.x > 0) {
        out += ';';
        append_number(out, p.x + 1);
    }
    out += 'H';
}

int cursor_position_size(Position p) {
    return 3 + (p.x > 0 || p.y > 0 ? digit_count(p.y + 1) : 0) +
           (p.x > 0 ? 1 + digit_count(p.x + 1) : 0);
}

bool is_blank(const Cell& cell) {
    return cell.code == ' ';
}

constexpr int kNoWay = INT_MAX / 4;  // the cost of a way that cannot be taken

}  // namespace

TerminalRenderer::TerminalRenderer(int columns, int rows, TerminalCapabilities capabilities)
    : columns_(columns), rows_(rows), capabilities_(capabilities) {}

void TerminalRenderer::resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    invalidate();
}

void TerminalRenderer::invalidate() {
    std::fill(front_.begin(), front_.end(), std::nullopt);
    cursor_x_.reset();
    cursor_y_.reset();
    pen_.reset();
    repaint_ = true;
}

// Records `cell` as shown from `from` to `to` (exclusive) in reading order, within the visible
// part of the model.
void TerminalRenderer::mark_shown(Position from, Position to, const Cell& cell) {
    const int visible_width = std::min(width_, columns_);
    for (Position p = from; p.y < to.y || (p.y == to.y && p.x < to.x);) {
        if (p.x < visible_width) shown(p) = cell;
        if (++p.x == width_) p = {0, p.y + 1};
    }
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
    // The colours of the model's blanks: a clear or a scroll leaves them at the bottom.
    const Cell& corner = screen.cell({width_ - 1, height_ - 1});
    const Attribute blank = is_blank(corner) ? corner.attribute : screen.attribute();
    if (!history_pushed_) {
        history_pushed_ = true;
        invalidate();
        push_history(blank);
    }
    for (const auto& lost_row : scrolled_out)
        scroll_terminal(lost_row, blank);

    const int visible_width = std::min(width_, columns_);
    const int visible_height = std::min(height_, rows_);
    if (visible_width <= 0 || visible_height <= 0) return std::exchange(out_, {});
    if (repaint_ && capabilities_.background_colour_erase) {
        set_pen(blank);
        move_to({0, 0});
        out_ += "\x1b[J";
        mark_shown({0, 0}, {0, visible_height}, Cell{' ', blank});
    }
    repaint_ = false;

    for (int y = 0; y < visible_height; ++y) {
        if (!draw_row(screen, y, visible_width)) break;
    }
    const Position cursor = screen.cursor();
    move_to({std::min(cursor.x, visible_width - 1), std::min(cursor.y, visible_height - 1)});
    return std::exchange(out_, {});
}

// The terminal's content, whatever it was, scrolls into its history: every row of it goes up
// by a line feed on the bottom row. On a bce terminal the rows that come in are blanks in the
// colours set.
void TerminalRenderer::push_history(Attribute blank) {
    if (rows_ <= 0) return;
    set_pen(blank);
    move_to_row(rows_ - 1);
    out_.append(static_cast<std::size_t>(rows_), '\n');
    cursor_x_.reset();
    if (capabilities_.background_colour_erase) {
        mark_shown({0, 0}, {0, std::min(height_, rows_)}, Cell{' ', blank});
        repaint_ = false;
    }
}

// Scrolls the terminal itself when its rows are the model's, so that the row leaving the top goes
// into the terminal's history showing what the model held; otherwise the diff redraws whatever
// moved.
void TerminalRenderer::scroll_terminal(const std::vector<Cell>& lost_row, Attribute blank) {
    if (rows_ != height_) return;
    const int visible_width = std::min(width_, columns_);
    for (int x = 0; x < visible_width; ++x) {
        const Cell& cell = lost_row[static_cast<std::size_t>(x)];
        if (shown({x, 0}) != cell) draw_cell({x, 0}, cell);
    }
    if (capabilities_.background_colour_erase) set_pen(blank);
    move_to_row(height_ - 1);
    out_ += '\n';
    cursor_x_.reset();  // the column depends on the terminal's output settings
    std::move(front_.begin() + width_, front_.end(), front_.begin());
    std::fill(front_.end() - width_, front_.end(), std::nullopt);
    if (capabilities_.background_colour_erase) {
        mark_shown({0, height_ - 1}, {0, height_}, Cell{' ', blank});
    }
}

// Draws what differs in row `y`. False when an erase to the end of the screen has done the rest.
bool TerminalRenderer::draw_row(const Screen& screen, int y, int visible_width) {
    const int visible_height = std::min(height_, rows_);
    const Cell* model = &screen.cell({0, y});
    const std::optional<Cell>* terminal =
        &front_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_)];
    for (int x = 0; x < visible_width;) {
        const Cell& cell = model[x];
        if (terminal[x] == cell) {
            ++x;
            continue;
        }
        if (capabilities_.background_colour_erase && is_blank(cell)) {
            // Blanks to the end of the row, and more to draw below: perhaps blanks to the end of
            // the screen.
            int end = x + 1;
            while (end < visible_width && model[end] == cell)
                ++end;
            const bool more_below =
                y + 1 < visible_height &&
                terminal[width_] != model[width_];  // the first cell of the next row differs
            if (end == visible_width && more_below &&
                erase_to_end(screen, {x, y}, visible_width, visible_height)) {
                return false;
            }
            if (erase_run(screen, {x, y}, visible_width)) {
                while (x < visible_width && terminal[x] == model[x])
                    ++x;
                continue;
            }
        }
        draw_cell({x, y}, cell);
        ++x;
    }
    return true;
}

// When from `p` on every visible cell of the model is the blank at `p`, and more than a few of them
// differ from what the terminal shows, one erase to the end of the screen draws them.
bool TerminalRenderer::erase_to_end(const Screen& screen, Position p, int visible_width,
                                    int visible_height) {
    const Cell& cell = screen.cell(p);
    int differing = 0;
    for (Position q = p; q.y < visible_height;) {
        if (screen.cell(q) != cell) return false;
        if (shown(q) != cell) ++differing;
        if (++q.x == visible_width) q = {0, q.y + 1};
    }
    if (differing <= 3) return false;
    move_to(p);
    set_pen(cell.attribute);
    out_ += "\x1b[J";
    mark_shown(p, {0, visible_height}, cell);
    return true;
}

// The blanks from `p` on in its row: erased when that is shorter than writing them, by an erase
// to the end of the row or of so many cells. The cursor stays where it is.
bool TerminalRenderer::erase_run(const Screen& screen, Position p, int visible_width) {
    const Cell& cell = screen.cell(p);
    int end = p.x;
    int last_differing = p.x;
    for (; end < visible_width && screen.cell({end, p.y}) == cell; ++end) {
        if (shown({end, p.y}) != cell) last_differing = end;
    }
    const int count = last_differing - p.x + 1;  // written as blanks: a byte each
    const int erase_characters = counted_size(count);
    const int erase_line = end == visible_width ? 3 : kNoWay;
    if (std::min(erase_characters, erase_line) >= count) return false;
    move_to(p);
    set_pen(cell.attribute);
    if (erase_line <= erase_characters) {
        out_ += "\x1b[K";
        mark_shown(p, {visible_width, p.y}, cell);
    } else {
        append_counted(out_, count, 'X');
        mark_shown(p, {p.x + count, p.y}, cell);
    }
    return true;
}

void TerminalRenderer::draw_cell(Position p, const Cell& cell) {
    move_to(p);
    set_pen(cell.attribute);
    out_ += kCp866ToUtf8[cell.code].view();
    shown(p) = cell;
    // After the last column the terminal waits to wrap: its column is best taken anew. Some
    // terminals (libvterm) end that wait only by a move that changes the position, which on a
    // terminal of one column CR never does: there the cursor steps to another row at once.
    if (p.x + 1 < columns_) {
        cursor_x_ = p.x + 1;
    } else if (columns_ == 1 && rows_ > 1) {
        if (p.y + 1 < rows_) {
            out_ += "\r\n";
            cursor_y_ = p.y + 1;
        } else {
            out_ += "\x1b[A";
            cursor_y_ = p.y - 1;
        }
        cursor_x_ = 0;
    } else {
        cursor_x_.reset();
    }
}

// The shortest of: CUP; CUP to the start of the row and on from there; a vertical move (CR and
// LFs down, CUD, CUU) followed by the shortest horizontal one.
void TerminalRenderer::move_to(Position p) {
    if (cursor_x_ == p.x && cursor_y_ == p.y) return;
    enum class Vertical { Absolute, RowStart, None, ReturnAndFeed, Down, Up };
    Vertical way = Vertical::Absolute;
    int best = cursor_position_size(p);
    std::optional<int> column_after;  // where the vertical part leaves the column
    auto consider = [&](Vertical vertical, int cost, std::optional<int> column) {
        cost += horizontal_move(column, p.x, p.y, nullptr);
        if (cost < best) {
            best = cost;
            way = vertical;
            column_after = column;
        }
    };
    if (p.x > 0) consider(Vertical::RowStart, cursor_position_size({0, p.y}), 0);
    if (cursor_y_) {
        const int dy = p.y - *cursor_y_;
        if (dy == 0) {
            consider(Vertical::None, 0, cursor_x_);
        } else if (dy > 0) {
            consider(Vertical::ReturnAndFeed, 1 + dy, 0);
            consider(Vertical::Down, counted_size(dy), cursor_x_);
        } else {
            consider(Vertical::Up, counted_size(-dy), cursor_x_);
        }
    }
    switch (way) {
        case Vertical::Absolute:
            append_cursor_position(out_, p);
            break;
        case Vertical::RowStart:
            append_cursor_position(out_, {0, p.y});
            break;
        case Vertical::None:
            break;
        case Vertical::ReturnAndFeed:
            out_ += '\r';
            out_.append(static_cast<std::size_t>(p.y - *cursor_y_), '\n');
            break;
        case Vertical::Down:
            append_counted(out_, p.y - *cursor_y_, 'B');
            break;
        case Vertical::Up:
            append_counted(out_, *cursor_y_ - p.y, 'A');
            break;
    }
    if (way != Vertical::Absolute) horizontal_move(column_after, p.x, p.y, &out_);
    cursor_x_ = p.x;
    cursor_y_ = p.y;
}

// Moves to row `y`, whatever the column becomes: LFs down (which never scroll there), CUD, CUU or
// CUP, the shortest.
void TerminalRenderer::move_to_row(int y) {
    if (cursor_y_ == y) return;
    if (cursor_y_ && y > *cursor_y_ && y - *cursor_y_ <= cursor_position_size({0, y})) {
        out_.append(static_cast<std::size_t>(y - *cursor_y_), '\n');
        cursor_x_.reset();
    } else if (cursor_y_ && y < *cursor_y_ &&
               counted_size(*cursor_y_ - y) < cursor_position_size({0, y})) {
        append_counted(out_, *cursor_y_ - y, 'A');
    } else {
        append_cursor_position(out_, {0, y});
        cursor_x_ = 0;
    }
    cursor_y_ = y;
}

int TerminalRenderer::horizontal_move(std::optional<int> from, int to, int y,
                                      std::string* out) const {
    // Right from `start`: CUF, or the cells in between written again when the terminal shows them
    // in the colours set (their bytes are then the move).
    auto forward = [&](int start, std::string* into) {
        if (start == to) return 0;
        int rewrite = 0;
        for (int x = start; x < to && rewrite < kNoWay; ++x) {
            const std::optional<Cell>& cell = shown({x, y});
            rewrite =
                cell && cell->attribute == pen_ ? rewrite + kCp866ToUtf8[cell->code].size : kNoWay;
        }
        const int skip = counted_size(to - start);
        if (into != nullptr) {
            if (rewrite < skip) {
                for (int x = start; x < to; ++x)
                    *into += kCp866ToUtf8[shown({x, y})->code].view();
            } else {
                append_counted(*into, to - start, 'C');
            }
        }
        return std::min(rewrite, skip);
    };
    auto from_left_edge = [&](std::string* into) {
        if (into != nullptr) *into += '\r';
        return 1 + forward(0, into);
    };
    if (!from) return from_left_edge(out);
    if (*from <= to) return forward(*from, out);
    const int back = *from - to;
    const int backspaces = back;
    const int left = counted_size(back);
    const int restart = from_left_edge(nullptr);
    const int best = std::min({backspaces, left, restart});
    if (out != nullptr) {
        if (best == backspaces) {
            out->append(static_cast<std::size_t>(back), '\b');
        } else if (best == left) {
            append_counted(*out, back, 'D');
        } else {
            from_left_edge(out);
        }
    }
    return best;
}

void TerminalRenderer::set_pen(Attribute attribute) {
    if (pen_ == attribute) return;
    const int foreground = foreground_code(attribute);
    const int background = background_code(attribute);
    out_ += "\x1b[";
    if (!pen_) {
        out_ += "0;";
        append_number(out_, foreground);
        out_ += ';';
        append_number(out_, background);
    } else if (foreground_code(*pen_) != foreground && background_code(*pen_) != background) {
        append_number(out_, foreground);
        out_ += ';';
        append_number(out_, background);
    } else if (foreground_code(*pen_) != foreground) {
        append_number(out_, foreground);
    } else {
        append_number(out_, background);
    }
    out_ += 'm';
    pen_ = attribute;
}

}  // namespace effrad
