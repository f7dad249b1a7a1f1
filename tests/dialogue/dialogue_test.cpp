/*
 * Plays whole dialogues in memory and compares everything shown, as one string, with text pieced
 * together from the shared constants. A test joins the six entries of the worked example with
 * answers to the repeat question, and run feeds them to a Dialogue and hands back its exit status
 * and the transcript. In that transcript the screen clearings and colour changes appear as
 * bracketed marks, typed lines are echoed, and a bar follows each prompt and each line end. Every
 * run has its own console and keyboard, so no state passes from one to the next.
 */
#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/cat.h"
#include "support/dialogue_texts.h"
#include "support/recording_console.h"

namespace effrad {
namespace {

using test_support::cat;
using test_support::kAirMessage;
using test_support::kAnswerMessage;
using test_support::kBanner;
using test_support::kCloudMessage;
using test_support::kEmissivityMessage;
using test_support::kHeader;
using test_support::kLatitudeMessage;
using test_support::kPrompts;
using test_support::kQuestion;
using test_support::kResultText;
using test_support::kRule;
using test_support::kSurfaceMessage;
using test_support::kWorkedExample;
using test_support::kWorkedExampleResult;
using test_support::RecordingConsole;
using test_support::ScriptedKeyboard;

// Index 0 answers the first prompt and so on, which lets the range test replace a single row by
// its number.
const std::vector<std::string> kFirstExample(kWorkedExample.begin(), kWorkedExample.end());

struct Outcome {
    ExitStatus status;
    std::string transcript;
};

Outcome run(std::vector<std::string> lines) {
    RecordingConsole console;
    // The keyboard is given the console too, because typed lines must land in the same transcript
    // as the output, between the prompts they answer.
    ScriptedKeyboard keyboard(console, std::move(lines));
    const ExitStatus status = Dialogue(console, keyboard).run();
    return {status, console.transcript};
}

// The parts are laid end to end in the order they would be typed, so a part holding one answer
// stands exactly where the question will ask for it.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> lines;
    for (const auto& part : parts)
        lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

// One cycle of the first worked example as the recording console shows it.
std::string worked_example_cycle() {
    std::string cycle = cat("[clear]\n|", kHeader, "\n|", kRule, "\n|");
    // Prompt i is paired with entry i, so the worked example needs at least as many entries as
    // there are prompts.
    for (std::size_t i = 0; i < kPrompts.size(); ++i)
        cycle += cat(kPrompts[i], "|", kWorkedExample[i], "\n|");
    // Colour 14 covers the result line alone: 15 is set again before the closing rule. The empty
    // line at the end belongs to the cycle, ahead of the question.
    return cat(cycle, kRule, "\n|[colour 14]", kWorkedExampleResult, "\n|[colour 15]", kRule,
               "\n|\n|");
}

TEST(Dialogue, WholeRunWithItsColoursAndRepeatQuestion) {
    // Fifteen lines are typed: six entries, "yes" which is refused, "y", six entries again and
    // "N". The refusal repeats only the question, not the cycle, and the banner is expected once
    // although the screen is cleared for each cycle.
    const Outcome r = run(join({kFirstExample, {"yes", "y"}, kFirstExample, {"N"}}));
    EXPECT_EQ(r.status, ExitStatus::Done);
    const std::string cycle = worked_example_cycle();
    EXPECT_EQ(r.transcript,
              cat("[clear]", kBanner, "\n|\n|", cycle, kQuestion, "|yes\n|", kAnswerMessage, "\n|",
                  kQuestion, "|y\n|", cycle, kQuestion, "|N\n|"));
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
        const std::string cycle = worked_example_cycle();
        std::string expected =
            cat("[clear]", kBanner, "\n|\n|", cycle, kQuestion, "|", c.answer, "\n|");
        // With "y" all 14 scripted lines are used up, the last "n" answering the second question.
        // With "n" the run stops after 7, and the transcript must end there.
        if (c.cycles == 2) expected += cat(cycle, kQuestion, "|n\n|");
        EXPECT_EQ(r.status, ExitStatus::Done) << c.answer;
        EXPECT_EQ(r.transcript, expected) << c.answer;
    }
}

TEST(Dialogue, AnswersAreComparedWhole) {
    for (const std::string answer : {"", " y", "y ", "yes", "no", "д", "н", "Y Y"}) {
        // A refused answer leaves the question open, so the "n" after it is what ends the run with
        // Done; without it the input would run out instead.
        const Outcome r = run(join({kFirstExample, {answer, "n"}}));
        EXPECT_EQ(r.status, ExitStatus::Done);
        EXPECT_NE(r.transcript.find(cat("|", answer, "\n|", kAnswerMessage, "\n|")),
                  std::string::npos)
            << '"' << answer << '"';
    }
}

// Each bound is accepted and a value just outside gives the row's message and the prompt again.
TEST(Dialogue, RangeChecksAreInclusive) {
    struct Case {
        std::size_t row;
        std::string value;
        std::string_view message;  // empty: accepted
    };
    // Rows count from 0 in prompt order. "1e400" is read as infinity, so it meets the range
    // message and not the one for a bad number; "-0" equals 0 and passes, while "-1e-300" is a
    // real value below 0 and does not.
    const std::vector<Case> cases = {
        {0, "-30", {}},
        {0, "50", {}},
        {0, "-30.0000000001", kAirMessage},
        {0, "50.5", kAirMessage},
        {0, "51", kAirMessage},
        {0, "1e400", kAirMessage},
        {1, "-30", {}},
        {1, "50", {}},
        {1, "-31", kAirMessage},
        {1, "50.00001", kAirMessage},
        {2, "0", {}},
        {2, "1", {}},
        {2, "-0", {}},
        {2, "-1e-300", kCloudMessage},
        {2, "1.0000000001", kCloudMessage},
        {3, "0", {}},
        {3, "90", {}},
        {3, "-1", kLatitudeMessage},
        {3, "91", kLatitudeMessage},
        {4, "-50", {}},
        {4, "200", {}},
        {4, "-50.001", kSurfaceMessage},
        {4, "200.001", kSurfaceMessage},
        {5, "0", {}},
        {5, "1", {}},
        {5, "-0.001", kEmissivityMessage},
        {5, "1.001", kEmissivityMessage},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = kFirstExample;
        lines[c.row] = c.value;
        // The good entry goes right behind the refused one, to answer the repeated prompt. For row
        // 2 and "-1e-300" the script becomes 20, 10, -1e-300, 0.5, 45, 25, 0.95. Without the
        // insertion each later entry would answer the wrong prompt.
        if (!c.message.empty())
            lines.insert(lines.begin() + static_cast<long>(c.row) + 1, kFirstExample[c.row]);
        const Outcome r = run(join({lines, {"n"}}));
        const std::string name = "row " + std::to_string(c.row + 1) + " value " + c.value;
        EXPECT_EQ(r.status, ExitStatus::Done) << name;
        if (!c.message.empty()) {
            EXPECT_NE(r.transcript.find(cat("|", c.value, "\n|", c.message, "\n|")),
                      std::string::npos)
                << name;
        } else {
            EXPECT_EQ(r.transcript.find("диапазоне"), std::string::npos) << name;
        }
        // Checked for refused values as well: after the correction the cycle must still go on to
        // its result.
        EXPECT_NE(r.transcript.find(kResultText), std::string::npos) << name;
    }
}

TEST(Dialogue, EndOfInputEndsTheRunAndItsLastLine) {
    // Two entries leave the third prompt without a line. The transcript must close that prompt's
    // line, hence the line end after its bar.
    const Outcome during_entry = run({"20", "10"});
    EXPECT_EQ(during_entry.status, ExitStatus::InputEnded);
    EXPECT_TRUE(during_entry.transcript.ends_with(cat(kPrompts[2], "|\n|")));

    // "maybe" is refused and the question asked again before the input ends. At this point the
    // result has been shown, so the status is Done, not InputEnded.
    const Outcome at_question = run(join({kFirstExample, {"maybe"}}));
    EXPECT_EQ(at_question.status, ExitStatus::Done);
    EXPECT_TRUE(at_question.transcript.ends_with(cat(kQuestion, "|\n|")));
}

}  // namespace
}  // namespace effrad
