// The real program with pipes on both sides: its output is a plain UTF-8 transcript of the
// dialogue (every line it reads echoed after its prompt), compared whole with what it must be.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "support/dialogue_screen.h"
#include "support/pipe_run.h"
#include "support/pty_session.h"

#ifndef EFFRAD_BINARY
#error "EFFRAD_BINARY must name the program under test"
#endif

namespace effrad {
namespace {

using testing::exited_with;
using namespace testing;  // the dialogue's texts

// Runs the program and checks the whole transcript, the exit status and a quiet standard error.
void expect_transcript(std::string_view input, std::string_view transcript, int exit_status) {
    const testing::PipeRun run = testing::run_with_pipes({EFFRAD_BINARY}, input);
    ASSERT_TRUE(run.status.has_value());
    EXPECT_TRUE(exited_with(*run.status, exit_status));
    EXPECT_EQ(run.output, transcript);
    EXPECT_EQ(run.errors, "");
}

std::string concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts)
        text += part;
    return text;
}

// ---------------------------------------------------------------------------------------------

TEST(EndToEndPipe, ScriptedSessionOfTwoCyclesGivesTheWholeTranscript) {
    const std::string_view input =
        // First cycle: the first worked example, after rejections of every kind.
        "abc\n"  // not a number
        "51\n"   // beyond the air temperature's range
        "\n"     // an empty line, a line of blanks and a Tab alone are passed over
        "   \n"
        "\t\n"
        "20 13\n"  // the 13 is dropped with the rest of the line
        "-31\n"    // the dew point has the same range and message
        "10\n"
        "1.5\n"
        "0.5\n"
        "45abc\n"  // an integer glued to junk
        "91\n"
        "4.5e1\n"  // a real is no integer
        "$2D\n"    // 45
        "201\n"
        "25\n"
        "-0.1\n"
        "0.95\n"
        "\n"  // answers that are not accepted
        " y\n"
        "yes\n"
        "д\n"
        "y\n"
        // Second cycle: the third worked example. What follows an accepted number on its line
        // never reaches the next entry.
        "25 18\n"
        "18\n"
        "0.3\n"
        "10\n"
        "5\n"
        "0.97\n"
        "n \n"
        "N\n";
    const std::string_view transcript =
        "Рассчет эффективного излучения.      v.01 (alpha)\n"
        "\n"
        "\n"
        "Введите данные для расчета:\n"
        "---------------------------------------------------\n"
        "1. Температура воздуха T, °C:            abc\n"
        "Ошибка при вводе данных. Нужно ввести число.\n"
        "1. Температура воздуха T, °C:            51\n"
        "Должна находиться в диапазоне [-30;50].\n"
        "1. Температура воздуха T, °C:            \n"
        "   \n"
        "○\n"  // a Tab echoed shows as the glyph of its code, as on the screen
        "20 13\n"
        "2. Температура точки росы Td, °C:        -31\n"
        "Должна находиться в диапазоне [-30;50].\n"
        "2. Температура точки росы Td, °C:        10\n"
        "3. Степень облачности 0<n<1:             1.5\n"
        "Степень облачности n должна находиться в диапазоне [0;1]\n"
        "3. Степень облачности 0<n<1:             0.5\n"
        "4. Географическая широта [0;90]:         45abc\n"
        "Ошибка при вводе данных. Нужно ввести число.\n"
        "4. Географическая широта [0;90]:         91\n"
        "Географическая широта должна находиться в диапазоне [0;90]\n"
        "4. Географическая широта [0;90]:         4.5e1\n"
        "Ошибка при вводе данных. Нужно ввести число.\n"
        "4. Географическая широта [0;90]:         $2D\n"
        "5. Температура изл. поверхности T0, °C:  201\n"
        "Должна находиться в диапазоне [-50;200].\n"
        "5. Температура изл. поверхности T0, °C:  25\n"
        "6. Отн. излучательная способность [0;1]: -0.1\n"
        "d должна находиться в диапазоне [0;1]\n"
        "6. Отн. излучательная способность [0;1]: 0.95\n"
        "---------------------------------------------------\n"
        "Поток эффективного излучетния F =   95.78 Вт/м2\n"
        "---------------------------------------------------\n"
        "\n"
        "Выполнить еше один расчет (Y/N)? \n"
        "Нужно ввести один из прделоженных варианторв (Y/N).\n"
        "Выполнить еше один расчет (Y/N)?  y\n"
        "Нужно ввести один из прделоженных варианторв (Y/N).\n"
        "Выполнить еше один расчет (Y/N)? yes\n"
        "Нужно ввести один из прделоженных варианторв (Y/N).\n"
        "Выполнить еше один расчет (Y/N)? д\n"
        "Нужно ввести один из прделоженных варианторв (Y/N).\n"
        "Выполнить еше один расчет (Y/N)? y\n"
        "\n"
        "Введите данные для расчета:\n"
        "---------------------------------------------------\n"
        "1. Температура воздуха T, °C:            25 18\n"
        "2. Температура точки росы Td, °C:        18\n"
        "3. Степень облачности 0<n<1:             0.3\n"
        "4. Географическая широта [0;90]:         10\n"
        "5. Температура изл. поверхности T0, °C:  5\n"
        "6. Отн. излучательная способность [0;1]: 0.97\n"
        "---------------------------------------------------\n"
        "Поток эффективного излучетния F =  -38.72 Вт/м2\n"
        "---------------------------------------------------\n"
        "\n"
        "Выполнить еше один расчет (Y/N)? n \n"
        "Нужно ввести один из прделоженных варианторв (Y/N).\n"
        "Выполнить еше один расчет (Y/N)? N\n";
    expect_transcript(input, transcript, 0);
}

