#include "console/wincon/cell_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "console/line_editor.h"
#include "support/keys.h"
#include "text/cp866.h"

namespace effrad {
namespace {

// A console's text area that carries out the painter's operations as the console functions do,
// and fails the test on any operation that reaches outside the area.
class SimulatedConsole {
public:
    SimulatedConsole(int width, int height)
        : width_(width),
          height_(height),
          // Whatever the console showed before: nothing the model would ever hold.
          cells_(static_cast<std::size_t>(width * height), ConsoleCell{u'#', 0xFFFF}) {}

    void apply(const Paint& paint) {
        if (paint.scroll) {
            ++scrolls;
            const int rows = paint.scroll->rows;
            ASSERT_GT(rows, 0);
            ASSERT_LT(rows, height_);
            // As the console scrolls: the rows below `rows` move to the top, and only the part of
            // where they were that they do not cover now is filled; rows in between (a scroll of
            // more than half the height) keep what they showed.
            for (int y = 0; y + rows < height_; ++y) {
                for (int x = 0; x < width_; ++x)
                    at(x, y) = at(x, y + rows);
            }
            for (int y = std::max(rows, height_ - rows); y < height_; ++y) {
                for (int x = 0; x < width_; ++x)
                    at(x, y) = paint.scroll->fill;
            }
        }
        for (const CellWrite& write : paint.writes) {
            ++writes;
            const CellRect& r = write.rect;
            ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom &&
                        r.right < width_ && r.bottom < height_)
                << "a write outside the text area: " << r.left << "," << r.top << " to " << r.right
                << "," << r.bottom;
            ASSERT_EQ(write.cells.size(), static_cast<std::size_t>(r.width() * r.height()));
            ASSERT_LE(r.width() * r.height(), CellPainter::kMaxCellsPerWrite);
            cells_written += write.cells.size();
            std::size_t i = 0;
            for (int y = r.top; y <= r.bottom; ++y) {
                for (int x = r.left; x <= r.right; ++x)
                    at(x, y) = write.cells[i++];
            }
        }
        if (paint.cursor) {
            ++cursor_moves;
            cursor = *paint.cursor;
        }
    }

    // Every cell shows the model's character and attribute, and the cursor stands where the
    // model's does.
    ::testing::AssertionResult shows(const Screen& screen) const {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const Cell& cell = screen.cell({x, y});
                const ConsoleCell& shown = cells_[index(x, y)];
                if (shown.character != static_cast<char16_t>(to_unicode(cell.code)) ||
                    shown.attribute != cell.attribute) {
                    return ::testing::AssertionFailure()
                           << "cell " << x << "," << y << " shows U+" << std::hex
                           << int{shown.character} << " in 0x" << shown.attribute
                           << " instead of code 0x" << int{cell.code} << " in 0x"
                           << int{cell.attribute};
                }
            }
        }
        if (cursor != screen.cursor()) {
            return ::testing::AssertionFailure()
                   << "the cursor stands at " << cursor.x << "," << cursor.y << " instead of "
                   << screen.cursor().x << "," << screen.cursor().y;
        }
        return ::testing::AssertionSuccess();
    }

    int scrolls = 0;
    int writes = 0;
    std::size_t cells_written = 0;
    int cursor_moves = 0;
    Position cursor{-1, -1};

    void reset_counts() {
        scrolls = writes = cursor_moves = 0;
        cells_written = 0;
    }

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }
    ConsoleCell& at(int x, int y) { return cells_[index(x, y)]; }

    int width_;
    int height_;
    std::vector<ConsoleCell> cells_;
};

// A screen model, its painter and the console it paints, flushed as a Console flushes.
struct Rig {
    Rig(int width, int height, Attribute attribute = kLightGreyOnBlack)
        : screen(width, height, attribute), painter(width, height), console(width, height) {}

    // As the Windows console flushes: rows a clear pushes out are no scroll.
    void flush() {
        screen.take_scrolled_out();
        const long scrolled = screen.scroll_count() - painted_scrolls;
        painted_scrolls = screen.scroll_count();
        console.apply(painter.paint(screen, static_cast<std::size_t>(scrolled)));
    }

    long painted_scrolls = 0;
    Screen screen;
    CellPainter painter;
    SimulatedConsole console;
};

