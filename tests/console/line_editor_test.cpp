#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard_lines.h"
#include "support/keys.h"
#include "support/screen_text.h"

namespace effrad {
namespace {

using test_support::row_text;

void type(LineEditor& editor, std::string_view text) {
    for (const char c : text)
        editor.apply(ch(c));
}

TEST(LineEditor, TypingEchoesAtTheCursorAndEnterEndsTheLine) {
    Screen screen(10, 3);
    screen.put("> ");
    LineEditor editor(screen);
    type(editor, "12\t");
    EXPECT_EQ(row_text(screen, 0), "> 12\t     ");  // a Tab is one cell like a letter
    EXPECT_FALSE(editor.apply(kLeft));
    EXPECT_TRUE(editor.apply(kEnter));
    EXPECT_EQ(editor.line(), "12\t");
    // The line end follows the last character even when the cursor stood inside the line.
    EXPECT_EQ(screen.cursor(), (Position{0, 1}));
}

TEST(LineEditor, MovingAndOverwriting) {
    Screen screen(20, 2);
    LineEditor editor(screen);
    type(editor, "29");
    editor.apply(kHome);
    type(editor, "3");
    EXPECT_EQ(editor.line(), "39");
    EXPECT_EQ(screen.cursor(), (Position{1, 0}));
    editor.apply(kRight);
    editor.apply(kRight);  // never past the end
    EXPECT_EQ(screen.cursor(), (Position{2, 0}));
    type(editor, ".5");
    editor.apply(kHome);
    editor.apply(kLeft);  // never before the start
    EXPECT_EQ(screen.cursor(), (Position{0, 0}));
    editor.apply(kEnd);
    EXPECT_EQ(screen.cursor(), (Position{4, 0}));
    EXPECT_EQ(editor.line(), "39.5");
    EXPECT_EQ(row_text(screen, 0).substr(0, 5), "39.5 ");
}

TEST(LineEditor, BackspaceWorksOnlyAtTheEnd) {
    Screen screen(20, 2);
    LineEditor editor(screen);
    type(editor, "abc");
    editor.apply(kLeft);
    editor.apply(kBackspace);
    EXPECT_EQ(editor.line(), "abc");
    editor.apply(kEnd);
    editor.apply(kBackspace);
    EXPECT_EQ(editor.line(), "ab");
    EXPECT_EQ(row_text(screen, 0).substr(0, 4), "ab  ");
    EXPECT_EQ(screen.cursor(), (Position{2, 0}));
    editor.apply(kBackspace);
    editor.apply(kBackspace);
    editor.apply(kBackspace);  // an empty line stays empty
    EXPECT_EQ(editor.line(), "");
    EXPECT_EQ(screen.cursor(), (Position{0, 0}));
}

TEST(LineEditor, EditsAcrossWrappedRowsAfterTheScreenScrolled) {
    Screen screen(5, 3);
    screen.put("\r\n\r\n> ");  // the line starts on the bottom row, column 2
    LineEditor editor(screen);
    type(editor, "abcdefghi");  // fills the rest of the row and two more: the screen scrolls twice
    EXPECT_EQ(screen.scroll_count(), 2);
    EXPECT_EQ(row_text(screen, 0), "> abc");
    EXPECT_EQ(row_text(screen, 1), "defgh");
    EXPECT_EQ(row_text(screen, 2), "i    ");

    editor.apply(kHome);
    EXPECT_EQ(screen.cursor(), (Position{2, 0}));
    type(editor, "X");
    EXPECT_EQ(row_text(screen, 0), "> Xbc");
    editor.apply(kEnd);
    editor.apply(kBackspace);
    editor.apply(kBackspace);
    EXPECT_EQ(row_text(screen, 1), "defg ");
    EXPECT_EQ(row_text(screen, 2), "     ");
    EXPECT_EQ(screen.cursor(), (Position{4, 1}));

    editor.apply(kErase);
    EXPECT_EQ(row_text(screen, 0), ">    ");
    EXPECT_EQ(row_text(screen, 1), "     ");
    EXPECT_EQ(screen.cursor(), (Position{2, 0}));
    EXPECT_EQ(editor.line(), "");
}

// When the screen scrolled the line's first row out above the text area, its first characters
// have no cell: editing them changes the line but draws nothing, and the rows still on screen keep
// the characters they show. (Their cells lie less than a row above the area, so the row of a cell
// must be rounded down, not towards zero, or they land on the top row.)
TEST(LineEditor, CharactersScrolledOutAboveTheAreaAreNotDrawn) {
    Screen screen(5, 3);
    screen.put("\r\n\r\n> ");  // the line starts on the bottom row, column 2
    LineEditor editor(screen);
    type(editor, "abcdefghijklmn");  // "abc" and the prompt scroll out: three scrolls
    EXPECT_EQ(screen.scroll_count(), 3);
    EXPECT_EQ(row_text(screen, 0), "defgh");

    editor.apply(kHome);
    EXPECT_EQ(screen.cursor(), (Position{0, 0}));
    type(editor, "XYZ");
    EXPECT_EQ(editor.line(), "XYZdefghijklmn");
    EXPECT_EQ(row_text(screen, 0), "defgh");
    EXPECT_EQ(row_text(screen, 1), "ijklm");
    EXPECT_EQ(screen.cursor(), (Position{0, 0}));
    type(editor, "W");  // over the first character still on screen
    EXPECT_EQ(row_text(screen, 0), "Wefgh");
    EXPECT_EQ(screen.cursor(), (Position{1, 0}));

    editor.apply(kErase);
    EXPECT_EQ(editor.line(), "");
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(row_text(screen, y), "     ") << "row " << y;
}

// Enter with the cursor anywhere in a line that wraps onto a second row: the line end follows the
// line's last character, so what is written next starts on the row below it and covers nothing
// typed. On a screen of two rows that row lies below the bottom: the screen scrolls once.
TEST(LineEditor, EnterInsideAWrappedLineEndsItAfterItsLastRow) {
    struct Case {
        const char* name;
        int height;
        std::vector<Key> keys;  // between typing the line and Enter
        int next_row;           // where the cursor stands after Enter
        int scrolls;
    };
    const std::vector<Case> cases = {
        {"Home", 4, {kHome}, 2, 0},
        {"Left into the first row", 4, {kLeft, kLeft, kLeft, kLeft}, 2, 0},
        {"Home on the bottom row", 2, {kHome}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen(5, c.height);
        screen.put("> ");
        LineEditor editor(screen);
        type(editor, "abcdef");  // "> abc" and "def" below it
        for (const Key& key : c.keys)
            editor.apply(key);
        EXPECT_TRUE(editor.apply(kEnter));
        EXPECT_EQ(editor.line(), "abcdef");
        EXPECT_EQ(screen.cursor(), (Position{0, c.next_row}));
        EXPECT_EQ(screen.scroll_count(), c.scrolls);
        screen.put("next");
        EXPECT_EQ(row_text(screen, c.next_row - 1), "def  ");
        EXPECT_EQ(row_text(screen, c.next_row), "next ");
    }
}

TEST(LineEditor, AFullLineTakesNoMoreAtItsEndButStillOverwrites) {
    Screen screen(80, 25);
    LineEditor editor(screen);
    type(editor, std::string(kMaxLineLength, '1'));
    const Position end = screen.cursor();
    type(editor, "2");
    EXPECT_EQ(editor.line().size(), kMaxLineLength);
    EXPECT_EQ(screen.cursor(), end);
    EXPECT_EQ(screen.cell(end).code, ' ');
    editor.apply(kHome);
    type(editor, "3");
    EXPECT_EQ(editor.line(), "3" + std::string(kMaxLineLength - 1, '1'));
}

}  // namespace
}  // namespace effrad
