// The dialogue as a user sees it on an 80×25 pseudo-terminal, for end-to-end tests of the native
// and the Windows program: where its texts stand, their colours, and waiting for them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/cat.h"
#include "support/dialogue_texts.h"
#include "support/pty_session.h"
#include "support/virtual_terminal.h"

namespace effrad::test_support {

constexpr std::size_t code_points(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// Typing starts in column 42: every prompt takes the first 41 cells of its row.
constexpr int kValueColumn = 41;
static_assert(code_points(kPrompts[0]) == 41 && code_points(kPrompts[1]) == 41 &&
              code_points(kPrompts[2]) == 41 && code_points(kPrompts[3]) == 41 &&
              code_points(kPrompts[4]) == 41 && code_points(kPrompts[5]) == 41);
constexpr int kQuestionLength = 33;
static_assert(code_points(kQuestion) == kQuestionLength);

// Rows (counted from 0) of a cycle that had no rejected entry.
constexpr int kFirstPromptRow = 3;
constexpr int kResultRow = 10;
constexpr int kQuestionRow = 13;

constexpr int kYellow = 14;
constexpr int kWhite = 15;
constexpr int kLightGrey = 7;
constexpr int kBlack = 0;

inline std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// A row as a user sees it, trailing blanks not counted.
inline std::string row(std::string_view shown, std::string_view typed = {}) {
    return trimmed(std::string(shown) + std::string(typed));
}

inline std::string entry_row(std::size_t entry, std::string_view typed = {}) {
    return row(kPrompts[entry], typed);
}

inline ::testing::AssertionResult wait_for_prompt(PtySession& session, std::size_t entry, int y) {
    const std::string text = entry_row(entry);
    return session.wait_until(
        [&](const VirtualTerminal& vt) {
            return vt.row_text(y) == text && vt.cursor_x() == kValueColumn && vt.cursor_y() == y;
        },
        "prompt " + std::to_string(entry + 1) + " on row " + std::to_string(y + 1));
}

inline ::testing::AssertionResult wait_for_question(PtySession& session, int y) {
    const std::string text = row(kQuestion);
    return session.wait_until(
        [&](const VirtualTerminal& vt) {
            return vt.row_text(y) == text && vt.cursor_x() == kQuestionLength && vt.cursor_y() == y;
        },
        "the repeat question on row " + std::to_string(y + 1));
}

// Waits until `typed` stands after prompt `entry` on row `y` with the cursor at `cursor_x`.
inline ::testing::AssertionResult wait_for_typed(PtySession& session, std::size_t entry, int y,
                                                 std::string_view typed, int cursor_x) {
    const std::string text = entry_row(entry, typed);
    return session.wait_until(
        [&](const VirtualTerminal& vt) {
            return vt.row_text(y) == text && vt.cursor_x() == cursor_x && vt.cursor_y() == y;
        },
        cat("\"", typed, "\" typed with the cursor at column ", std::to_string(cursor_x + 1)));
}

// Every cell of row `y` from column `from` to `to` (exclusive) has these colours.
inline void expect_colours(const VirtualTerminal& vt, int y, int from, int to, int foreground,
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

}  // namespace effrad::test_support
