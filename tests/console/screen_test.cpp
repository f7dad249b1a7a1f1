#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_text.h"

namespace effrad {
namespace {

using test_support::row_text;

bool row_is_blank_in(const Screen& screen, int y, Attribute attribute) {
    for (int x = 0; x < screen.width(); ++x) {
        if (screen.cell({x, y}) != Cell{' ', attribute}) return false;
    }
    return true;
}

TEST(Screen, LineEndOnTheBottomRowScrollsAndLeavesABlankRow) {
    Screen screen(5, 3);
    screen.put("a\r\nb\r\nc");
    screen.set_text_colour(14);
    screen.put_line_end();
    EXPECT_EQ(screen.cursor(), (Position{0, 2}));
    EXPECT_EQ(row_text(screen, 0), "b    ");
    EXPECT_EQ(row_text(screen, 1), "c    ");
    EXPECT_TRUE(row_is_blank_in(screen, 2, 14));
    EXPECT_EQ(screen.scroll_count(), 1);
    const auto out = screen.take_scrolled_out();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][0].code, 'a');
    EXPECT_TRUE(screen.take_scrolled_out().empty());
}

TEST(Screen, TextAsWideAsTheAreaWrapsAtOnceSoALineEndLeavesAnEmptyRow) {
    Screen screen(4, 4);
    screen.put("abcd");
    EXPECT_EQ(screen.cursor(), (Position{0, 1}));
    screen.put_line_end();
    screen.put("e");
    EXPECT_EQ(row_text(screen, 0), "abcd");
    EXPECT_EQ(row_text(screen, 1), "    ");
    EXPECT_EQ(row_text(screen, 2), "e   ");
}

TEST(Screen, LongTextWrapsAndScrollsLosingTheTopRow) {
    Screen screen(3, 2);
    screen.put("to\r\n");
    screen.put("abcdefg");
    EXPECT_EQ(row_text(screen, 0), "def");
    EXPECT_EQ(row_text(screen, 1), "g  ");
    EXPECT_EQ(screen.cursor(), (Position{1, 1}));
    const auto out = screen.take_scrolled_out();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0][0].code, 't');
    EXPECT_EQ(out[1][0].code, 'a');
}

TEST(Screen, ControlBytesActOnTheCursorOrBecomeCells) {
    Screen screen(6, 2);
    screen.put(
        "\bab\bc");  // BS at the left edge does nothing; elsewhere it moves back, erasing nothing
    EXPECT_EQ(row_text(screen, 0), "ac    ");
    screen.put("\a");  // BEL: no cell, no movement
    EXPECT_EQ(screen.cursor(), (Position{2, 0}));
    screen.put("\t\x1b");  // other control bytes are cells like letters
    EXPECT_EQ(screen.cell({2, 0}).code, 9);
    EXPECT_EQ(screen.cell({3, 0}).code, 27);
    screen.put("\n");  // LF keeps the column
    EXPECT_EQ(screen.cursor(), (Position{4, 1}));
    screen.put("\r");
    EXPECT_EQ(screen.cursor(), (Position{0, 1}));
}

TEST(Screen, GlyphsOfControlCodesAreCellsToo) {
    Screen screen(2, 2);
    screen.put_glyph(13);
    screen.put_glyph(7);
    EXPECT_EQ(screen.cell({0, 0}).code, 13);
    EXPECT_EQ(screen.cell({1, 0}).code, 7);
    EXPECT_EQ(screen.cursor(), (Position{0, 1}));
}

TEST(Screen, TextColourKeepsTheBackgroundAndDropsTheBrightBackground) {
    struct Case {
        Attribute start;
        std::uint8_t colour;
        Attribute expected;
    };
    for (const Case c : {Case{0x07, 14, 0x0E}, Case{0x07, 15, 0x0F}, Case{0x17, 14, 0x1E},
                         Case{0x9F, 14, 0x1E}, Case{0x17, 0x8C, 0x9C}}) {
        Screen screen(2, 2, c.start);
        screen.set_text_colour(c.colour);
        EXPECT_EQ(screen.attribute(), c.expected) << int{c.start} << " with " << int{c.colour};
        screen.put("x");
        EXPECT_EQ(screen.cell({0, 0}).attribute, c.expected);
    }
}

TEST(Screen, ClearAfterWhiteBlanksInWhiteOnTheStartBackground) {
    Screen screen(3, 2, 0x17);
    screen.put("abcd");
    screen.set_text_colour(15);
    screen.clear();
    EXPECT_EQ(screen.cursor(), (Position{0, 0}));
    EXPECT_TRUE(row_is_blank_in(screen, 0, 0x1F));
    EXPECT_TRUE(row_is_blank_in(screen, 1, 0x1F));
}

// A clear gives up the rows down to the last one holding a character, blank rows between them
// included, as scrolled-out rows: a terminal then keeps them in its history. Rows of blanks at the
// bottom, and an area of blanks alone, give up nothing.
TEST(Screen, ClearGivesUpTheRowsDownToTheLastThatHoldsSomething) {
    Screen screen(3, 5);
    screen.put("ab\r\n\r\n c");
    screen.clear();
    const auto out = screen.take_scrolled_out();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0][0].code, 'a');
    EXPECT_EQ(out[1], std::vector<Cell>(3, Cell{' ', kLightGreyOnBlack}));
    EXPECT_EQ(out[2][1].code, 'c');
    EXPECT_EQ(screen.scroll_count(), 0);  // no scroll: a line being edited keeps its place
    screen.set_text_colour(14);
    screen.clear();
    EXPECT_TRUE(screen.take_scrolled_out().empty());
}

// The last row in use is where the program's screen ends for the shell that continues below it:
// text, a visible background, or the cursor past a row's start count; blanks do not.
TEST(Screen, LastUsedRow) {
    Screen screen(4, 4);
    EXPECT_EQ(screen.last_used_row(), -1);
    screen.put("ab\r\n\r\n");  // the cursor at the start of row 2
    EXPECT_EQ(screen.last_used_row(), 0);
    screen.put("  ");  // blanks leave nothing, but the cursor stands past the row's start
    EXPECT_EQ(screen.last_used_row(), 2);
    screen.set_cursor({0, 1});
    EXPECT_EQ(screen.last_used_row(), 0);
    screen.put("\r\n\r\n\r\nabcd");  // fills the bottom row; the cursor wraps, the area scrolls
    EXPECT_EQ(screen.last_used_row(), 2);
    EXPECT_EQ(screen.cursor(), (Position{0, 3}));

    const Screen blue(4, 4, 0x10);  // blanks on a blue background are seen
    EXPECT_EQ(blue.last_used_row(), 3);
}

}  // namespace
}  // namespace effrad
