#include "console/wincon/console_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/screen_console.h"
#include "text/cp866.h"

namespace effrad {
namespace {

// A console screen buffer as the output functions see it: calls reaching beyond the buffer are
// refused (a write is carried out as far as the buffer reaches). A change of the buffer between
// calls, as a resize by the user makes it, is done by `before_next_call`.
class SimulatedBuffer final : public ConsoleOutput {
public:
    SimulatedBuffer(int width, int height, CellRect window) { resize(width, height, window); }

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

    // The window shows the model's top-left cells as far as both reach, and the cursor stands on
    // the model's, held inside that part.
    ::testing::AssertionResult shows(const Screen& screen) const {
        const int columns = std::min(screen.width(), window_.width());
        const int rows = std::min(screen.height(), window_.height());
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                const Cell& cell = screen.cell({x, y});
                const ConsoleCell& shown = cells_[index(window_.left + x, window_.top + y)];
                if (shown.character != static_cast<char16_t>(to_unicode(cell.code)) ||
                    shown.attribute != cell.attribute) {
                    return ::testing::AssertionFailure()
                           << "cell " << x << "," << y << " of the window shows U+" << std::hex
                           << int{shown.character} << " instead of code 0x" << int{cell.code};
                }
            }
        }
        const Position cursor{window_.left + std::min(screen.cursor().x, columns - 1),
                              window_.top + std::min(screen.cursor().y, rows - 1)};
        if (cursor_ != cursor) {
            return ::testing::AssertionFailure()
                   << "the cursor stands at " << cursor_.x << "," << cursor_.y << " instead of "
                   << cursor.x << "," << cursor.y;
        }
        return ::testing::AssertionSuccess();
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

// An 80 × 25 window at row 100 of a buffer of 300 rows, as the legacy console has it, filled
// with text down to its last row.
struct Rig {
    Rig()
        : buffer(80, 300, CellRect{0, 100, 79, 124}),
          presenter(buffer, *buffer.geometry()),
          console(presenter, presenter.width(), presenter.height()) {
        console.clear_screen();
        for (int y = 0; y < 25; ++y) {
            if (y > 0) console.put_line_end();
            console.put(std::string(static_cast<std::size_t>(30 + y), static_cast<char>('a' + y)));
        }
        console.flush();
    }

    SimulatedBuffer buffer;
    ConsolePresenter presenter;
    ScreenConsole console;
};

TEST(ConsolePresenter, DrawsTheTextAreaInTheWindowOfTheStart) {
    Rig rig;
    EXPECT_EQ(rig.presenter.width(), 80);
    EXPECT_EQ(rig.presenter.height(), 25);
    EXPECT_TRUE(rig.buffer.shows(rig.console.screen()));
    rig.console.write("\r\nОшибка");  // scrolls the text area within the window
    EXPECT_TRUE(rig.buffer.shows(rig.console.screen()));
    EXPECT_EQ(rig.buffer.refusals, 0);
}

// A buffer-size event, as Windows 10's reflow of a resized window makes it, with the buffer as
// large as before: the cells may show anything now, and the repaint draws them all.
TEST(ConsolePresenter, ABufferSizeEventRepaintsEveryCell) {
    Rig rig;
    rig.buffer.resize(80, 300, CellRect{0, 100, 79, 124});
    rig.console.repaint();
    EXPECT_TRUE(rig.buffer.shows(rig.console.screen()));
}

// The buffer shrank to the window of a narrower and lower console (Windows Terminal's buffer is
// its window), and no event told of it: the next write request notices the buffer's new size,
// draws the part of the text area the window shows at the window's top left, holds the cursor
// inside it, and writes nothing beyond the buffer. When it grows again, everything shows.
TEST(ConsolePresenter, AResizedBufferIsFoundAndDrawnInTheNewWindow) {
    Rig rig;
    rig.buffer.resize(60, 20, CellRect{0, 0, 59, 19});
    rig.console.write("12");
    EXPECT_TRUE(rig.buffer.shows(rig.console.screen()));
    EXPECT_EQ(rig.buffer.refusals, 0);

    rig.buffer.resize(100, 30, CellRect{0, 0, 99, 29});
    rig.console.write("3");
    EXPECT_TRUE(rig.buffer.shows(rig.console.screen()));
}

// The buffer shrinks while a write request is carried out, after its size was read: the call
// that reaches beyond it is refused, and the request is drawn again in the new window.
TEST(ConsolePresenter, ACallRefusedOnAShrunkBufferIsDrawnAgain) {
    const struct {
        const char* what;
        std::string_view text;  // what the request changes
    } cases[] = {
        {"a write refused", "x"},
        {"a cursor move refused", "\b"},
        {"a scroll refused", "\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.buffer.before_next_call = [&] { rig.buffer.resize(50, 10, CellRect{0, 0, 49, 9}); };
        rig.console.write(c.text);
        EXPECT_EQ(rig.buffer.refusals, 1);
        EXPECT_TRUE(rig.buffer.shows(rig.console.screen()));
    }
}

// A console that refuses every call does not hold the program up; once it takes calls again,
// the next write request draws everything.
TEST(ConsolePresenter, AConsoleThatRefusesIsDrawnWholeOnceItTakesCallsAgain) {
    Rig rig;
    rig.buffer.refuse_everything = true;
    rig.console.write("\r\nabc");
    EXPECT_EQ(rig.buffer.refusals, 2);  // the request and its one repetition
    rig.buffer.refuse_everything = false;
    rig.buffer.resize(80, 300, CellRect{0, 100, 79, 124});
    rig.console.write("d");
    EXPECT_TRUE(rig.buffer.shows(rig.console.screen()));
}

}  // namespace
}  // namespace effrad
