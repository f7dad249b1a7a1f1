// A console screen buffer behind the console presenter, for its tests and its fuzz target: it
// carries out the output calls as the console does, and refuses the calls that reach beyond it
// (a write is carried out as far as the buffer reaches, and refused all the same).
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/screen.h"
#include "console/wincon/console_presenter.h"
#include "text/cp866.h"

namespace effrad::test_support {

// A change of the buffer between calls, as a resize by the user makes it, is done by
// `before_next_call`.
class SimulatedConsoleBuffer final : public ConsoleOutput {
public:
    SimulatedConsoleBuffer(int width, int height, CellRect window) {
        resize(width, height, window);
    }

    // The buffer's new size and window; every cell shows something the model never holds, as
    // after a reflow.
    void resize(int width, int height, CellRect window) {
        width_ = width;
        height_ = height;
        window_ = window;
        cells_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                      ConsoleCell{u'#', 0xFFFF});
    }

    std::optional<ConsoleGeometry> geometry() override {
        return ConsoleGeometry{width_, height_, window_};
    }
    bool scroll(const CellRect& moved, const CellRect& clip, Position destination,
                ConsoleCell fill) override {
        if (!call() || !inside(moved) || !inside(clip)) return refused();
        const std::vector<ConsoleCell> before = cells_;
        for (int y = moved.top; y <= moved.bottom; ++y) {
            for (int x = moved.left; x <= moved.right; ++x) {
                if (in(clip, x, y)) at(x, y) = fill;
            }
        }
        for (int y = moved.top; y <= moved.bottom; ++y) {
            for (int x = moved.left; x <= moved.right; ++x) {
                const int to_x = destination.x + x - moved.left;
                const int to_y = destination.y + y - moved.top;
                if (in(clip, to_x, to_y)) at(to_x, to_y) = before[index(x, y)];
            }
        }
        return true;
    }
    bool write(const CellRect& region, const std::vector<ConsoleCell>& cells) override {
        if (!call()) return refused();
        std::size_t i = 0;
        for (int y = region.top; y <= region.bottom; ++y) {
            for (int x = region.left; x <= region.right; ++x, ++i) {
                if (x < width_ && y < height_) at(x, y) = cells[i];
            }
        }
        return inside(region) || refused();
    }
    bool set_cursor(Position position) override {
        if (!call() || position.x >= width_ || position.y >= height_) return refused();
        cursor_ = position;
        return true;
    }

    // Where the window does not show the model's top-left cells as far as both reach, with the
    // cursor on the model's, held inside that part; empty when it does.
    std::string difference(const Screen& screen) const {
        const int columns = std::min(screen.width(), window_.width());
        const int rows = std::min(screen.height(), window_.height());
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                const Cell& cell = screen.cell({x, y});
                const ConsoleCell& shown = cells_[index(window_.left + x, window_.top + y)];
                if (shown.character != static_cast<char16_t>(to_unicode(cell.code)) ||
                    shown.attribute != cell.attribute) {
                    return "cell " + std::to_string(x) + "," + std::to_string(y) +
                           " of the window shows U+" + std::to_string(int{shown.character}) +
                           " in " + std::to_string(shown.attribute) + " instead of code " +
                           std::to_string(int{cell.code}) + " in " + std::to_string(cell.attribute);
                }
            }
        }
        const Position cursor{window_.left + std::min(screen.cursor().x, columns - 1),
                              window_.top + std::min(screen.cursor().y, rows - 1)};
        if (cursor_ != cursor) {
            return "the cursor stands at " + std::to_string(cursor_.x) + "," +
                   std::to_string(cursor_.y) + " instead of " + std::to_string(cursor.x) + "," +
                   std::to_string(cursor.y);
        }
        return {};
    }

    std::function<void()> before_next_call;
    bool refuse_everything = false;
    int refusals = 0;

private:
    bool call() {
        if (before_next_call) std::exchange(before_next_call, nullptr)();
        return !refuse_everything;
    }
    bool refused() {
        ++refusals;
        return false;
    }
    bool inside(const CellRect& r) const {
        return r.left >= 0 && r.top >= 0 && r.right < width_ && r.bottom < height_;
    }
    static bool in(const CellRect& r, int x, int y) {
        return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
    }
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }
    ConsoleCell& at(int x, int y) { return cells_[index(x, y)]; }

    int width_ = 0;
    int height_ = 0;
    CellRect window_;
    std::vector<ConsoleCell> cells_;
    Position cursor_{-1, -1};
};

}  // namespace effrad::test_support
