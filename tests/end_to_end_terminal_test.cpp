// The real program on an 80×25 pseudo-terminal: what a user sees (cells, colours, cursor, the
// terminal's history), what the keys do, and how the terminal is given back on every way out;
// and the screen it draws there when its input comes from a pipe.

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/cat.h"
#include "support/child_process.h"
#include "support/dialogue_screen.h"
#include "support/dialogue_texts.h"
#include "support/pty_session.h"
#include "support/virtual_terminal.h"

#ifndef EFFRAD_BINARY
#error "EFFRAD_BINARY must name the program under test"
#endif

namespace effrad {
namespace {

using test_support::cat;
using test_support::ChildOptions;
using test_support::ChildRun;
using test_support::exited_with;
using test_support::is_raw;
using test_support::kAirMessage;
using test_support::kAnswerMessage;
using test_support::kHeader;
using test_support::killed_by;
using test_support::kNotANumberMessage;
using test_support::kPrompts;
using test_support::kQuestion;
using test_support::kRule;
using test_support::kWorkedExample;
using test_support::kWorkedExampleResult;
using test_support::PtySession;
using test_support::run_child;
using test_support::same_settings;
using test_support::Stdio;
using test_support::VirtualTerminal;
using test_support::worked_example_lines;
using namespace test_support;  // the dialogue on the screen: rows, colours, waits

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

// The screen left after the question on row `question_row` was answered with "n": in place,
// with the cursor below it and the terminal's own colours back.
void expect_last_screen_after_no(VirtualTerminal& vt, int question_row) {
    EXPECT_EQ(vt.row_text(question_row), row(kQuestion, "n"));
    EXPECT_EQ(vt.row_text(question_row - 3), kWorkedExampleResult);
    EXPECT_EQ(vt.cursor_x(), 0);
    EXPECT_EQ(vt.cursor_y(), question_row + 1);
    vt.feed("x");
    EXPECT_EQ(vt.cell(0, question_row + 1).foreground, -1);
    EXPECT_EQ(vt.cell(0, question_row + 1).background, -1);
}

// Answers the question with "n" and checks the normal end: status 0, the terminal settings as
// they were, the last screen left in place and the terminal's own colours back.
void expect_normal_end_after_no(PtySession& session, int question_row) {
    session.send("n\r");
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_TRUE(exited_with(*session.exit_status(), 0));
    EXPECT_TRUE(same_settings(session.settings_at_start(), session.settings()));
    expect_last_screen_after_no(session.terminal(), question_row);
}

// ---------------------------------------------------------------------------------------------

// Terminals that erase with the colours set (xterm: bce) and terminals that do not (vt100): the
// program erases on the first, writes blanks on the second, and either shows the same.
class EndToEndTerminalOfType : public ::testing::TestWithParam<const char*> {
protected:
    static test_support::PtyOptions options() {
        test_support::PtyOptions options;
        options.term = GetParam();
        return options;
    }
};

INSTANTIATE_TEST_SUITE_P(, EndToEndTerminalOfType, ::testing::Values("xterm", "vt100"),
                         [](const auto& test) { return std::string(test.param); });

TEST_P(EndToEndTerminalOfType, WholeCycleOfTheFirstWorkedExample) {
    PtySession session(options());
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
        std::string(kNotANumberMessage),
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
    EXPECT_EQ(vt.row_text(4), kNotANumberMessage);
    EXPECT_EQ(vt.row_text(5), entry_row(0, "2?0"));
    EXPECT_EQ(vt.row_text(6), kNotANumberMessage);
}

TEST_P(EndToEndTerminalOfType, RejectedAnswersThenASecondCycleOnACleanWhiteScreen) {
    PtySession session(options());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
    session.send(worked_example_lines("\r"));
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

    // What the first cycle showed, with the answer that ends it.
    std::vector<std::string> first_cycle;
    for (int i = 0; i <= y; ++i)
        first_cycle.push_back(vt.row_text(i));
    first_cycle.back() = row(kQuestion, "y");
    const std::size_t history_before = vt.history().size();

    session.send("y\r");
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
    ASSERT_TRUE(session.wait_until(
        [](const VirtualTerminal& shown) { return shown.row_text(kQuestionRow).empty(); },
        "the screen cleared"));
    // The clear kept the first cycle in the terminal's history, its result included, and nothing
    // more: no screenful of empty rows.
    EXPECT_EQ(std::vector<std::string>(vt.history().begin() + static_cast<long>(history_before),
                                       vt.history().end()),
              first_cycle);
    EXPECT_EQ(vt.row_text(0), "");
    EXPECT_EQ(vt.row_text(1), kHeader);
    EXPECT_EQ(vt.row_text(2), kRule);
    for (int i = kFirstPromptRow + 1; i < vt.rows(); ++i)
        EXPECT_EQ(vt.row_text(i), "");
    // From the second cycle on everything is white on the background the program started with.
    for (int i = 0; i < vt.rows(); ++i)
        expect_colours(vt, i, 0, vt.columns(), kWhite, kBlack);

    session.send(worked_example_lines("\r"));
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

    session.send(worked_example_lines("\r", 1));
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
    session.send(worked_example_lines("\r", 1));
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

    session.send(worked_example_lines("\r", 2));
    ASSERT_TRUE(wait_for_question(session, 17));
    expect_result_block(vt, 14, kWorkedExampleResult);
}

TEST(EndToEndTerminal, KeysTypedAheadFillTheEntriesInTurn) {
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
    session.send(worked_example_lines("\r") + "n\r");  // one write, as a paste comes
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
    auto rejected = [](int i) { return cat("r", std::to_string(i)); };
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
                  y % 2 == 0 ? entry_row(0, rejected(y / 2 + 4)) : std::string(kNotANumberMessage));
    }
    EXPECT_EQ(vt.row_text(24), entry_row(0));
    const std::vector<std::string> scrolled = {
        "",
        std::string(kHeader),
        std::string(kRule),
        entry_row(0, rejected(1)),
        std::string(kNotANumberMessage),
        entry_row(0, rejected(2)),
        std::string(kNotANumberMessage),
        entry_row(0, rejected(3)),
        std::string(kNotANumberMessage),
    };
    const auto& history = vt.history();
    ASSERT_GE(history.size(), scrolled.size());
    EXPECT_EQ(
        std::vector<std::string>(history.end() - static_cast<long>(scrolled.size()), history.end()),
        scrolled);

