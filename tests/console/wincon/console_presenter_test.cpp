#include "console/wincon/console_presenter.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen_console.h"
#include "support/simulated_console_buffer.h"

namespace effrad {
namespace {

using test_support::SimulatedConsoleBuffer;

::testing::AssertionResult shows(const SimulatedConsoleBuffer& buffer, const Screen& screen) {
    const std::string difference = buffer.difference(screen);
    if (difference.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << difference;
}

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

    SimulatedConsoleBuffer buffer;
    ConsolePresenter presenter;
    ScreenConsole console;
};

TEST(ConsolePresenter, DrawsTheTextAreaInTheWindowOfTheStart) {
    Rig rig;
    EXPECT_EQ(rig.presenter.width(), 80);
    EXPECT_EQ(rig.presenter.height(), 25);
    EXPECT_TRUE(shows(rig.buffer, rig.console.screen()));
    rig.console.write("\r\nОшибка");  // scrolls the text area within the window
    EXPECT_TRUE(shows(rig.buffer, rig.console.screen()));
    EXPECT_EQ(rig.buffer.refusals, 0);
}

// A buffer-size event, as Windows 10's reflow of a resized window makes it, with the buffer as
// large as before: the cells may show anything now, and the repaint draws them all.
TEST(ConsolePresenter, ABufferSizeEventRepaintsEveryCell) {
    Rig rig;
    rig.buffer.resize(80, 300, CellRect{0, 100, 79, 124});
    rig.console.repaint();
    EXPECT_TRUE(shows(rig.buffer, rig.console.screen()));
}

// The buffer shrank to the window of a narrower and lower console (Windows Terminal's buffer is
// its window), and no event told of it: the next write request notices the buffer's new size,
// draws the part of the text area the window shows at the window's top left, holds the cursor
// inside it, and writes nothing beyond the buffer. When it grows again, everything shows.
TEST(ConsolePresenter, AResizedBufferIsFoundAndDrawnInTheNewWindow) {
    Rig rig;
    rig.buffer.resize(60, 20, CellRect{0, 0, 59, 19});
    rig.console.write("12");
    EXPECT_TRUE(shows(rig.buffer, rig.console.screen()));
    EXPECT_EQ(rig.buffer.refusals, 0);

    rig.buffer.resize(100, 30, CellRect{0, 0, 99, 29});
    rig.console.write("3");
    EXPECT_TRUE(shows(rig.buffer, rig.console.screen()));
}

// Only the buffer's height changed (its width is the same), with no event: lower, still holding
// the old text area, or taller with the window further down. Either is noticed at the next write
// request, and the text area drawn in the new window, without a call refused.
TEST(ConsolePresenter, ABufferOfAnotherHeightOnlyIsFoundAndDrawnInTheNewWindow) {
    const struct {
        const char* what;
        int height;
        CellRect window;
    } cases[] = {
        {"lower", 130, CellRect{0, 0, 79, 24}},
        {"taller", 400, CellRect{0, 200, 79, 224}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.buffer.resize(80, c.height, c.window);
        rig.console.write("12");
        EXPECT_TRUE(shows(rig.buffer, rig.console.screen()));
        EXPECT_EQ(rig.buffer.refusals, 0);
    }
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
        EXPECT_TRUE(shows(rig.buffer, rig.console.screen()));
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
    EXPECT_TRUE(shows(rig.buffer, rig.console.screen()));
}

}  // namespace
}  // namespace effrad
