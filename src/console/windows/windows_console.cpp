#include "console/windows/windows_console.h"

#include <vector>

namespace effrad {

namespace {

int width_of(SMALL_RECT area) {
    return area.Right - area.Left + 1;
}
int height_of(SMALL_RECT area) {
    return area.Bottom - area.Top + 1;
}

CHAR_INFO char_info(ConsoleCell cell) {
    CHAR_INFO info{};
    info.Char.UnicodeChar = static_cast<WCHAR>(cell.character);
    info.Attributes = cell.attribute;
    return info;
}

SHORT coordinate(int value) {
    return static_cast<SHORT>(value);
}

}  // namespace

WindowsConsole::WindowsConsole(HANDLE output, SMALL_RECT area, Attribute attribute)
    : output_(output),
      origin_{area.Left, area.Top},
      screen_(width_of(area), height_of(area), attribute),
      painter_(screen_.width(), screen_.height()) {}

// The console reports no failures to the dialogue: a call that fails leaves its cells as they
// were, and the next change of them draws them again.
void WindowsConsole::flush() {
    // Rows a clear pushes out are kept for a terminal's history; the console has none, and only
    // rows that really scrolled moved up.
    screen_.take_scrolled_out();
    const long scrolled = screen_.scroll_count() - painted_scrolls_;
    painted_scrolls_ = screen_.scroll_count();
    const Paint paint = painter_.paint(screen_, static_cast<std::size_t>(scrolled));
    const int left = origin_.X;
    const int top = origin_.Y;
    const int right = left + screen_.width() - 1;
    const int bottom = top + screen_.height() - 1;
    if (paint.scroll) {
        const SMALL_RECT moved{coordinate(left), coordinate(top + paint.scroll->rows),
                               coordinate(right), coordinate(bottom)};
        const SMALL_RECT clip{coordinate(left), coordinate(top), coordinate(right),
                              coordinate(bottom)};
        const CHAR_INFO fill = char_info(paint.scroll->fill);
        ::ScrollConsoleScreenBufferW(output_, &moved, &clip, origin_, &fill);
    }
    std::vector<CHAR_INFO> cells;
    for (const CellWrite& write : paint.writes) {
        cells.clear();
        for (const ConsoleCell cell : write.cells)
            cells.push_back(char_info(cell));
        SMALL_RECT region{coordinate(left + write.rect.left), coordinate(top + write.rect.top),
                          coordinate(left + write.rect.right), coordinate(top + write.rect.bottom)};
        ::WriteConsoleOutputW(
            output_, cells.data(),
            COORD{coordinate(write.rect.width()), coordinate(write.rect.height())}, COORD{0, 0},
            &region);
    }
    if (paint.cursor) {
        ::SetConsoleCursorPosition(
            output_, COORD{coordinate(left + paint.cursor->x), coordinate(top + paint.cursor->y)});
    }
}

}  // namespace effrad