    // Every further line scrolls again; the result block ends at the bottom.
    session.send(worked_example_lines("\r"));
    ASSERT_TRUE(wait_for_question(session, 24));
    for (std::size_t i = 0; i < kWorkedExample.size(); ++i) {
        EXPECT_EQ(vt.row_text(14 + static_cast<int>(i)), entry_row(i, kWorkedExample[i]));
    }
    expect_result_block(vt, 21, kWorkedExampleResult);
}

// Output on the terminal, input from a pipe (effrad < answers): the screen is drawn as for typed
// keys, with every piped line shown after its question as if it had been typed. The lines are
// read as lines, not as keys: a CR LF ends one line, where typed it would be two Enters.
TEST(EndToEndTerminal, LinesFromAPipeAreAnsweredOnTheDrawnScreen) {
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
    session.send(cat(worked_example_lines("\r"), "n\r"));
    ASSERT_TRUE(session.wait_for_exit());
    const Snapshot typed(session.terminal());

    for (const std::string_view line_end : {"\n", "\r\n"}) {
        SCOPED_TRACE(line_end == "\n" ? "LF" : "CR LF");
        ChildOptions options;  // 80 × 25, as the session
        options.output = Stdio::Terminal;
        options.piped = cat(worked_example_lines(line_end), "n", line_end);
        const ChildRun run = run_child({EFFRAD_BINARY}, options);
        ASSERT_TRUE(run.status.has_value());
        EXPECT_TRUE(exited_with(*run.status, 0));
        EXPECT_EQ(run.errors, "");
        VirtualTerminal vt(options.columns, options.rows);
        vt.feed(run.shown);
        EXPECT_EQ(vt.row_text(1), kHeader);
        for (std::size_t i = 0; i < kWorkedExample.size(); ++i) {
            EXPECT_EQ(vt.row_text(kFirstPromptRow + static_cast<int>(i)),
                      entry_row(i, kWorkedExample[i]));
        }
        EXPECT_EQ(vt.row_text(kResultRow), kWorkedExampleResult);
        expect_colours(vt, kResultRow, 0, static_cast<int>(code_points(kWorkedExampleResult)),
                       kYellow, kBlack);
        // The same screen as typed, cell for cell and colour for colour.
        const Snapshot piped(vt);
        EXPECT_EQ(piped.rows, typed.rows);
        EXPECT_TRUE(piped.colours == typed.colours) << "colours other than those of typed lines";
        EXPECT_EQ(piped.cursor_x, typed.cursor_x);
        EXPECT_EQ(piped.cursor_y, typed.cursor_y);
        expect_last_screen_after_no(vt, kQuestionRow);
    }
}

