// The dialogue as a user sees it, for end-to-end tests: its texts, where they stand on an 80×25
// screen, waiting for them on a pseudo-terminal, and the transcript of a piped run.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "support/cat.h"
#include "support/pty_session.h"
#include "support/virtual_terminal.h"

namespace effrad::testing {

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

// The lines of the worked example from `entry` on, each with its Enter, as one paste.
inline std::string worked_example_from(std::size_t entry) {
    std::string keys;
    for (std::size_t i = entry; i < kWorkedExample.size(); ++i) {
        keys += kWorkedExample[i];
        keys += '\r';
    }
    return keys;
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

// ---- The transcript of a piped run, with "\n" line ends --------------------------------------

constexpr std::string_view kStart =
    "Рассчет эффективного излучения.      v.01 (alpha)\n"
    "\n";
constexpr std::string_view kCycleStart =
    "\n"
    "Введите данные для расчета:\n"
    "---------------------------------------------------\n";
constexpr std::string_view kPromptT = "1. Температура воздуха T, °C:            ";
constexpr std::string_view kPromptTD = "2. Температура точки росы Td, °C:        ";
constexpr std::string_view kPromptN = "3. Степень облачности 0<n<1:             ";

// The first worked example typed without a fault, answered with "n".
constexpr std::string_view kWorkedExampleTranscript =
    "Рассчет эффективного излучения.      v.01 (alpha)\n"
    "\n"
    "\n"
    "Введите данные для расчета:\n"
    "---------------------------------------------------\n"
    "1. Температура воздуха T, °C:            20\n"
    "2. Температура точки росы Td, °C:        10\n"
    "3. Степень облачности 0<n<1:             0.5\n"
    "4. Географическая широта [0;90]:         45\n"
    "5. Температура изл. поверхности T0, °C:  25\n"
    "6. Отн. излучательная способность [0;1]: 0.95\n"
    "---------------------------------------------------\n"
    "Поток эффективного излучетния F =   95.78 Вт/м2\n"
    "---------------------------------------------------\n"
    "\n"
    "Выполнить еше один расчет (Y/N)? n\n";

}  // namespace effrad::testing
