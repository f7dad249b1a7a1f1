#include "console/vt/terminal_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "console/cp866.h"
#include "console/screen.h"
#include "console/vt/sequences.h"
#include "support/virtual_terminal.h"

namespace effrad {
namespace {

using testing::VirtualTerminal;

// Every cell's character and colours, and the cursor, as the model holds them.
void expect_terminal_shows(const VirtualTerminal& vt, const Screen& screen) {
    int mismatches = 0;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            const Cell want = screen.cell({x, y});
            const auto got = vt.cell(x, y);
            const int background = ((want.attribute >> 4) & 7) | ((want.attribute & 0x80) >> 4);
            if (got.character != to_unicode(want.code) || got.foreground != (want.attribute & 15) ||
                got.background != background || got.bold) {
                if (++mismatches <= 5) {
                    ADD_FAILURE() << "cell " << x << "," << y << ": shows U+" << std::hex
                                  << static_cast<unsigned>(got.character) << " fg " << std::dec
                                  << got.foreground << " bg " << got.background
                                  << ", model has code " << int{want.code} << " attribute "
                                  << int{want.attribute};
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(vt.cursor_x(), screen.cursor().x);
    EXPECT_EQ(vt.cursor_y(), screen.cursor().y);
}

struct Rig {
    Rig(int columns, int rows)
        : screen(columns, rows), renderer(columns, rows), vt(columns, rows) {}

    // One write request: the renderer's bytes go to the terminal, and it must show the model.
    std::string flush() {
        std::string bytes = renderer.render(screen, screen.take_scrolled_out());
        vt.feed(bytes);
        expect_terminal_shows(vt, screen);
        return bytes;
    }

    Screen screen;
    TerminalRenderer renderer;
    VirtualTerminal vt;
};

constexpr auto kRule = "---------------------------------------------------"_cp866;
constexpr auto kPrompt = "1. Температура воздуха T, °C:            "_cp866;
constexpr auto kResult = "Поток эффективного излучетния F ="_cp866;

void draw_full_dialogue(Screen& screen) {
    screen.put_line_end();
    screen.put("Введите данные для расчета:"_cp866);
    screen.put_line_end();
    screen.put(kRule);
    screen.put_line_end();
    for (int i = 0; i < 6; ++i) {
        screen.put(kPrompt);
        screen.put("20");
        screen.put_line_end();
    }
    screen.put(kRule);
    screen.put_line_end();
    screen.set_text_colour(14);
    screen.put(kResult);
    screen.put("   95.78");
    screen.put(" Вт/м2"_cp866);
    screen.put_line_end();
    screen.set_text_colour(15);
    screen.put(kRule);
    screen.put_line_end();
    screen.put_line_end();
    screen.put("Выполнить еше один расчет (Y/N)? "_cp866);
}

// Whatever the terminal showed before the first draw goes into its history, every row of it in
// order, also when it filled every row down to the command line on the bottom row.
TEST(TerminalRenderer, FirstDrawScrollsEarlierContentIntoTheHistory) {
    struct Case {
        const char* name;
        std::string shown;              // fed to the terminal before the first draw
        std::vector<std::string> rows;  // the rows it showed, oldest first
    };
    const std::vector<Case> cases = {
        {"rows left free below",
         "$ shell line one\r\n$ two\r\n$ ",
         {"$ shell line one", "$ two", "$"}},
        {"every row full",
         "$ ls\r\nnotes.txt\r\n$ date\r\nMon Dec 14\r\n$ effrad",
         {"$ ls", "notes.txt", "$ date", "Mon Dec 14", "$ effrad"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(20, 5);
        rig.vt.feed(c.shown);
        rig.screen.clear();
        rig.screen.put("abc");
        rig.flush();
        const std::vector<std::string>& history = rig.vt.history();
        const std::vector<std::string> oldest(
            history.begin(),
            history.begin() + static_cast<long>(std::min(history.size(), c.rows.size())));
        EXPECT_EQ(oldest, c.rows);
        EXPECT_EQ(rig.vt.row_text(0), "abc");
    }
}

TEST(TerminalRenderer, FullDialogueScreenInColour) {
    Rig rig(80, 25);
    rig.screen.clear();
    rig.flush();
    draw_full_dialogue(rig.screen);
    const std::string bytes = rig.flush();
    EXPECT_EQ(rig.vt.row_text(10), "Поток эффективного излучетния F =   95.78 Вт/м2");
    EXPECT_EQ(rig.vt.cell(0, 10).foreground, 14);
    EXPECT_EQ(rig.vt.cell(0, 11).foreground, 15);
    // Drawing the same screen again sends nothing but, at most, the cursor.
    EXPECT_EQ(rig.renderer.render(rig.screen, rig.screen.take_scrolled_out()), "");
    ::testing::Test::RecordProperty("full_screen_bytes", static_cast<int>(bytes.size()));
}

TEST(TerminalRenderer, OnlyChangedCellsAndColourChangesAreSent) {
    Rig rig(40, 5);
    rig.screen.clear();
    rig.flush();
    rig.screen.put("hello");
    EXPECT_EQ(rig.flush(), "hello");  // the cursor is already there
    rig.screen.set_cursor({1, 0});
    rig.screen.put("a");
    EXPECT_EQ(rig.flush(), "\x1b[1;2Ha");
    rig.screen.set_text_colour(14);
    rig.screen.put("b");
    EXPECT_EQ(rig.flush(), "\x1b[93mb");
    rig.screen.set_cursor({10, 0});
    rig.screen.set_text_colour(15);
    rig.screen.put("c");
    EXPECT_EQ(rig.flush(), "\x1b[7C\x1b[97mc");
}

TEST(TerminalRenderer, WrapAtTheRightEdge) {
    Rig rig(10, 4);
    rig.screen.clear();
    rig.flush();
    rig.screen.put("0123456789");  // exactly the width: the cursor goes to the next row at once
    rig.flush();
    rig.screen.put("abcdefghijklm");
    rig.flush();
    EXPECT_EQ(rig.vt.row_text(2), "klm");
}

TEST(TerminalRenderer, ScrollingAtTheBottomFillsTheHistoryWithWhatTheModelHeld) {
    Rig rig(10, 3);
    rig.screen.clear();
    rig.flush();
    const std::size_t before = rig.vt.history().size();
    rig.screen.put("one\r\ntwo\r\nthree");
    rig.flush();
    rig.screen.put_line_end();
    rig.flush();
    // A write request that scrolls several rows at once: each row that leaves is still recorded.
    rig.screen.put("aaaaaaaaaabbbbbbbbbbcccccccccc");
    rig.flush();
    const auto& history = rig.vt.history();
    ASSERT_EQ(history.size() - before, 4u);
    EXPECT_EQ(history[before], "one");
    EXPECT_EQ(history[before + 1], "two");
    EXPECT_EQ(history[before + 2], "three");
    EXPECT_EQ(history[before + 3], "aaaaaaaaaa");
}

TEST(TerminalRenderer, ClearsWithColouredBackgrounds) {
    Rig rig(12, 4);
    rig.screen.clear();
    rig.flush();
    rig.screen.put("text");
    rig.flush();
    Screen blue(12, 4, 0x17);
    rig.screen = blue;
    rig.screen.set_text_colour(14);
    rig.screen.clear();
    rig.screen.put("yellow");
    rig.flush();
    rig.screen.set_text_colour(15);
    rig.screen.clear();
    rig.flush();
    EXPECT_EQ(rig.vt.cell(0, 0).background, 1);
    EXPECT_EQ(rig.vt.cell(0, 0).foreground, 15);
    Screen bright(12, 4, 0xF0);  // black on bright white
    rig.screen = bright;
    rig.screen.clear();
    rig.flush();
}

TEST(TerminalRenderer, RandomOperationsKeepTheTerminalEqualToTheModel) {
    std::mt19937 random(20261214);
    for (int round = 0; round < 20; ++round) {
        const int columns = 1 + static_cast<int>(random() % 30);
        const int rows = 1 + static_cast<int>(random() % 8);
        Rig rig(columns, rows);
        rig.screen = Screen(columns, rows, static_cast<Attribute>(random() % 256));
        for (int step = 0; step < 60; ++step) {
            const int operations = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < operations; ++i) {
                switch (random() % 8) {
                    case 0:
                        rig.screen.clear();
                        break;
                    case 1:
                        rig.screen.set_text_colour(static_cast<std::uint8_t>(random() % 256));
                        break;
                    case 2:
                        rig.screen.put_line_end();
                        break;
                    case 3:
                        rig.screen.put_glyph(static_cast<std::uint8_t>(random() % 256));
                        break;
                    default: {
                        const int length = static_cast<int>(random() % 40);
                        for (int k = 0; k < length; ++k) {
                            rig.screen.put(static_cast<std::uint8_t>(random() % 256));
                        }
                    }
                }
            }
            rig.flush();
            if (HasFailure()) return;
        }
    }
}

// Every cursor address (ESC [ row ; col H) in `bytes` lies within columns × rows.
void expect_addresses_within(const std::string& bytes, int columns, int rows) {
    for (auto at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
        int row = 0, column = 0;
        char final_byte = 0;
        if (std::sscanf(bytes.c_str() + at + 2, "%d;%d%c", &row, &column, &final_byte) == 3 &&
            final_byte == 'H') {
            EXPECT_LE(row, rows);
            EXPECT_LE(column, columns);
        }
    }
}

TEST(TerminalRenderer, ResizeSendsNothingOutsideAndRepaintsWhenLargeAgain) {
    Rig rig(20, 6);
    rig.screen.clear();
    rig.flush();
    draw_full_dialogue(rig.screen);
    rig.flush();

    rig.vt.resize(8, 3);
    rig.renderer.resize(8, 3);
    rig.screen.put("typed while small");
    rig.screen.put_line_end();
    const std::string small = rig.renderer.render(rig.screen, rig.screen.take_scrolled_out());
    expect_addresses_within(small, 8, 3);
    rig.vt.feed(small);

    rig.vt.resize(30, 10);
    rig.renderer.resize(30, 10);
    rig.vt.feed(rig.renderer.render(rig.screen, rig.screen.take_scrolled_out()));
    Screen model_only = rig.screen;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(rig.vt.cell(x, y).character, to_unicode(model_only.cell({x, y}).code));
        }
    }
    EXPECT_EQ(rig.vt.cursor_x(), rig.screen.cursor().x);
    EXPECT_EQ(rig.vt.cursor_y(), rig.screen.cursor().y);
}

TEST(TerminalRenderer, InvalidateRepaintsEverything) {
    Rig rig(10, 3);
    rig.screen.clear();
    rig.screen.put("keep me");
    rig.flush();
    rig.vt.feed("\x1b[0m\x1b[2J\x1b[1;1Hjunk from a shell");
    rig.renderer.invalidate();
    rig.flush();
}

// Where the program leaves the cursor at its end: the start of the row below a given row, the
// terminal scrolling when that is its bottom row.
TEST(TerminalRenderer, FreshLineBelowARow) {
    for (const int row : {0, 2, 4}) {
        SCOPED_TRACE("below row " + std::to_string(row));
        VirtualTerminal vt(10, 5);
        vt.feed("\x1b[1;1Htop\x1b[5;1Hbottom\x1b[2;4H");
        char bytes[kFreshLineBelowSize];
        vt.feed(std::string_view(bytes, fresh_line_below(row, bytes)));
        EXPECT_EQ(vt.cursor_x(), 0);
        EXPECT_EQ(vt.cursor_y(), std::min(row + 1, 4));
        // Nothing is overwritten; below the bottom row the terminal scrolls a blank row in.
        if (row < 4) {
            EXPECT_EQ(vt.row_text(4), "bottom");
        } else {
            EXPECT_EQ(vt.row_text(3), "bottom");
            EXPECT_EQ(vt.row_text(4), "");
        }
    }
}

}  // namespace
}  // namespace effrad
