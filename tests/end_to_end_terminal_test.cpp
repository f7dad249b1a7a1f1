// The real program on an 80×25 pseudo-terminal: what a user sees (cells, colours, cursor, the
// terminal's history), what the keys do, and how the terminal is given back on every way out.

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/cat.h"
#include "support/pty_session.h"
#include "support/virtual_terminal.h"

namespace effrad {
namespace {

using testing::exited_with;
using testing::is_raw;
using testing::killed_by;
using testing::PtySession;
using testing::same_settings;
using testing::VirtualTerminal;

constexpr std::size_t code_points(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// Typing starts in column 42: every prompt takes the first 41 cells of its row.
constexpr int kValueColumn = 41;
constexpr std::array<std::string_view, 6> kPrompts = {
    "1. Температура воздуха T, °C:            ", "2. Температура точки росы Td, °C:        ",
    "3. Степень облачности 0<n<1:             ", "4. Географическая широта [0;90]:         ",
    "5. Температура изл. поверхности T0, °C:  ", "6. Отн. излучательная способность [0;1]: ",
};
static_assert(code_points(kPrompts[0]) == 41 && code_points(kPrompts[1]) == 41 &&
              code_points(kPrompts[2]) == 41 && code_points(kPrompts[3]) == 41 &&
              code_points(kPrompts[4]) == 41 && code_points(kPrompts[5]) == 41);

constexpr std::string_view kHeader = "Введите данные для расчета:";
constexpr std::string_view kRule = "---------------------------------------------------";
constexpr std::string_view kWorkedExampleResult = "Поток эффективного излучетния F =   95.78 Вт/м2";
constexpr std::string_view kQuestion = "Выполнить еше один расчет (Y/N)? ";
constexpr int kQuestionLength = 33;
constexpr std::string_view kEntryMessage = "Ошибка при вводе данных. Нужно ввести число.";
constexpr std::string_view kAirMessage = "Должна находиться в диапазоне [-30;50].";
constexpr std::string_view kAnswerMessage = "Нужно ввести один из прделоженных варианторв (Y/N).";

// T, Td, n, latitude, T0 and d of the first worked example, whose flux is 95.78 W/m².
constexpr std::array<std::string_view, 6> kWorkedExample = {"20", "10", "0.5", "45", "25", "0.95"};

// Rows (counted from 0) of a cycle that had no rejected entry.
constexpr int kFirstPromptRow = 3;
constexpr int kResultRow = 10;
constexpr int kQuestionRow = 13;

constexpr int kYellow = 14;
constexpr int kWhite = 15;
constexpr int kLightGrey = 7;
constexpr int kBlack = 0;

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// A row as a user sees it, trailing blanks not counted.
std::string row(std::string_view shown, std::string_view typed = {}) {
    return trimmed(std::string(shown) + std::string(typed));
}

std::string entry_row(std::size_t entry, std::string_view typed = {}) {
    return row(kPrompts[entry], typed);
}

// The lines of the worked example from `entry` on, each with its Enter, as one paste.
std::string worked_example_from(std::size_t entry) {
    std::string keys;
    for (std::size_t i = entry; i < kWorkedExample.size(); ++i) {
        keys += kWorkedExample[i];
        keys += '\r';
    }
    return keys;
}

::testing::AssertionResult wait_for_prompt(PtySession& session, std::size_t entry, int y) {
    const std::string text = entry_row(entry);
    return session.wait_until(
        [&](const VirtualTerminal& vt) {
            return vt.row_text(y) == text && vt.cursor_x() == kValueColumn && vt.cursor_y() == y;
        },
        "prompt " + std::to_string(entry + 1) + " on row " + std::to_string(y + 1));
}

::testing::AssertionResult wait_for_question(PtySession& session, int y) {
    const std::string text = row(kQuestion);
    return session.wait_until(
        [&](const VirtualTerminal& vt) {
            return vt.row_text(y) == text && vt.cursor_x() == kQuestionLength && vt.cursor_y() == y;
        },
        "the repeat question on row " + std::to_string(y + 1));
}

// Waits until `typed` stands after prompt `entry` on row `y` with the cursor at `cursor_x`.
::testing::AssertionResult wait_for_typed(PtySession& session, std::size_t entry, int y,
                                          std::string_view typed, int cursor_x) {
    const std::string text = entry_row(entry, typed);
    return session.wait_until(
        [&](const VirtualTerminal& vt) {
            return vt.row_text(y) == text && vt.cursor_x() == cursor_x && vt.cursor_y() == y;
        },
        testing::cat("\"", typed, "\" typed with the cursor at column ",
                     std::to_string(cursor_x + 1)));
}

// Every cell of row `y` from column `from` to `to` (exclusive) has these colours.
void expect_colours(const VirtualTerminal& vt, int y, int from, int to, int foreground,
                    int background) {
    for (int x = from; x < to; ++x) {
        const auto cell = vt.cell(x, y);
        if (cell.foreground != foreground || cell.background != background) {
            ADD_FAILURE() << "row " << y + 1 << ", column " << x + 1 << ": colours "
                          << cell.foreground << " on " << cell.background << " instead of "
                          << foreground << " on " << background;
            return;
        }
    }
}

// The result block of a cycle whose result line is on row `y`, and the question below it.
void expect_result_block(const VirtualTerminal& vt, int y, std::string_view result_line) {
    EXPECT_EQ(vt.row_text(y - 1), kRule);
    EXPECT_EQ(vt.row_text(y), result_line);
    EXPECT_EQ(vt.row_text(y + 1), kRule);
    EXPECT_EQ(vt.row_text(y + 2), "");
    EXPECT_EQ(vt.row_text(y + 3), row(kQuestion));
    const int result_length = static_cast<int>(code_points(result_line));
    expect_colours(vt, y, 0, result_length, kYellow, kBlack);
    expect_colours(vt, y + 1, 0, static_cast<int>(kRule.size()), kWhite, kBlack);
    expect_colours(vt, y + 3, 0, kQuestionLength, kWhite, kBlack);
}

// What the terminal shows, to compare a repainted screen with the screen before.
struct Snapshot {
    std::vector<std::string> rows;
    std::vector<std::pair<int, int>> colours;  // foreground and background of every cell
    int cursor_x = 0;
    int cursor_y = 0;

    explicit Snapshot(const VirtualTerminal& vt)
        : cursor_x(vt.cursor_x()), cursor_y(vt.cursor_y()) {
        for (int y = 0; y < vt.rows(); ++y) {
            rows.push_back(vt.row_text(y));
            for (int x = 0; x < vt.columns(); ++x)
                colours.emplace_back(vt.cell(x, y).foreground, vt.cell(x, y).background);
        }
    }
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Answers the question with "n" and checks the normal end: status 0, the terminal settings as
// they were, the last screen left in place and the terminal's own colours back.
void expect_normal_end_after_no(PtySession& session, int question_row) {
    session.send("n\r");
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_TRUE(exited_with(*session.exit_status(), 0));
    EXPECT_TRUE(same_settings(session.settings_at_start(), session.settings()));
    VirtualTerminal& vt = session.terminal();
    EXPECT_EQ(vt.row_text(question_row), row(kQuestion, "n"));
    EXPECT_EQ(vt.row_text(question_row - 3), kWorkedExampleResult);
    EXPECT_EQ(vt.cursor_x(), 0);
    EXPECT_EQ(vt.cursor_y(), question_row + 1);
    vt.feed("x");
    EXPECT_EQ(vt.cell(0, question_row + 1).foreground, -1);
    EXPECT_EQ(vt.cell(0, question_row + 1).background, -1);
}

// ---------------------------------------------------------------------------------------------

TEST(EndToEndTerminal, WholeCycleOfTheFirstWorkedExample) {
    PtySession session;
    ASSERT_TRUE(session.started());
    for (std::size_t i = 0; i < kWorkedExample.size(); ++i) {
        const int y = kFirstPromptRow + static_cast<int>(i);
        ASSERT_TRUE(wait_for_prompt(session, i, y));
        session.send(std::string(kWorkedExample[i]) + "\r");
    }
    ASSERT_TRUE(wait_for_question(session, kQuestionRow));

    const VirtualTerminal& vt = session.terminal();
    EXPECT_EQ(vt.row_text(0), "");
    EXPECT_EQ(vt.row_text(1), kHeader);
    EXPECT_EQ(vt.row_text(2), kRule);
    for (std::size_t i = 0; i < kWorkedExample.size(); ++i) {
        const int y = kFirstPromptRow + static_cast<int>(i);
        EXPECT_EQ(vt.row_text(y), entry_row(i, kWorkedExample[i]));
        EXPECT_EQ(vt.cell(kValueColumn - 1, y).character, U' ');
        EXPECT_EQ(vt.cell(kValueColumn, y).character,
                  static_cast<char32_t>(static_cast<unsigned char>(kWorkedExample[i][0])));
        // Until the first result everything is drawn in the colours the program starts with.
        expect_colours(vt, y, 0, kValueColumn + 1, kLightGrey, kBlack);
    }
    expect_result_block(vt, kResultRow, kWorkedExampleResult);
    for (int y = kQuestionRow + 1; y < vt.rows(); ++y)
        EXPECT_EQ(vt.row_text(y), "");
    EXPECT_EQ(vt.cursor_x(), kQuestionLength);
    EXPECT_EQ(vt.cursor_y(), kQuestionRow);
    EXPECT_TRUE(is_raw(session.settings()));

    expect_normal_end_after_no(session, kQuestionRow);
}

TEST(EndToEndTerminal, RejectedEntriesAreAnsweredAndAskedAgain) {
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_prompt(session, 0, 3));
    session.send("abc\r");  // not a number
    ASSERT_TRUE(wait_for_prompt(session, 0, 5));
    session.send("51\r");  // beyond 50
    ASSERT_TRUE(wait_for_prompt(session, 0, 7));
    session.send("\r");  // passed over: no message, no new prompt
    ASSERT_TRUE(session.wait_for_cursor(0, 8));
    session.send("20\r");
    ASSERT_TRUE(wait_for_prompt(session, 1, 9));
    session.send("10\r0.5\r");
    ASSERT_TRUE(wait_for_prompt(session, 3, 11));
    session.send("$2D\r");  // hexadecimal 45
    ASSERT_TRUE(wait_for_prompt(session, 4, 12));
    session.send("25\r0.95\r");
    ASSERT_TRUE(wait_for_question(session, 18));

    const VirtualTerminal& vt = session.terminal();
    const std::vector<std::string> expected = {
        "",
        std::string(kHeader),
        std::string(kRule),
        entry_row(0, "abc"),
        std::string(kEntryMessage),
        entry_row(0, "51"),
        std::string(kAirMessage),
        entry_row(0),
        "20",
        entry_row(1, "10"),
        entry_row(2, "0.5"),
        entry_row(3, "$2D"),
        entry_row(4, "25"),
        entry_row(5, "0.95"),
    };
    for (std::size_t y = 0; y < expected.size(); ++y) {
        EXPECT_EQ(vt.row_text(static_cast<int>(y)), expected[y]) << "row " << y + 1;
    }
    expect_result_block(vt, 15, kWorkedExampleResult);  // the latitude was taken as 45
}

// A character CP866 lacks, typed or pasted between digits, stays in the line as a visible '?':
// "1 5" with a thousands separator is refused, not read as 15. So is a malformed byte.
TEST(EndToEndTerminal, CharactersWithoutACodeStayVisibleAndTheEntryIsRefused) {
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_prompt(session, 0, 3));
    session.send("1\u202F5\r");  // narrow no-break space
    ASSERT_TRUE(wait_for_prompt(session, 0, 5));
    session.send(
        "2\x80"
        "0\r");  // a stray continuation byte
    ASSERT_TRUE(wait_for_prompt(session, 0, 7));
    const VirtualTerminal& vt = session.terminal();
    EXPECT_EQ(vt.row_text(3), entry_row(0, "1?5"));
    EXPECT_EQ(vt.row_text(4), kEntryMessage);
    EXPECT_EQ(vt.row_text(5), entry_row(0, "2?0"));
    EXPECT_EQ(vt.row_text(6), kEntryMessage);
}

TEST(EndToEndTerminal, RejectedAnswersThenASecondCycleOnACleanWhiteScreen) {
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
    session.send(worked_example_from(0));
    int y = kQuestionRow;
    for (const std::string_view answer : {"", " y", "yes", "д", "Y "}) {
        ASSERT_TRUE(wait_for_question(session, y));
        session.send(std::string(answer) + "\r");
        y += 2;
    }
    ASSERT_TRUE(wait_for_question(session, y));
    const VirtualTerminal& vt = session.terminal();
    y = kQuestionRow;
    for (const std::string_view answer : {"", " y", "yes", "д", "Y "}) {
        EXPECT_EQ(vt.row_text(y), row(kQuestion, answer));
        EXPECT_EQ(vt.row_text(y + 1), kAnswerMessage);
        expect_colours(vt, y + 1, 0, static_cast<int>(code_points(kAnswerMessage)), kWhite, kBlack);
        y += 2;
    }

    session.send("y\r");
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
    ASSERT_TRUE(session.wait_until(
        [](const VirtualTerminal& shown) { return shown.row_text(kQuestionRow).empty(); },
        "the screen cleared"));
    EXPECT_EQ(vt.row_text(0), "");
    EXPECT_EQ(vt.row_text(1), kHeader);
    EXPECT_EQ(vt.row_text(2), kRule);
    for (int i = kFirstPromptRow + 1; i < vt.rows(); ++i)
        EXPECT_EQ(vt.row_text(i), "");
    // From the second cycle on everything is white on the background the program started with.
    for (int i = 0; i < vt.rows(); ++i)
        expect_colours(vt, i, 0, vt.columns(), kWhite, kBlack);

    session.send(worked_example_from(0));
    ASSERT_TRUE(wait_for_question(session, kQuestionRow));
    for (std::size_t i = 0; i < kWorkedExample.size(); ++i) {
        const int entry_y = kFirstPromptRow + static_cast<int>(i);
        EXPECT_EQ(vt.row_text(entry_y), entry_row(i, kWorkedExample[i]));
        expect_colours(vt, entry_y, 0, kValueColumn + 1, kWhite, kBlack);
    }
    expect_result_block(vt, kResultRow, kWorkedExampleResult);
    expect_normal_end_after_no(session, kQuestionRow);
}

TEST(EndToEndTerminal, EditingKeysChangeTheLineThatIsUsed) {
    PtySession session;
    ASSERT_TRUE(session.started());
    const int y = kFirstPromptRow;
    ASSERT_TRUE(wait_for_prompt(session, 0, y));
    const int start = kValueColumn;
    session.send("71");
    ASSERT_TRUE(wait_for_typed(session, 0, y, "71", start + 2));
    session.send("\x1b[H");  // Home
    ASSERT_TRUE(wait_for_typed(session, 0, y, "71", start));
    session.send("2");  // replaces the character under the cursor
    ASSERT_TRUE(wait_for_typed(session, 0, y, "21", start + 1));
    session.send("\x1bOC");  // Right
    ASSERT_TRUE(wait_for_typed(session, 0, y, "21", start + 2));
    session.send("5");  // appended at the end
    ASSERT_TRUE(wait_for_typed(session, 0, y, "215", start + 3));
    session.send("\x7f");  // Backspace at the end
    ASSERT_TRUE(wait_for_typed(session, 0, y, "21", start + 2));
    session.send("\x1b[1;5D");  // Ctrl+Left: Left with a modifier
    ASSERT_TRUE(wait_for_typed(session, 0, y, "21", start + 1));
    session.send("\x08");  // Backspace inside the line does nothing ...
    session.send("0");     // ... so this replaces the 1
    ASSERT_TRUE(wait_for_typed(session, 0, y, "20", start + 2));
    session.send("\x1bOH");  // Home
    ASSERT_TRUE(wait_for_typed(session, 0, y, "20", start));
    session.send("\x1b[D");  // Left at the start stays ...
    session.send("\x1b[C");  // ... so one Right goes to the 0
    ASSERT_TRUE(wait_for_typed(session, 0, y, "20", start + 1));
    session.send("\x1b[4~");  // End
    ASSERT_TRUE(wait_for_typed(session, 0, y, "20", start + 2));
    session.send("\x1b[C");  // Right at the end stays ...
    session.send("\x1b[D");  // ... so one Left goes to the 0 again
    ASSERT_TRUE(wait_for_typed(session, 0, y, "20", start + 1));
    // Keys that type nothing: Ctrl+Z, Delete, F1, F5, Up, Alt+x. None of their bytes may reach
    // the line, where any of them would replace the 0 under the cursor.
    session.send("\x1a");
    session.send("\x1b[3~");
    session.send("\x1bOP");
    session.send("\x1b[15~");
    session.send("\x1b[A");
    session.send("\x1bx");
    session.send("\x1b[4~");  // End
    ASSERT_TRUE(wait_for_typed(session, 0, y, "20", start + 2));
    session.send("\r");  // Enter in the middle of the line hands over all of it
    ASSERT_TRUE(wait_for_prompt(session, 1, y + 1));
    EXPECT_EQ(session.terminal().row_text(y), entry_row(0, "20"));

    session.send(worked_example_from(1));
    ASSERT_TRUE(wait_for_question(session, kQuestionRow));
    // The flux of the worked example: the air temperature used was 20.
    expect_result_block(session.terminal(), kResultRow, kWorkedExampleResult);
}

TEST(EndToEndTerminal, EscErasesTheWholeLineAlsoAcrossRows) {
    PtySession session;
    ASSERT_TRUE(session.started());
    const int y = kFirstPromptRow;
    ASSERT_TRUE(wait_for_prompt(session, 0, y));
    std::string digits;
    for (int i = 0; i < 5; ++i)
        digits += "1234567890";
    session.send(digits);  // 39 cells on the prompt's row, 11 on the next
    ASSERT_TRUE(session.wait_until(
        [&](const VirtualTerminal& vt) {
            return vt.row_text(y) == entry_row(0, digits.substr(0, 39)) &&
                   vt.row_text(y + 1) == digits.substr(39) && vt.cursor_x() == 11 &&
                   vt.cursor_y() == y + 1;
        },
        "fifty digits over two rows"));
    session.send("\x1b");  // alone: Esc is told from a sequence by the silence after it
    ASSERT_TRUE(wait_for_prompt(session, 0, y));
    const VirtualTerminal& vt = session.terminal();
    EXPECT_EQ(vt.row_text(y + 1), "");
    expect_colours(vt, y, kValueColumn, vt.columns(), kLightGrey, kBlack);

    session.send("20\r");
    ASSERT_TRUE(wait_for_prompt(session, 1, y + 1));
    session.send(worked_example_from(1));
    ASSERT_TRUE(wait_for_question(session, kQuestionRow));
    expect_result_block(vt, kResultRow, kWorkedExampleResult);
}

TEST(EndToEndTerminal, LongLinesWrapAtTheRightEdgeAndStopAt254Characters) {
    PtySession session;
    ASSERT_TRUE(session.started());
    const VirtualTerminal& vt = session.terminal();

    // 60 characters from column 42: 39 on the prompt's row, 21 on the next.
    const std::string wrapped = std::string(58, '0') + "20";
    ASSERT_TRUE(wait_for_prompt(session, 0, 3));
    session.send(wrapped);
    ASSERT_TRUE(session.wait_for_cursor(21, 4));
    EXPECT_EQ(vt.row_text(3), entry_row(0, wrapped.substr(0, 39)));
    EXPECT_EQ(vt.row_text(4), wrapped.substr(39));
    session.send("\r");

    // 254 characters fill the rest of row 5, rows 6 and 7, and 55 cells of row 8.
    const std::string full = std::string(252, '0') + "10";
    ASSERT_TRUE(wait_for_prompt(session, 1, 5));
    session.send(full);
    ASSERT_TRUE(session.wait_for_cursor(55, 8));
    session.send("7");  // one more is neither taken nor shown: Td stays 10, not 107
    session.send("\r");
    ASSERT_TRUE(wait_for_prompt(session, 2, 9));
    EXPECT_EQ(vt.row_text(5), entry_row(1, full.substr(0, 39)));
    EXPECT_EQ(vt.row_text(6), full.substr(39, 80));
    EXPECT_EQ(vt.row_text(7), full.substr(119, 80));
    EXPECT_EQ(vt.row_text(8), full.substr(199));

    session.send(worked_example_from(2));
    ASSERT_TRUE(wait_for_question(session, 17));
    expect_result_block(vt, 14, kWorkedExampleResult);
}

TEST(EndToEndTerminal, KeysTypedAheadFillTheEntriesInTurn) {
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
    session.send(worked_example_from(0) + "n\r");  // one write, as a paste comes
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_TRUE(exited_with(*session.exit_status(), 0));
    const VirtualTerminal& vt = session.terminal();
    for (std::size_t i = 0; i < kWorkedExample.size(); ++i) {
        EXPECT_EQ(vt.row_text(kFirstPromptRow + static_cast<int>(i)),
                  entry_row(i, kWorkedExample[i]));
    }
    EXPECT_EQ(vt.row_text(kResultRow), kWorkedExampleResult);
    EXPECT_EQ(vt.row_text(kQuestionRow), row(kQuestion, "n"));
}

TEST(EndToEndTerminal, RejectedEntriesScrollTheScreenIntoTheHistory) {
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
    // Each rejection takes two rows: the entry and the message. The prompt after the 15th would
    // be on row 34, so nine rows go up into the history and it stands on the bottom row.
    auto rejected = [](int i) { return testing::cat("r", std::to_string(i)); };
    std::string rejections;
    for (int i = 1; i <= 15; ++i)
        rejections += rejected(i) + "\r";
    session.send(rejections);
    ASSERT_TRUE(session.wait_until(
        [&](const VirtualTerminal& shown) {
            return shown.row_text(22) == entry_row(0, rejected(15)) &&
                   shown.cursor_x() == kValueColumn && shown.cursor_y() == 24;
        },
        "the prompt after the 15th rejection"));
    const VirtualTerminal& vt = session.terminal();
    for (int y = 0; y < 24; ++y) {
        EXPECT_EQ(vt.row_text(y),
                  y % 2 == 0 ? entry_row(0, rejected(y / 2 + 4)) : std::string(kEntryMessage));
    }
    EXPECT_EQ(vt.row_text(24), entry_row(0));
    const std::vector<std::string> scrolled = {
        "",
        std::string(kHeader),
        std::string(kRule),
        entry_row(0, rejected(1)),
        std::string(kEntryMessage),
        entry_row(0, rejected(2)),
        std::string(kEntryMessage),
        entry_row(0, rejected(3)),
        std::string(kEntryMessage),
    };
    const auto& history = vt.history();
    ASSERT_GE(history.size(), scrolled.size());
    EXPECT_EQ(
        std::vector<std::string>(history.end() - static_cast<long>(scrolled.size()), history.end()),
        scrolled);

    // Every further line scrolls again; the result block ends at the bottom.
    session.send(worked_example_from(0));
    ASSERT_TRUE(wait_for_question(session, 24));
    for (std::size_t i = 0; i < kWorkedExample.size(); ++i) {
        EXPECT_EQ(vt.row_text(14 + static_cast<int>(i)), entry_row(i, kWorkedExample[i]));
    }
    expect_result_block(vt, 21, kWorkedExampleResult);
}

// ---------------------------------------------------------------------------------------------
// Leaving by a signal

struct EndingSignal {
    const char* name;
    std::string_view key;  // sent as a key; when empty, the signal is sent with kill()
    int signal;
};

void PrintTo(const EndingSignal& ending, std::ostream* out) {
    *out << ending.name;
}

class EndToEndTerminalSignal : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(EndToEndTerminalSignal, EndsTheProgramByTheSignalWithTheTerminalGivenBack) {
    const EndingSignal& param = GetParam();
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
    session.send("12");
    ASSERT_TRUE(wait_for_typed(session, 0, kFirstPromptRow, "12", kValueColumn + 2));
    ASSERT_TRUE(is_raw(session.settings()));
    if (param.key.empty()) {
        session.send_signal(param.signal);
    } else {
        session.send(param.key);
    }
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_TRUE(killed_by(*session.exit_status(), param.signal));
    EXPECT_TRUE(same_settings(session.settings_at_start(), session.settings()));
    VirtualTerminal& vt = session.terminal();
    EXPECT_EQ(vt.row_text(kFirstPromptRow), entry_row(0, "12"));  // no message, screen kept
    EXPECT_EQ(vt.row_text(kFirstPromptRow + 1), "");
    // The shell continues on a fresh line below, in the terminal's own colours.
    EXPECT_EQ(vt.cursor_x(), 0);
    EXPECT_EQ(vt.cursor_y(), kFirstPromptRow + 1);
    vt.feed("x");
    EXPECT_EQ(vt.cell(0, kFirstPromptRow + 1).foreground, -1);
}

INSTANTIATE_TEST_SUITE_P(
    , EndToEndTerminalSignal,
    ::testing::Values(EndingSignal{"CtrlC", "\x03", SIGINT}, EndingSignal{"Sigterm", {}, SIGTERM},
                      EndingSignal{"Sighup", {}, SIGHUP}, EndingSignal{"Sigint", {}, SIGINT},
                      EndingSignal{"Sigquit", {}, SIGQUIT}, EndingSignal{"Sigsegv", {}, SIGSEGV},
                      EndingSignal{"Sigabrt", {}, SIGABRT}, EndingSignal{"Sigbus", {}, SIGBUS},
                      EndingSignal{"Sigfpe", {}, SIGFPE}, EndingSignal{"Sigill", {}, SIGILL}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(EndToEndTerminal, StopGivesTheTerminalBackAndContinueRepaints) {
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
    session.send("2");
    ASSERT_TRUE(wait_for_typed(session, 0, kFirstPromptRow, "2", kValueColumn + 1));
    const Snapshot before(session.terminal());

    // Twice: the program must be ready for the next stop after it continued.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("stop " + std::to_string(round));
        session.send_signal(SIGTSTP);
        ASSERT_TRUE(session.wait_until_stopped());
        EXPECT_TRUE(same_settings(session.settings_at_start(), session.settings()));

        session.terminal().feed("\x1b[2J\x1b[H");  // what the terminal showed meanwhile is gone
        session.send_signal(SIGCONT);
        ASSERT_TRUE(session.wait_until(
            [&](const VirtualTerminal& vt) { return Snapshot(vt) == before; }, "the repaint"));
        EXPECT_TRUE(is_raw(session.settings()));
    }

    session.send("0\r");  // the line goes on where it was
    ASSERT_TRUE(wait_for_prompt(session, 1, kFirstPromptRow + 1));
    session.send(worked_example_from(1));
    ASSERT_TRUE(wait_for_question(session, kQuestionRow));
    expect_result_block(session.terminal(), kResultRow, kWorkedExampleResult);
    expect_normal_end_after_no(session, kQuestionRow);
}

TEST(EndToEndTerminal, ResizeRepaintsTheScreen) {
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
    session.send("2");
    ASSERT_TRUE(wait_for_typed(session, 0, kFirstPromptRow, "2", kValueColumn + 1));
    const Snapshot before(session.terminal());

    // Smaller: the top left of the screen is drawn anew, as far as it fits.
    session.resize(60, 20);
    session.terminal().feed("\x1b[2J\x1b[H");
    ASSERT_TRUE(session.wait_until(
        [](const VirtualTerminal& vt) {
            return vt.row_text(1) == kHeader && vt.row_text(2) == kRule &&
                   vt.row_text(kFirstPromptRow) == entry_row(0, "2") &&
                   vt.cursor_x() == kValueColumn + 1 && vt.cursor_y() == kFirstPromptRow;
        },
        "the screen drawn on 60x20"));

    // Back to the size it started with: everything as before.
    session.resize(80, 25);
    session.terminal().feed("\x1b[2J\x1b[H");
    ASSERT_TRUE(session.wait_until(
        [&](const VirtualTerminal& vt) { return Snapshot(vt) == before; }, "the repaint"));

    session.send("0\r");
    ASSERT_TRUE(wait_for_prompt(session, 1, kFirstPromptRow + 1));
    session.send(worked_example_from(1));
    ASSERT_TRUE(wait_for_question(session, kQuestionRow));
    expect_result_block(session.terminal(), kResultRow, kWorkedExampleResult);
}

// When the terminal goes away, the program ends instead of asking on: by SIGHUP, which the shell
// passes on, or, when it ignores SIGHUP (nohup), at the end of its input: with status 1 while an
// entry is asked, with status 0 at the repeat question.
TEST(EndToEndTerminal, HangUpEndsTheProgram) {
    for (const bool at_question : {false, true}) {
        for (const bool hangup_ignored : {false, true}) {
            SCOPED_TRACE(std::string(at_question ? "at the question, " : "at an entry, ") +
                         (hangup_ignored ? "SIGHUP ignored" : "SIGHUP passed on"));
            testing::PtyOptions options;
            options.hangup_ignored = hangup_ignored;
            PtySession session(options);
            ASSERT_TRUE(session.started());
            ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
            if (at_question) {
                session.send(worked_example_from(0));
                ASSERT_TRUE(wait_for_question(session, kQuestionRow));
            } else {
                session.send("20\r");
                ASSERT_TRUE(wait_for_prompt(session, 1, kFirstPromptRow + 1));
            }
            session.hang_up();
            ASSERT_TRUE(session.wait_for_exit());
            const auto status = *session.exit_status();
            const int input_ended_status = at_question ? 0 : 1;
            if (hangup_ignored) {
                EXPECT_TRUE(exited_with(status, input_ended_status));
            } else {
                EXPECT_TRUE(killed_by(status, SIGHUP) || exited_with(status, input_ended_status))
                    << status.describe();
            }
        }
    }
}

}  // namespace
}  // namespace effrad
