/*
 * Drives the dialogue from its banner to its end with scripted lines and holds the result against
 * Russian texts written out in full, so a change of wording, spacing, colour or order makes a test
 * fail. The entries and the answers to the repeat question form one list of lines; run plays it on
 * a fresh recording console and returns the integer status with the transcript. One constant
 * describes a complete cycle, and the tests put the banner, questions and answers around it.
 * Values that stray from the worked example are checked by searching the transcript for the lines
 * that matter.
 */
#include "dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_console.h"

namespace effrad {
namespace {

using testing::RecordingConsole;
using testing::ScriptedKeyboard;

// Air temperature, dew point, cloud cover, latitude, surface temperature and emissivity, in the
// order they are asked for.
const std::vector<std::string> kFirstExample = {"20", "10", "0.5", "45", "25", "0.95"};

struct Outcome {
    int status;
    std::string transcript;
};

Outcome run(std::vector<std::string> lines) {
    RecordingConsole console;
    // The console must be declared first: the keyboard echoes into it, and its transcript is read
    // after the dialogue has finished.
    ScriptedKeyboard keyboard(console, std::move(lines));
    const int status = Dialogue(console, keyboard).run();
    return {status, console.transcript};
}

// Takes any number of braced lists, so a test can write the entries and the answers between them
// in typing order.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> lines;
    for (const auto& part : parts)
        lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

// The echoed values are those of kFirstExample and 95.78 is their result, so a change to either
// constant calls for a change to the other. The prompts are padded to one width, which lines up
// the typed values, and those spaces are part of the comparison.
const std::string kCycle =
    "[clear]\n|Введите данные для расчета:\n|---------------------------------------------------\n|"
    "1. Температура воздуха T, °C:            |20\n|"
    "2. Температура точки росы Td, °C:        |10\n|"
    "3. Степень облачности 0<n<1:             |0.5\n|"
    "4. Географическая широта [0;90]:         |45\n|"
    "5. Температура изл. поверхности T0, °C:  |25\n|"
    "6. Отн. излучательная способность [0;1]: |0.95\n|"
    "---------------------------------------------------\n|"
    "[colour 14]Поток эффективного излучетния F =   95.78 Вт/м2\n|"
    "[colour 15]---------------------------------------------------\n|\n|";

TEST(Dialogue, WholeRunWithItsColoursAndRepeatQuestion) {
    // "yes" is refused although it begins with an accepted letter; the "y" after it starts the
    // second cycle, and the capital "N" ends the run.
    const Outcome r = run(join({kFirstExample, {"yes", "y"}, kFirstExample, {"N"}}));
    EXPECT_EQ(r.status, kExitDone);
    EXPECT_EQ(r.transcript, "[clear]Рассчет эффективного излучения.      v.01 (alpha)\n|\n|" +
                                kCycle +
                                "Выполнить еше один расчет (Y/N)? |yes\n|"
                                "Нужно ввести один из прделоженных варианторв (Y/N).\n|"
                                "Выполнить еше один расчет (Y/N)? |y\n|" +
                                kCycle + "Выполнить еше один расчет (Y/N)? |N\n|");
}

// "y" and "Y" start another cycle, "n" and "N" end the run; none of them is answered with the
// message.
TEST(Dialogue, EachAcceptedAnswer) {
    struct Case {
        std::string answer;
        int cycles;
    };
    for (const Case& c : std::vector<Case>{{"y", 2}, {"Y", 2}, {"n", 1}, {"N", 1}}) {
        // A second cycle's entries follow the answer; after "n" or "N" they are never read.
        const Outcome r = run(join({kFirstExample, {c.answer}, kFirstExample, {"n"}}));
        // The banner opens the run and is not repeated: a second cycle adds kCycle and one more
        // question, nothing else.
        std::string expected = "[clear]Рассчет эффективного излучения.      v.01 (alpha)\n|\n|" +
                               kCycle + "Выполнить еше один расчет (Y/N)? |" + c.answer + "\n|";
        if (c.cycles == 2) expected += kCycle + "Выполнить еше один расчет (Y/N)? |n\n|";
        EXPECT_EQ(r.status, kExitDone) << c.answer;
        EXPECT_EQ(r.transcript, expected) << c.answer;
    }
}

TEST(Dialogue, AnswersAreComparedWhole) {
    for (const std::string answer : {"", " y", "y ", "yes", "no", "д", "н", "Y Y"}) {
        const Outcome r = run(join({kFirstExample, {answer, "n"}}));
        EXPECT_EQ(r.status, kExitDone);
        // The bar in front ties the match to the start of the typed line, so " y" is found with
        // its space and the empty answer as two bars around a line end. The start of the message
        // is enough to recognise it.
        EXPECT_NE(r.transcript.find("|" + answer + "\n|Нужно ввести один из"), std::string::npos)
            << '"' << answer << '"';
    }
}

// Each bound is accepted and a value just outside gives the row's message and the prompt again.
TEST(Dialogue, RangeChecksAreInclusive) {
    struct Case {
        std::size_t row;
        std::string value;
        const char* message;  // nullptr: accepted
    };
    // Shared by rows 0 and 1, air temperature and dew point, which have the same limits. The
    // surface temperature in row 4 has wider ones and its own text.
    const char* air = "Должна находиться в диапазоне [-30;50].";
    const char* cloud = "Степень облачности n должна находиться в диапазоне [0;1]";
    const char* latitude = "Географическая широта должна находиться в диапазоне [0;90]";
    const char* surface = "Должна находиться в диапазоне [-50;200].";
    const char* emissivity = "d должна находиться в диапазоне [0;1]";
    // For each bound there is the bound itself and a value beyond it. Some lie very close, such as
    // -30.0000000001, which a check on rounded values would let through. The latitude is a whole
    // number, so its nearest outside values are -1 and 91.
    const std::vector<Case> cases = {
        {0, "-30", nullptr},
        {0, "50", nullptr},
        {0, "-30.0000000001", air},
        {0, "50.5", air},
        {0, "51", air},
        {0, "1e400", air},
        {1, "-30", nullptr},
        {1, "50", nullptr},
        {1, "-31", air},
        {1, "50.00001", air},
        {2, "0", nullptr},
        {2, "1", nullptr},
        {2, "-0", nullptr},
        {2, "-1e-300", cloud},
        {2, "1.0000000001", cloud},
        {3, "0", nullptr},
        {3, "90", nullptr},
        {3, "-1", latitude},
        {3, "91", latitude},
        {4, "-50", nullptr},
        {4, "200", nullptr},
        {4, "-50.001", surface},
        {4, "200.001", surface},
        {5, "0", nullptr},
        {5, "1", nullptr},
        {5, "-0.001", emissivity},
        {5, "1.001", emissivity},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = kFirstExample;
        lines[c.row] = c.value;
        // A refusal makes the same prompt appear again, so the script needs one line more than
        // usual: for row 3 and "91" it runs 20, 10, 0.5, 91, 45, 25, 0.95.
        if (c.message != nullptr)
            lines.insert(lines.begin() + static_cast<long>(c.row) + 1, kFirstExample[c.row]);
        const Outcome r = run(join({lines, {"n"}}));
        const std::string name = "row " + std::to_string(c.row + 1) + " value " + c.value;
        EXPECT_EQ(r.status, kExitDone) << name;
        if (c.message != nullptr) {
            // The typed value, its line end and the message are searched for as one piece, so the
            // message must follow that very entry at once.
            EXPECT_NE(r.transcript.find("|" + c.value + "\n|" + c.message + "\n|"),
                      std::string::npos)
                << name;
        } else {
            // All the range messages above contain this word, so its absence rules out a refusal
            // by range in every row, not just the one under test.
            EXPECT_EQ(r.transcript.find("диапазоне"), std::string::npos) << name;
        }
        EXPECT_NE(r.transcript.find("Поток эффективного излучетния F ="), std::string::npos)
            << name;
    }
}

TEST(Dialogue, EndOfInputEndsTheRunAndItsLastLine) {
    // The input ends at the cloud cover prompt, before there is a result, which gives
    // kExitInputEnded.
    const Outcome during_entry = run({"20", "10"});
    EXPECT_EQ(during_entry.status, kExitInputEnded);
    EXPECT_TRUE(during_entry.transcript.ends_with("3. Степень облачности 0<n<1:             |\n|"));

    // Here a cycle is complete and just the repeat question is unanswered, so the end of input
    // counts like a "no". In both cases the last line shown is closed.
    const Outcome at_question = run(join({kFirstExample, {"maybe"}}));
    EXPECT_EQ(at_question.status, kExitDone);
    EXPECT_TRUE(at_question.transcript.ends_with("Выполнить еше один расчет (Y/N)? |\n|"));
}

}  // namespace
}  // namespace effrad
