#include "console/wincon/cell_painter.h"

#include <algorithm>

#include "text/cp866.h"

namespace effrad {

namespace {

constexpr bool every_glyph_is_one_utf16_unit() {
    return std::all_of(kCp866ToUnicode.begin(), kCp866ToUnicode.end(),
                       [](char32_t c) { return c < 0xD800 || (c >= 0xE000 && c <= 0xFFFF); });
}
static_assert(every_glyph_is_one_utf16_unit(), "a console cell holds one UTF-16 unit");

long area(const std::optional<CellRect>& rect) {
    return rect ? static_cast<long>(rect->width()) * rect->height() : 0;
}

}  // namespace

ConsoleCell console_cell(const Cell& cell) {
    return ConsoleCell{static_cast<char16_t>(to_unicode(cell.code)), cell.attribute};
}

CellPainter::CellPainter(int width, int height)
    : area_width_(std::max(width, 1)),
      area_height_(std::max(height, 1)),
      width_(area_width_),
      height_(area_height_),
      front_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {}

void CellPainter::resize(int columns, int rows) {
    width_ = std::clamp(columns, 0, area_width_);
    height_ = std::clamp(rows, 0, area_height_);
    front_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
                  std::nullopt);
    cursor_.reset();
}

void CellPainter::invalidate() {
    std::fill(front_.begin(), front_.end(), std::nullopt);
    cursor_.reset();
}

std::optional<CellRect> CellPainter::changed(const Front& front, const Screen& screen) const {
    std::optional<CellRect> rect;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (front[index(x, y)] == console_cell(screen.cell({x, y}))) continue;
            if (!rect) {
                rect = CellRect{x, y, x, y};
            } else {
                rect->left = std::min(rect->left, x);
                rect->right = std::max(rect->right, x);
                rect->bottom = y;
            }
        }
    }
    return rect;
}

CellPainter::Front CellPainter::scrolled(int rows, ConsoleCell fill) const {
    Front front(front_.size(), fill);
    const auto kept = front_.begin() + static_cast<std::ptrdiff_t>(index(0, rows));
    std::copy(kept, front_.end(), front.begin());
    return front;
}

Paint CellPainter::paint(const Screen& screen, std::size_t scrolled_rows) {
    Paint paint;
    if (width_ == 0 || height_ == 0) return paint;
    std::optional<CellRect> rect = changed(front_, screen);
    // Rows that scrolled out of the model can scroll out of the console too, so that only the
    // rows that came in need writing, when that is less to write. The console fills only the
    // part of the moved rows that the move uncovers: a scroll of more than half the height would
    // leave rows in between as they were, so it is drawn instead.
    if (scrolled_rows > 0 && scrolled_rows * 2 <= static_cast<std::size_t>(height_) && rect) {
        const int rows = static_cast<int>(scrolled_rows);
        const ConsoleCell fill{u' ', screen.attribute()};
        Front after_scroll = scrolled(rows, fill);
        const std::optional<CellRect> rest = changed(after_scroll, screen);
        if (area(rest) < area(rect)) {
            paint.scroll = ScrollUp{CellRect{0, 0, width_ - 1, height_ - 1}, rows, fill};
            front_ = std::move(after_scroll);
            rect = rest;
        }
    }
    if (rect) {
        const int rows_per_write = std::max(1, kMaxCellsPerWrite / rect->width());
        for (int top = rect->top; top <= rect->bottom; top += rows_per_write) {
            CellWrite write;
            write.rect = {rect->left, top, rect->right,
                          std::min(rect->bottom, top + rows_per_write - 1)};
            for (int y = write.rect.top; y <= write.rect.bottom; ++y) {
                for (int x = write.rect.left; x <= write.rect.right; ++x) {
                    const ConsoleCell cell = console_cell(screen.cell({x, y}));
                    write.cells.push_back(cell);
                    front_[index(x, y)] = cell;
                }
            }
            paint.writes.push_back(std::move(write));
        }
    }
    // Held inside the part painted, as a terminal holds it inside its visible part.
    const Position cursor{std::min(screen.cursor().x, width_ - 1),
                          std::min(screen.cursor().y, height_ - 1)};
    if (cursor_ != cursor) {
        cursor_ = cursor;
        paint.cursor = cursor;
    }
    return paint;
}

}  // namespace effrad
