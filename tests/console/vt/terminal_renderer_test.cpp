#include "console/vt/terminal_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "console/screen.h"
#include "console/vt/sequences.h"
#include "support/virtual_terminal.h"
#include "text/cp866.h"

namespace effrad {
namespace {

using test_support::VirtualTerminal;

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

// Both ways of drawing blanks: erased where the terminal erases with the colours set (bce, which
// libvterm does), written as blanks where it may not.
constexpr TerminalCapabilities kBlanksWritten{false};
constexpr TerminalCapabilities kBlanksErased{true};

struct Rig {
    Rig(int columns, int rows, TerminalCapabilities capabilities = kBlanksWritten)
        : screen(columns, rows), renderer(columns, rows, capabilities), vt(columns, rows) {}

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

// The renderer's tests run on a terminal with bce and on one without.
class TerminalRendererOn : public ::testing::TestWithParam<TerminalCapabilities> {};

INSTANTIATE_TEST_SUITE_P(, TerminalRendererOn, ::testing::Values(kBlanksWritten, kBlanksErased),
                         [](const auto& test) {
                             return test.param.background_colour_erase ? std::string("Bce")
                                                                       : std::string("NoBce");
                         });

// Whatever the terminal showed before the first draw goes into its history, every row of it in
// order, also when it filled every row down to the command line on the bottom row.
TEST_P(TerminalRendererOn, FirstDrawScrollsEarlierContentIntoTheHistory) {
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
        Rig rig(20, 5, GetParam());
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

// A whole dialogue screen drawn over the cleared one: with bce only its text and what it takes to
// place it, without bce every cell (the blanks were written by the clear).
TEST_P(TerminalRendererOn, FullDialogueScreenInColour) {
    Rig rig(80, 25, GetParam());
    rig.screen.clear();
    const std::string first = rig.flush();
    draw_full_dialogue(rig.screen);
    const std::string bytes = rig.flush();
    EXPECT_EQ(rig.vt.row_text(10), "Поток эффективного излучетния F =   95.78 Вт/м2");
    EXPECT_EQ(rig.vt.cell(0, 10).foreground, 14);
    EXPECT_EQ(rig.vt.cell(0, 11).foreground, 15);
    // Drawing the same screen again sends nothing but, at most, the cursor.
    EXPECT_EQ(rig.renderer.render(rig.screen, rig.screen.take_scrolled_out()), "");
    std::size_t text = 0;
    for (int y = 0; y < 25; ++y)
        text += rig.vt.row_text(y).size();
    if (GetParam().background_colour_erase) {
        // A first draw of blanks is the push into the history and a pen; the screen then costs
        // little more than its text.
        EXPECT_LT(first.size(), 25u + 20u);
        EXPECT_LT(bytes.size(), text + text / 5);
    } else {
        EXPECT_GT(first.size(), 80u * 25u);
    }
}

// Only what changed is sent, colours only when they change, and the cursor takes the shortest way:
// CR, LF and BS, a count with CUF, CUD and CUU, cells written again when that is shorter, CUP
// only when nothing else is.
TEST_P(TerminalRendererOn, OnlyChangedCellsAndColourChangesAreSentTheShortestWay) {
    Rig rig(40, 6, GetParam());
    rig.screen.clear();
    rig.screen.put("hello\r\n\r\nthird row");
    rig.flush();
    struct Step {
        const char* what;
        Position cursor;
        std::string_view text;
        int colour;  // -1: unchanged
        std::string_view bytes;
    };
    const Step steps[] = {
        {"a cell after the cursor", {9, 2}, "s", -1, "s"},
        {"to the second cell of the top row: home, the first cell again",
         {1, 0},
         "a",
         -1,
         "\x1b[Hha"},
        {"right by one: the cell between written again", {3, 0}, "L", -1, "lL"},
        {"right over blanks: CUF", {20, 0}, "x", -1, "\x1b[16Cx"},
        {"back by two: BS", {19, 0}, "y", -1, "\b\by"},
        {"a colour change", {20, 0}, "b", 14, "\x1b[93mb"},
        {"down one to the left edge: CR LF", {0, 1}, "z", -1, "\r\nz"},
        {"down three, same column: CUD", {1, 4}, "w", -1, "\x1b[3Bw"},
        {"up three: CUU", {2, 1}, "v", -1, "\x1b[3Av"},
        {"far from anything known: CUP", {30, 5}, "u", 15, "\x1b[6;31H\x1b[97mu"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        rig.screen.set_cursor(step.cursor);
        if (step.colour >= 0) rig.screen.set_text_colour(static_cast<std::uint8_t>(step.colour));
        rig.screen.put(step.text);
        EXPECT_EQ(rig.flush(), step.bytes);
    }
}

TEST_P(TerminalRendererOn, WrapAtTheRightEdge) {
    Rig rig(10, 4, GetParam());
    rig.screen.clear();
    rig.flush();
    rig.screen.put("0123456789");  // exactly the width: the cursor goes to the next row at once
    rig.flush();
    rig.screen.put("abcdefghijklm");
    rig.flush();
    EXPECT_EQ(rig.vt.row_text(2), "klm");
}

TEST_P(TerminalRendererOn, ScrollingAtTheBottomFillsTheHistoryWithWhatTheModelHeld) {
    Rig rig(10, 3, GetParam());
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

TEST_P(TerminalRendererOn, ClearsWithColouredBackgrounds) {
    Rig rig(12, 4, GetParam());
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

// A clear pushes what the screen showed into the terminal's history, down to the last row that
// holds something (blank rows above it included), a line feed each; with bce the clear then costs
// little more than those line feeds, without bce every cell is written as a blank.
TEST_P(TerminalRendererOn, ClearKeepsThePreviousScreenInTheHistory) {
    Rig rig(20, 8, GetParam());
    rig.screen.clear();
    rig.screen.put("first\r\n\r\nthird\r\n\r\nfifth");
    rig.flush();
    const std::vector<std::string> before = rig.vt.history();
    rig.screen.clear();
    const std::string clear = rig.flush();
    const std::vector<std::string> pushed(
        rig.vt.history().begin() + static_cast<long>(before.size()), rig.vt.history().end());
    EXPECT_EQ(pushed, (std::vector<std::string>{"first", "", "third", "", "fifth"}));
    if (GetParam().background_colour_erase) {
        EXPECT_LE(clear.size(), 5u + 10u);  // the line feeds, a move to the bottom and back home
    } else {
        EXPECT_GE(clear.size(), 5u * 20u);
    }
    // An empty screen holds nothing to keep.
    rig.screen.clear();
    rig.flush();
    EXPECT_EQ(rig.vt.history().size(), before.size() + 5);
}

// Blanks in the middle of a row and at its end: erased (ECH, EL) with bce, written without.
TEST_P(TerminalRendererOn, BlankRunsAreErasedWhereTheTerminalCan) {
    Rig rig(30, 3, GetParam());
    rig.screen.clear();
    rig.screen.put("abcdefghijklmnopqrstuvwxyz0123");
    rig.screen.put("second row");
    rig.flush();
    rig.screen.set_text_colour(14);
    rig.screen.set_cursor({2, 0});
    rig.screen.put("          ");  // ten blanks amid the row
    rig.screen.set_cursor({20, 0});
    rig.screen.put("          ");  // the last ten
    rig.screen.set_cursor({0, 2});
    const std::string bytes = rig.flush();
    const bool bce = GetParam().background_colour_erase;
    EXPECT_EQ(bytes.find("\x1b[10X") != std::string::npos, bce);
    EXPECT_EQ(bytes.find("\x1b[K") != std::string::npos, bce);
    EXPECT_EQ(bytes.find("          ") == std::string::npos, bce);
    EXPECT_EQ(rig.vt.row_text(0), "ab          mnopqrst");
}

TEST_P(TerminalRendererOn, RandomOperationsKeepTheTerminalEqualToTheModel) {
    std::mt19937 random(20261214);
    for (int round = 0; round < 30; ++round) {
        const int columns = 1 + static_cast<int>(random() % 30);
        const int rows = 1 + static_cast<int>(random() % 8);
        Rig rig(columns, rows, GetParam());
        rig.screen = Screen(columns, rows, static_cast<Attribute>(random() % 256));
        for (int step = 0; step < 60; ++step) {
            const int operations = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < operations; ++i) {
                switch (random() % 10) {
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
                    case 4: {  // the line editor's moves and erasures
                        const Position p{
                            static_cast<int>(random() % static_cast<unsigned>(columns)),
                            static_cast<int>(random() % static_cast<unsigned>(rows))};
                        rig.screen.set_cursor(p);
                        if (random() % 2 == 0) rig.screen.erase_cell(p);
                        break;
                    }
                    case 5:
                        if (random() % 8 == 0) rig.renderer.invalidate();
                        break;
                    default: {
                        // Text with runs of blanks, as the dialogue's prompts have.
                        const int length = static_cast<int>(random() % 40);
                        for (int k = 0; k < length; ++k) {
                            const auto byte = static_cast<std::uint8_t>(random() % 256);
                            rig.screen.put(random() % 3 == 0 ? std::uint8_t{' '} : byte);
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
        const char* end = bytes.data() + bytes.size();
        const auto first = std::from_chars(bytes.data() + at + 2, end, row);
        if (first.ec != std::errc{} || first.ptr == end || *first.ptr != ';') continue;
        const auto second = std::from_chars(first.ptr + 1, end, column);
        if (second.ec == std::errc{} && second.ptr != end && *second.ptr == 'H') {
            EXPECT_LE(row, rows);
            EXPECT_LE(column, columns);
        }
    }
}

TEST_P(TerminalRendererOn, ResizeSendsNothingOutsideAndRepaintsWhenLargeAgain) {
    Rig rig(20, 6, GetParam());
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

TEST_P(TerminalRendererOn, InvalidateRepaintsEverything) {
    Rig rig(10, 3, GetParam());
    rig.screen.clear();
    rig.screen.put("keep me");
    rig.flush();
    rig.vt.feed("\x1b[0m\x1b[2J\x1b[1;1Hjunk from a shell");
    rig.renderer.invalidate();
    const std::string repaint = rig.flush();
    // With bce: the colours, an erase of the whole screen, and the text.
    if (GetParam().background_colour_erase) {
        EXPECT_LT(repaint.size(), 30u);
    }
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