// Runs of text, line ends, colours, clearing and edited lines in random order, with flushes
// between them at random: after every flush the console shows the model. A painter that
// forgets a cell, scrolls wrongly or misses the cursor fails here.
TEST(CellPainter, EveryFlushBringsTheConsoleToTheModel) {
    for (const Attribute start : {Attribute{0x07}, Attribute{0x17}, Attribute{0x9F}}) {
        SCOPED_TRACE(::testing::Message() << "start attribute 0x" << std::hex << int{start});
        std::mt19937 random(start);
        auto chance = [&](int percent) {
            return std::uniform_int_distribution<int>(0, 99)(random) < percent;
        };
        auto any = [&](int below) {
            return std::uniform_int_distribution<int>(0, below - 1)(random);
        };
        Rig rig(13, 5, start);
        rig.screen.clear();
        for (int step = 0; step < 3000; ++step) {
            if (chance(3)) {
                rig.screen.clear();
            } else if (chance(10)) {
                rig.screen.set_text_colour(static_cast<std::uint8_t>(any(256)));
            } else if (chance(30)) {
                LineEditor editor(rig.screen);
                const Key keys[] = {kLeft, kRight, kHome, kEnd, kBackspace, kErase};
                for (int i = any(30); i > 0; --i) {
                    editor.apply(chance(70) ? ch(any(256)) : keys[any(6)]);
                    if (chance(20)) rig.flush();
                }
                if (chance(80)) editor.apply(kEnter);
            } else {
                const char* pieces[] = {"\r\n", "\b", "\a", "\r", "\n", "Поток F =", "x", "°"};
                for (int i = any(6); i > 0; --i)
                    rig.screen.put(std::string_view(pieces[any(8)]));
            }
            if (chance(60)) {
                rig.flush();
                ASSERT_TRUE(rig.console.shows(rig.screen)) << "after step " << step;
            }
        }
    }
}

TEST(CellPainter, NothingChangedCallsNothing) {
    Rig rig(80, 25);
    rig.screen.clear();
    rig.screen.put("Введите данные для расчета:");
    rig.flush();
    rig.console.reset_counts();
    rig.flush();
    EXPECT_EQ(rig.console.scrolls + rig.console.writes + rig.console.cursor_moves, 0);
}

// The calls of a typed key: its cell and the cursor, nothing else.
TEST(CellPainter, ATypedKeyWritesOneCellAndMovesTheCursor) {
    Rig rig(80, 25);
    rig.screen.clear();
    rig.screen.put("1. T, °C: ");
    rig.flush();
    rig.console.reset_counts();
    LineEditor editor(rig.screen);
    editor.apply(ch('2'));
    rig.flush();
    EXPECT_EQ(rig.console.scrolls, 0);
    EXPECT_EQ(rig.console.writes, 1);
    EXPECT_EQ(rig.console.cells_written, 1u);
    EXPECT_EQ(rig.console.cursor_moves, 1);
    EXPECT_TRUE(rig.console.shows(rig.screen));
}

// A line end on the bottom row scrolls the console's text area instead of writing every row
// again: the rows that came in are all that is written.
TEST(CellPainter, AScrollMovesTheRowsAndWritesOnlyWhatCameIn) {
    Rig rig(80, 25, 0x17);
    rig.screen.clear();
    for (int y = 0; y < 25; ++y) {
        if (y > 0) rig.screen.put("\r\n");
        rig.screen.put(std::string(static_cast<std::size_t>(10 + y), static_cast<char>('a' + y)));
    }
    rig.flush();
    rig.console.reset_counts();
    rig.screen.set_text_colour(14);
    rig.screen.put("\r\nОшибка\r\n");  // two rows come in at the bottom, one of them blank
    rig.flush();
    EXPECT_EQ(rig.console.scrolls, 1);
    EXPECT_EQ(rig.console.writes, 1);
    EXPECT_LE(rig.console.cells_written, 80u);
    EXPECT_TRUE(rig.console.shows(rig.screen));

    // More than half the height: the console would leave rows in between as they were.
    rig.console.reset_counts();
    for (int i = 0; i < 15; ++i) {
        rig.screen.put(std::string(static_cast<std::size_t>(5 + i), static_cast<char>('A' + i)));
        rig.screen.put("\r\n");
    }
    rig.flush();
    EXPECT_TRUE(rig.console.shows(rig.screen));

    // Scrolling the whole height keeps nothing: the rows are written.
    rig.console.reset_counts();
    for (int i = 0; i < 30; ++i)
        rig.screen.put("z\r\n");
    rig.flush();
    EXPECT_EQ(rig.console.scrolls, 0);
    EXPECT_TRUE(rig.console.shows(rig.screen));
}

// A large text area is written in bands of whole rows, each small enough for one console call.
TEST(CellPainter, ALargeAreaIsWrittenInBandsOfRows) {
    Rig rig(300, 100);
    rig.screen.clear();
    rig.flush();
    EXPECT_EQ(rig.console.cells_written, 30000u);
    EXPECT_EQ(rig.console.writes, (30000 + 3899) / 3900);  // 13 rows of 300 cells a band
    EXPECT_TRUE(rig.console.shows(rig.screen));
}

}  // namespace
}  // namespace effrad
