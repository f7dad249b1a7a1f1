/*
 * Feeds typed lines to the two number readers, INP_CHREAL for doubles and INP_CHINTEGER for 16-bit
 * integers, and checks the value stored, the messages and prompts shown and how many lines were
 * consumed. Both readers take the first token of a line: a good one fills the value, a bad one
 * brings the message and a new prompt, and blank lines are passed over. One table holds the
 * expectations for both kinds side by side, since several spellings suit only one of them. The
 * remaining tests cover what a plain comparison of values would miss and what happens when the
 * input ends.
 */
#include "dialogue/number_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/dialogue_texts.h"
#include "support/recording_console.h"

namespace effrad {
namespace {

using test_support::RecordingConsole;
using test_support::ScriptedKeyboard;

// Plain ASCII, so the CP866 literal and the "P> " searched for in the transcript are the same
// text.
constexpr auto kPrompt = "P> "_cp866;
const std::string kMessage(test_support::kNotANumberMessage);

// The search resumes one character after each hit, so a prompt shown twice counts as 2 wherever
// the two stand.
int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// What one call made of some typed lines. A last line "7" follows them, valid for both kinds, so
// that a call rejecting the lines still ends.
template <typename T>
struct Outcome {
    T value{};
    int messages = 0;
    int prompts = 0;
    // 1 when the added "7" was left unread, 0 when a rejection made the call read it.
    std::size_t lines_left = 0;
};

// T is named by the caller and Entry deduced from the function passed, so the same steps serve
// both readers.
template <typename T, typename Entry>
Outcome<T> enter(Entry entry, std::vector<std::string> lines) {
    lines.push_back("7");
    RecordingConsole console;
    ScriptedKeyboard keyboard(console, lines);
    LineReader reader(keyboard);
    Outcome<T> outcome;
    // True is certain to be expected here: whatever the lines hold, the "7" behind them is a valid
    // entry, and false is for the end of input.
    EXPECT_TRUE(entry(console, reader, kPrompt, outcome.value));
    outcome.messages = count(console.transcript, kMessage);
    outcome.prompts = count(console.transcript, "P> ");
    outcome.lines_left = keyboard.remaining();
    return outcome;
}

// nullopt: the entry rejects the line (message, prompt again, then takes the "7").
struct Case {
    // Where there are several, the earlier ones are blank and the last is the entry under test.
    std::vector<std::string> lines;
    std::optional<double> real;
    std::optional<std::int16_t> integer;
};

TEST(NumberEntry, ExamplesForBothKinds) {
    // Far beyond any integer type, yet about 1.1e253 and so still finite as a double: the real
    // reader must take it and the integer reader refuse it.
    const std::string ones(254, '1');
    // The token has to be a number as a whole: "12 abc" gives 12, "12abc" nothing. Prefixes are
    // for integers only: $ and x for base 16, & for 8, % for 2, so "$1F" is 16 + 15 = 31 and "&17"
    // is 8 + 7 = 15. Prefixed values are taken as 32 bits first: "$FFFF8000" wraps to -32768,
    // which fits 16 bits, whereas "$8000" is 32768 and does not.
    const std::vector<Case> cases = {
        {{"12"}, 12, 12},
        {{"  12"}, 12, 12},
        {{"", "12"}, 12, 12},  // an empty line is passed over: no message, no new prompt
        {{"   ", "\t", "12"}, 12, 12},
        {{"12 abc"}, 12, 12},
        {{"12abc"}, std::nullopt, std::nullopt},
        {{"-3.5"}, -3.5, std::nullopt},
        {{"+7"}, 7, 7},
        {{".5"}, 0.5, std::nullopt},
        {{"5."}, 5, std::nullopt},
        {{"-.5"}, -0.5, std::nullopt},
        {{"."}, std::nullopt, std::nullopt},
        {{"+"}, std::nullopt, std::nullopt},
        {{"- 5"}, std::nullopt, std::nullopt},
        {{"1,5"}, std::nullopt, std::nullopt},
        {{"0,5"}, std::nullopt, std::nullopt},
        {{"2.5e1"}, 25, std::nullopt},
        {{"2.5E+1"}, 25, std::nullopt},
        {{"250e-1"}, 25, std::nullopt},
        {{"1e"}, std::nullopt, std::nullopt},
        {{"1e+"}, std::nullopt, std::nullopt},
        {{"e5"}, std::nullopt, std::nullopt},
        {{"1е5"}, std::nullopt, std::nullopt},  // Cyrillic е
        {{"1e5"}, 1e5, std::nullopt},
        {{"0010"}, 10, 10},
        {{"$1F"}, std::nullopt, 31},
        {{"x1f"}, std::nullopt, 31},
        {{"0X1F"}, std::nullopt, 31},
        {{"x2D"}, std::nullopt, 45},
        {{"45.0"}, 45, std::nullopt},
        {{"4.5e1"}, 45, std::nullopt},
        {{"-$10"}, std::nullopt, -16},
        {{"%101"}, std::nullopt, 5},
        {{"&17"}, std::nullopt, 15},
        {{"%2"}, std::nullopt, std::nullopt},
        {{"&8"}, std::nullopt, std::nullopt},
        {{"$G"}, std::nullopt, std::nullopt},
        {{"2147483648"}, 2147483648.0, std::nullopt},
        {{"-2147483649"}, -2147483649.0, std::nullopt},
        {{"$FFFFFFFF"}, std::nullopt, -1},
        {{"1e-400"}, 0, std::nullopt},
        // Valid 32-bit values the 16-bit latitude cannot hold are invalid entries.
        {{"32767"}, 32767, 32767},
        {{"-32768"}, -32768, -32768},
        {{"32768"}, 32768, std::nullopt},
        {{"2147483647"}, 2147483647.0, std::nullopt},
        {{"$8000"}, std::nullopt, std::nullopt},
        {{"$FFFF8000"}, std::nullopt, -32768},
        {{ones}, std::stod(ones), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string name = "typed: \"" + c.lines.back() + "\"";
        const auto real = enter<double>(INP_CHREAL, c.lines);
        // A rejected entry ends up as 7, taken from the added line. The comparison of doubles is
        // exact, with no tolerance.
        EXPECT_EQ(real.value, c.real.value_or(7)) << name;
        EXPECT_EQ(real.messages, c.real ? 0 : 1) << name;
        // Blank lines add no prompt, so an accepted entry has one prompt however many of them came
        // before it.
        EXPECT_EQ(real.prompts, c.real ? 1 : 2) << name;
        EXPECT_EQ(real.lines_left, c.real ? 1u : 0u) << name;

        const auto integer = enter<std::int16_t>(INP_CHINTEGER, c.lines);
        EXPECT_EQ(integer.value, c.integer.value_or(7)) << name;
        EXPECT_EQ(integer.messages, c.integer ? 0 : 1) << name;
        EXPECT_EQ(integer.lines_left, c.integer ? 1u : 0u) << name;
    }
}

TEST(NumberEntry, SignedZerosAndInfinities) {
    // -0 compares equal to 0, so only the sign bit shows that the minus survived, also when the
    // value underflows to zero.
    EXPECT_TRUE(std::signbit(enter<double>(INP_CHREAL, {"-0"}).value));
    EXPECT_TRUE(std::signbit(enter<double>(INP_CHREAL, {"-1e-400"}).value));
    // Overflow is no error to the reader: infinity is stored, and refusing it is left to the
    // caller's range check.
    EXPECT_EQ(enter<double>(INP_CHREAL, {"1e400"}).value, HUGE_VAL);
    EXPECT_EQ(enter<double>(INP_CHREAL, {"-1e400"}).value, -HUGE_VAL);
    EXPECT_EQ(enter<std::int16_t>(INP_CHINTEGER, {"-0"}).value, 0);
}

// The rest of a line is never read by anyone: "12 13" fills one entry and the next waits for a
// new line; a rejected line is dropped whole.
TEST(NumberEntry, WhatFollowsTheTokenIsDropped) {
    RecordingConsole console;
    ScriptedKeyboard keyboard(console, {"12 13", "x 5", "6"});
    // One reader serves both calls, so text kept from the first line would surface in the second
    // call.
    LineReader reader(keyboard);
    double first = 0, second = 0;
    ASSERT_TRUE(INP_CHREAL(console, reader, kPrompt, first));
    ASSERT_TRUE(INP_CHREAL(console, reader, kPrompt, second));
    EXPECT_EQ(first, 12);
    EXPECT_EQ(second, 6);
    // The second call refuses "x" and drops the 5 with it; had the rest been kept, second would be
    // 5 and the "6" never typed.
    EXPECT_EQ(console.transcript, "P> |12 13\n|P> |x 5\n|" + kMessage + "\n|P> |6\n|");
}

TEST(NumberEntry, EndOfInputReturnsFalse) {
    RecordingConsole console;
    ScriptedKeyboard keyboard(console, {"", "abc"});
    LineReader reader(keyboard);
    // A value none of the lines could give, to show that a failed call leaves the variable
    // untouched.
    double value = 3;
    EXPECT_FALSE(INP_CHREAL(console, reader, kPrompt, value));
    EXPECT_EQ(value, 3);
    // The text stops at the open prompt: the reader itself writes no line end when the input is
    // over.
    EXPECT_EQ(console.transcript, "P> |\n|abc\n|" + kMessage + "\n|P> |");
}

}  // namespace
}  // namespace effrad
