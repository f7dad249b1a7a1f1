/*
 * Shows the screen model in a Windows console by carrying out the operations a CellPainter works
 * out. Each present reads the console's geometry, anchors the text area anew if the buffer's size
 * changed or the content went stale, then paints. A refused operation leads to one full repaint; a
 * second refusal leaves the content unknown for the next call.
 */
#include "console/wincon/console_presenter.h"

#include <algorithm>

namespace effrad {

ConsolePresenter::ConsolePresenter(ConsoleOutput& output, const ConsoleGeometry& start)
    : output_(output),
      width_(std::max(start.window.width(), 1)),
      height_(std::max(start.window.height(), 1)),
      painter_(width_, height_),
      known_(start),
      origin_{start.window.left, start.window.top} {}

void ConsolePresenter::place(const ConsoleGeometry& geometry) {
    known_ = geometry;
    origin_ = {geometry.window.left, geometry.window.top};
    painter_.resize(geometry.window.width(), geometry.window.height());
}

void ConsolePresenter::present(const Screen& screen, const std::vector<std::vector<Cell>>&) {
    const long scrolled = screen.scroll_count() - painted_scrolls_;
    painted_scrolls_ = screen.scroll_count();
    if (const auto geometry = output_.geometry()) {
        // Only the buffer's size is compared, so a window that merely moved over the same buffer
        // leaves the origin where it was.
        if (stale_ || geometry->buffer_width != known_.buffer_width ||
            geometry->buffer_height != known_.buffer_height) {
            place(*geometry);
        }
    } else if (stale_) {
        painter_.invalidate();
    }
    stale_ = false;
    if (carry_out(painter_.paint(screen, static_cast<std::size_t>(scrolled)))) return;

    // Refused: the buffer changed under the text area.
    if (const auto geometry = output_.geometry()) {
        // Either branch makes every cell unknown, so the second paint needs no scroll count.
        place(*geometry);
    } else {
        painter_.invalidate();
    }
    // Refused again: what the console shows stays unknown, and the next present draws it all.
    if (!carry_out(painter_.paint(screen, 0))) painter_.invalidate();
}

// The painter has already recorded the paint as shown, so after false the caller must make it
// forget that.
bool ConsolePresenter::carry_out(const Paint& paint) {
    if (paint.scroll) {
        const CellRect& area = paint.scroll->area;
        const Position top_left = in_buffer(area.left, area.top);
        const Position bottom_right = in_buffer(area.right, area.bottom);
        const CellRect clip{top_left.x, top_left.y, bottom_right.x, bottom_right.y};
        // With the area at buffer rows 100 to 124 and 3 rows to scroll, rows 103 to 124 move up to
        // 100.
        CellRect moved = clip;
        moved.top += paint.scroll->rows;
        if (!output_.scroll(moved, clip, top_left, paint.scroll->fill)) return false;
    }
    for (const CellWrite& write : paint.writes) {
        const Position top_left = in_buffer(write.rect.left, write.rect.top);
        const Position bottom_right = in_buffer(write.rect.right, write.rect.bottom);
        if (!output_.write(CellRect{top_left.x, top_left.y, bottom_right.x, bottom_right.y},
                           write.cells)) {
            return false;
        }
    }
    return !paint.cursor || output_.set_cursor(in_buffer(paint.cursor->x, paint.cursor->y));
}

}  // namespace effrad