// Keys typed on the terminal, output to a pipe or a file (effrad > session.txt): the dialogue runs
// on the terminal exactly as in a plain run, so nobody types blind, and standard output receives
// the plain transcript, each answer once.
TEST(EndToEndTerminal, KeysTypedWithOutputRedirectedDrawOnTheTerminalAndTranscribe) {
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
    session.send(cat(worked_example_lines("\r"), "n\r"));
    ASSERT_TRUE(session.wait_for_exit());
    const Snapshot plain(session.terminal());

    ChildOptions options;  // 80 × 25, as the session
    options.input = Stdio::Terminal;
    options.typed = cat(worked_example_lines("\r"), "n\r");
    const ChildRun run = run_child({EFFRAD_BINARY}, options);
    ASSERT_TRUE(run.status.has_value());
    EXPECT_TRUE(exited_with(*run.status, 0));
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, test_support::worked_example_transcript());
    VirtualTerminal vt(options.columns, options.rows);
    vt.feed(run.shown);
    const Snapshot redirected(vt);
    EXPECT_EQ(redirected.rows, plain.rows);
    EXPECT_TRUE(redirected.colours == plain.colours);
    EXPECT_EQ(redirected.cursor_y, plain.cursor_y);
}

// A terminal that cannot place its cursor (TERM unset, or "dumb") gets the plain transcript
// instead of escape sequences it would show as garbage; typed lines are echoed by the terminal
// itself then. With the output redirected, the questions still come on the terminal.
TEST(EndToEndTerminal, ATerminalWithoutCursorAddressingGetsPlainText) {
    for (const std::string term : {"dumb", ""}) {
        SCOPED_TRACE(term.empty() ? "TERM unset" : "TERM=" + term);
        ChildOptions options;
        options.term = term;
        options.input = Stdio::Terminal;
        options.output = Stdio::Terminal;
        options.typed = cat(worked_example_lines("\r"), "n\r");
        ChildRun run = run_child({EFFRAD_BINARY}, options);
        ASSERT_TRUE(run.status.has_value());
        EXPECT_TRUE(exited_with(*run.status, 0));
        EXPECT_EQ(run.shown.find('\x1b'), std::string::npos) << "an escape sequence was sent";
        // The texts in plain lines; the lines typed ahead are the terminal's own echo.
        std::size_t at = 0;
        for (const std::string_view text :
             {std::string_view(test_support::kBanner), kPrompts[0], kPrompts[5],
              std::string_view(kWorkedExampleResult), kQuestion}) {
            at = run.shown.find(text, at);
            EXPECT_NE(at, std::string::npos) << text;
        }

        options.output = Stdio::Pipe;
        run = run_child({EFFRAD_BINARY}, options);
        ASSERT_TRUE(run.status.has_value());
        EXPECT_TRUE(exited_with(*run.status, 0));
        EXPECT_EQ(run.output, test_support::worked_example_transcript());
        EXPECT_EQ(run.shown.find('\x1b'), std::string::npos) << "an escape sequence was sent";
        EXPECT_NE(run.shown.find(kWorkedExampleResult), std::string::npos);
    }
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
    session.send(worked_example_lines("\r", 1));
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
    session.send(worked_example_lines("\r", 1));
    ASSERT_TRUE(wait_for_question(session, kQuestionRow));
    expect_result_block(session.terminal(), kResultRow, kWorkedExampleResult);
}

// When the terminal goes away, the program ends at once instead of asking on: by SIGHUP, which
// the shell passes on, or, when it ignores SIGHUP (nohup), with status 3, since nothing it shows
// can be written any more. Whether it waited for an entry, in the middle of a line or at the
// repeat question makes no difference.
TEST(EndToEndTerminal, HangUpEndsTheProgram) {
    enum class When { AtAnEntry, MidLine, AtTheQuestion };
    for (const When when : {When::AtAnEntry, When::MidLine, When::AtTheQuestion}) {
        for (const bool hangup_ignored : {false, true}) {
            SCOPED_TRACE(std::string(when == When::AtAnEntry ? "at an entry, "
                                     : when == When::MidLine ? "in the middle of a line, "
                                                             : "at the question, ") +
                         (hangup_ignored ? "SIGHUP ignored" : "SIGHUP passed on"));
            test_support::PtyOptions options;
            options.hangup_ignored = hangup_ignored;
            PtySession session(options);
            ASSERT_TRUE(session.started());
            ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
            switch (when) {
                case When::AtAnEntry:
                    session.send("20\r");
                    ASSERT_TRUE(wait_for_prompt(session, 1, kFirstPromptRow + 1));
                    break;
                case When::MidLine:
                    session.send("12");
                    ASSERT_TRUE(
                        wait_for_typed(session, 0, kFirstPromptRow, "12", kValueColumn + 2));
                    break;
                case When::AtTheQuestion:
                    session.send(worked_example_lines("\r"));
                    ASSERT_TRUE(wait_for_question(session, kQuestionRow));
                    break;
            }
            session.hang_up();
            ASSERT_TRUE(session.wait_for_exit());
            const auto status = *session.exit_status();
            if (hangup_ignored) {
                EXPECT_TRUE(exited_with(status, 3));
            } else {
                EXPECT_TRUE(killed_by(status, SIGHUP) || exited_with(status, 3))
                    << status.describe();
            }
        }
    }
}

}  // namespace
}  // namespace effrad