// Line ends, and a last line without one, all give the same dialogue.
TEST(EndToEndPipe, LinesAreReadWhateverTheirEnds) {
    struct Case {
        const char* what;
        std::string_view input;
    };
    const Case cases[] = {
        {"LF", "20\n10\n0.5\n45\n25\n0.95\nn\n"},
        {"CR LF", "20\r\n10\r\n0.5\r\n45\r\n25\r\n0.95\r\nn\r\n"},
        {"the last line without a line end", "20\n10\n0.5\n45\n25\n0.95\nn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_transcript(c.input, kWorkedExampleTranscript, 0);
    }
}

// Bytes that are no text, and characters CP866 lacks, stay in the line as '?': the entry is
// refused and its echo shows where they were, instead of the digits around them joining up.
TEST(EndToEndPipe, BytesThatAreNoTextMakeTheEntryInvalid) {
    struct Case {
        const char* what;
        std::string_view line;
        std::string_view echo;
    };
    const Case cases[] = {
        {"a byte that is never UTF-8",
         "2\xff"
         "0",
         "2?0"},
        {"a stray continuation byte",
         "1\x80"
         "0",
         "1?0"},
        {"a sequence broken off",
         "2\xd0"
         "0",
         "2?0"},
        {"an overlong form of 1",
         "\xc0\xb1"
         "5",
         "?5"},
        {"an encoded surrogate", "20\xed\xa0\x80", "20?"},
        {"a sequence cut short by the line end", "20\xe2\x82", "20?"},
        {"a narrow no-break space", "2\u202F0", "2?0"},
        {"a thin space", "2\u20090", "2?0"},
        {"a fullwidth comma", "2\uFF0C0", "2?0"},
        {"the euro sign", "2€0", "2?0"},
    };
    const std::string_view first_prompt = kPromptT;
    const std::size_t insert_at = kWorkedExampleTranscript.find(first_prompt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string refused =
            concat({first_prompt, c.echo, "\nОшибка при вводе данных. Нужно ввести число.\n"});
        std::string transcript(kWorkedExampleTranscript);
        transcript.insert(insert_at, refused);
        expect_transcript(concat({c.line, "\n20\n10\n0.5\n45\n25\n0.95\nn\n"}), transcript, 0);
    }
}

TEST(EndToEndPipe, ALineIsCutAt254Characters) {
    // 255 characters: without the cut the air temperature would be 207, beyond its range.
    const std::string kept = std::string(252, '0') + "20";
    const std::string input = kept + "7\n10\n0.5\n45\n25\n0.95\nn\n";
    std::string transcript(kWorkedExampleTranscript);
    const std::string typed = std::string(kPromptT) + "20\n";
    transcript.replace(transcript.find(typed), typed.size(), std::string(kPromptT) + kept + "\n");
    expect_transcript(input, transcript, 0);
}

TEST(EndToEndPipe, EndOfInputWhileAnEntryIsAskedEndsWithStatus1) {
    struct Case {
        const char* what;
        std::string_view input;
        std::string transcript;
    };
    const Case cases[] = {
        {"no input at all", "", concat({kStart, kCycleStart, kPromptT, "\n"})},
        {"after two entries", "20\n10\n",
         concat({kStart, kCycleStart, kPromptT, "20\n", kPromptTD, "10\n", kPromptN, "\n"})},
        {"while blank lines are passed over", "20\n10\n\n  \n",
         concat(
             {kStart, kCycleStart, kPromptT, "20\n", kPromptTD, "10\n", kPromptN, "\n", "  \n"})},
        {"after a rejected entry", "20\nx\n",
         concat({kStart, kCycleStart, kPromptT, "20\n", kPromptTD, "x\n",
                 "Ошибка при вводе данных. Нужно ввести число.\n", kPromptTD, "\n"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_transcript(c.input, c.transcript, 1);
    }
}

TEST(EndToEndPipe, EndOfInputAtTheRepeatQuestionEndsWithStatus0) {
    const std::string_view worked_example_without_answer = kWorkedExampleTranscript.substr(
        0, kWorkedExampleTranscript.size() - std::string_view("n\n").size());
    expect_transcript("20\n10\n0.5\n45\n25\n0.95\n", concat({worked_example_without_answer, "\n"}),
                      0);
    expect_transcript(
        "20\n10\n0.5\n45\n25\n0.95\nyes\n",
        concat({worked_example_without_answer, "yes\n",
                "Нужно ввести один из прделоженных варианторв (Y/N).\n", kQuestion, "\n"}),
        0);
}

}  // namespace
}  // namespace effrad
