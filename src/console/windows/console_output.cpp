/*
 * Carries the presenter's operations over to the console API, converting int cells and rectangles
 * to the API's SHORT structures. Each operation makes one API call and reports its failure through
 * the return value, without throwing for it.
 */
#include "console/windows/console_output.h"

namespace effrad {

namespace {

// Narrows without a check, so callers must pass values that fit a SHORT, at most 32767.
SHORT coordinate(int value) {
    return static_cast<SHORT>(value);
}

SMALL_RECT small_rect(const CellRect& rect) {
    return SMALL_RECT{coordinate(rect.left), coordinate(rect.top), coordinate(rect.right),
                      coordinate(rect.bottom)};
}

COORD coord(Position position) {
    return COORD{coordinate(position.x), coordinate(position.y)};
}

CHAR_INFO char_info(ConsoleCell cell) {
    CHAR_INFO info{};
    info.Char.UnicodeChar = static_cast<WCHAR>(cell.character);
    info.Attributes = cell.attribute;
    return info;
}

}  // namespace

// The size is a count of cells while the window's edges are inclusive: a window across a whole
// 80-column buffer has left 0 and right 79.
ConsoleGeometry console_geometry(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    const SMALL_RECT& window = info.srWindow;
    return ConsoleGeometry{info.dwSize.X, info.dwSize.Y,
                           CellRect{window.Left, window.Top, window.Right, window.Bottom}};
}

std::optional<ConsoleGeometry> WindowsConsoleOutput::geometry() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(output_, &info)) return std::nullopt;
    return console_geometry(info);
}

bool WindowsConsoleOutput::scroll(const CellRect& moved, const CellRect& clip, Position destination,
                                  ConsoleCell fill) {
    const SMALL_RECT moved_rect = small_rect(moved);
    const SMALL_RECT clip_rect = small_rect(clip);
    const CHAR_INFO fill_info = char_info(fill);
    return ::ScrollConsoleScreenBufferW(output_, &moved_rect, &clip_rect, coord(destination),
                                        &fill_info) != FALSE;
}

bool WindowsConsoleOutput::write(const CellRect& region, const std::vector<ConsoleCell>& cells) {
    // Clearing keeps the vector's capacity, so repeated paints can reuse its memory. The API reads
    // width times height cells from it, so `cells` must hold at least that many.
    cells_.clear();
    for (const ConsoleCell cell : cells)
        cells_.push_back(char_info(cell));
    const SMALL_RECT wanted = small_rect(region);
    // The call overwrites this rectangle with the part it really wrote, hence the copy to compare
    // with. Columns 0 to 99 sent to an 80-column buffer come back with right 79, which makes the
    // result false although the call succeeded.
    SMALL_RECT written = wanted;
    if (!::WriteConsoleOutputW(output_, cells_.data(),
                               COORD{coordinate(region.width()), coordinate(region.height())},
                               COORD{0, 0}, &written)) {
        return false;
    }
    return written.Left == wanted.Left && written.Top == wanted.Top &&
           written.Right == wanted.Right && written.Bottom == wanted.Bottom;
}

// The console refuses a position outside the screen buffer, which gives false here.
bool WindowsConsoleOutput::set_cursor(Position position) {
    return ::SetConsoleCursorPosition(output_, coord(position)) != FALSE;
}

}  // namespace effrad
