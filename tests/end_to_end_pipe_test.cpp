// The real program with its output to a pipe, its input from a pipe or typed on a terminal: its
// output is a plain UTF-8 transcript of the dialogue (every line it reads echoed after its
// prompt), compared whole with what it must be.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "support/cat.h"
#include "support/child_process.h"
#include "support/dialogue_texts.h"

#ifndef EFFRAD_BINARY
#error "EFFRAD_BINARY must name the program under test"
#endif

namespace effrad {
namespace {

using test_support::cat;
using test_support::ChildOptions;
using test_support::ChildRun;
using test_support::exited_with;
using test_support::kAirMessage;
using test_support::kAnswerMessage;
using test_support::kBanner;
using test_support::kCloudMessage;
using test_support::kEmissivityMessage;
using test_support::kHeader;
using test_support::kLatitudeMessage;
using test_support::kNotANumberMessage;
using test_support::kPrompts;
using test_support::kQuestion;
using test_support::kRule;
using test_support::kSurfaceMessage;
using test_support::kWorkedExample;
using test_support::kWorkedExampleResult;
using test_support::result_line;
using test_support::run_child;
using test_support::Stdio;
using test_support::worked_example_lines;

// Runs the program and checks the whole transcript, the exit status and standard error: quiet,
// but for the one line that says the input ended before a calculation was complete.
void expect_transcript(std::string_view input, std::string_view transcript, int exit_status) {
    ChildOptions options;
    options.piped = input;
    const ChildRun run = run_child({EFFRAD_BINARY}, options);
    ASSERT_TRUE(run.status.has_value());
    EXPECT_TRUE(exited_with(*run.status, exit_status));
    EXPECT_EQ(run.output, transcript);
    EXPECT_EQ(run.errors,
              exit_status == 1 ? "effrad: ввод закончился раньше, чем расчет был завершен\n" : "");
}

// The lines of a transcript, each with its line end.
std::string lines(std::initializer_list<std::string_view> texts) {
    std::string text;
    for (const std::string_view line : texts)
        text += cat(line, "\n");
    return text;
}

// The prompt of entry `i` with the line read after it.
std::string entry(std::size_t i, std::string_view line) {
    return cat(kPrompts[i], line);
}

const std::string kStart = lines({kBanner, ""});
const std::string kCycleStart = lines({"", kHeader, kRule});

// The first worked example read without a fault, up to the repeat question.
const std::string kWorkedExampleUpToQuestion = [] {
    std::string text = cat(kStart, kCycleStart);
    for (std::size_t i = 0; i < kWorkedExample.size(); ++i)
        text += lines({entry(i, kWorkedExample[i])});
    return cat(text, lines({kRule, kWorkedExampleResult, kRule, ""}), kQuestion);
}();
// ... and answered with "n".
const std::string kWorkedExampleTranscript = test_support::worked_example_transcript();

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
    const std::string transcript = lines({
        kBanner,
        "",
        "",
        kHeader,
        kRule,
        entry(0, "abc"),
        kNotANumberMessage,
        entry(0, "51"),
        kAirMessage,
        entry(0, ""),
        "   ",
        "○",  // a Tab echoed shows as the glyph of its code, as on the screen
        "20 13",
        entry(1, "-31"),
        kAirMessage,
        entry(1, "10"),
        entry(2, "1.5"),
        kCloudMessage,
        entry(2, "0.5"),
        entry(3, "45abc"),
        kNotANumberMessage,
        entry(3, "91"),
        kLatitudeMessage,
        entry(3, "4.5e1"),
        kNotANumberMessage,
        entry(3, "$2D"),
        entry(4, "201"),
        kSurfaceMessage,
        entry(4, "25"),
        entry(5, "-0.1"),
        kEmissivityMessage,
        entry(5, "0.95"),
        kRule,
        kWorkedExampleResult,
        kRule,
        "",
        kQuestion,
        kAnswerMessage,
        cat(kQuestion, " y"),
        kAnswerMessage,
        cat(kQuestion, "yes"),
        kAnswerMessage,
        cat(kQuestion, "д"),
        kAnswerMessage,
        cat(kQuestion, "y"),
        "",
        kHeader,
        kRule,
        entry(0, "25 18"),
        entry(1, "18"),
        entry(2, "0.3"),
        entry(3, "10"),
        entry(4, "5"),
        entry(5, "0.97"),
        kRule,
        result_line("  -38.72"),
        kRule,
        "",
        cat(kQuestion, "n "),
        kAnswerMessage,
        cat(kQuestion, "N"),
    });
    expect_transcript(input, transcript, 0);
}

// Line ends, and a last line without one, all give the same dialogue.
TEST(EndToEndPipe, LinesAreReadWhateverTheirEnds) {
    struct Case {
        const char* what;
        std::string input;
    };
    const Case cases[] = {
        {"LF", cat(worked_example_lines("\n"), "n\n")},
        {"CR LF", cat(worked_example_lines("\r\n"), "n\r\n")},
        {"the last line without a line end", cat(worked_example_lines("\n"), "n")},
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
    const std::string_view first_prompt = kPrompts[0];
    const std::size_t insert_at = kWorkedExampleTranscript.find(first_prompt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string transcript = kWorkedExampleTranscript;
        transcript.insert(insert_at, lines({entry(0, c.echo), kNotANumberMessage}));
        expect_transcript(cat(c.line, "\n", worked_example_lines("\n"), "n\n"), transcript, 0);
    }
}

TEST(EndToEndPipe, ALineIsCutAt254Characters) {
    // 255 characters: without the cut the air temperature would be 207, beyond its range.
    const std::string kept = std::string(252, '0') + "20";
    const std::string input = cat(kept, "7\n", worked_example_lines("\n", 1), "n\n");
    std::string transcript = kWorkedExampleTranscript;
    const std::string typed = lines({entry(0, kWorkedExample[0])});
    transcript.replace(transcript.find(typed), typed.size(), lines({entry(0, kept)}));
    expect_transcript(input, transcript, 0);
}

TEST(EndToEndPipe, EndOfInputWhileAnEntryIsAskedEndsWithStatus1) {
    struct Case {
        const char* what;
        std::string_view input;
        std::string transcript;
    };
    const Case cases[] = {
        {"no input at all", "", cat(kStart, kCycleStart, lines({entry(0, "")}))},
        {"after two entries", "20\n10\n",
         cat(kStart, kCycleStart, lines({entry(0, "20"), entry(1, "10"), entry(2, "")}))},
        {"while blank lines are passed over", "20\n10\n\n  \n",
         cat(kStart, kCycleStart, lines({entry(0, "20"), entry(1, "10"), entry(2, ""), "  "}))},
        {"after a rejected entry", "20\nx\n",
         cat(kStart, kCycleStart,
             lines({entry(0, "20"), entry(1, "x"), kNotANumberMessage, entry(1, "")}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_transcript(c.input, c.transcript, 1);
    }
}

TEST(EndToEndPipe, EndOfInputAtTheRepeatQuestionEndsWithStatus0) {
    const std::string worked_example = worked_example_lines("\n");
    expect_transcript(worked_example, cat(kWorkedExampleUpToQuestion, "\n"), 0);
    expect_transcript(cat(worked_example, "yes\n"),
                      cat(kWorkedExampleUpToQuestion, lines({"yes", kAnswerMessage, kQuestion})),
                      0);
}

// ---------------------------------------------------------------------------------------------
// Output collected, and written before every wait

// Someone answers each question only once it is shown, as a person typing into a pipe does: the
// program must have written each prompt before it waits for the answer, although it collects its
// output. (A prompt held back would leave both sides waiting until the test's time runs out.)
TEST(EndToEndPipe, EachQuestionIsWrittenBeforeTheProgramWaitsForItsAnswer) {
    ChildOptions options;
    for (std::size_t i = 0; i < kWorkedExample.size(); ++i)
        options.exchanges.push_back({std::string(kPrompts[i]), cat(kWorkedExample[i], "\n")});
    options.exchanges.push_back({std::string(kQuestion), "n\n"});
    const ChildRun run = run_child({EFFRAD_BINARY}, options);
    ASSERT_TRUE(run.status.has_value());
    EXPECT_TRUE(exited_with(*run.status, 0));
    EXPECT_EQ(run.output, kWorkedExampleTranscript);
}

// A long piped run: what is collected goes out in large pieces, and nothing is lost or reordered
// at their seams or at the end.
TEST(EndToEndPipe, ALongRunGivesTheWholeTranscript) {
    const std::string cycle_input = cat(worked_example_lines("\n"), "y\n");
    const std::string cycle_output = cat(kWorkedExampleUpToQuestion.substr(kStart.size()), "y\n");
    std::string input, transcript = kStart;
    for (int i = 0; i < 300; ++i) {  // some 220 kB of output
        input += cycle_input;
        transcript += cycle_output;
    }
    input += "20\n";
    transcript += cat(kCycleStart, lines({entry(0, "20"), entry(1, "")}));
    expect_transcript(input, transcript, 1);
}

// ---------------------------------------------------------------------------------------------
// Output that cannot be written

std::string long_input() {
    std::string input;
    for (int i = 0; i < 2000; ++i)
        input += cat(worked_example_lines("\n"), "y\n");
    return input;
}

// A failed write ends the program with status 3 and the system's reason on standard error,
// instead of a run that reports success with its transcript lost.
TEST(EndToEndPipe, OutputThatCannotBeWrittenEndsTheProgramWithStatus3) {
    struct Case {
        const char* what;
        Stdio output;
        bool sigpipe_ignored;
        std::optional<std::size_t> output_wanted;
        std::string input;
        int error;
    };
    const std::string worked_example = cat(worked_example_lines("\n"), "n\n");
    const Case cases[] = {
        {"a full disk (/dev/full)", Stdio::DevFull, false, {}, worked_example, ENOSPC},
        {"standard output closed", Stdio::Closed, false, {}, worked_example, EBADF},
        {"the reader goes away, SIGPIPE ignored", Stdio::Pipe, true, 10, long_input(), EPIPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChildOptions options;
        options.output = c.output;
        options.sigpipe_ignored = c.sigpipe_ignored;
        options.output_wanted = c.output_wanted;
        options.piped = c.input;
        const ChildRun run = run_child({EFFRAD_BINARY}, options);
        ASSERT_TRUE(run.status.has_value());
        EXPECT_TRUE(exited_with(*run.status, 3));
        EXPECT_EQ(run.errors, cat("effrad: write error: ", std::strerror(c.error), "\n"));
    }
}

// With SIGPIPE's default action, as a shell starts it, a reader that goes away ends the program
// by that signal at its next write (`effrad < long-input | head -c 10`).
TEST(EndToEndPipe, AReaderThatGoesAwayEndsTheProgramBySigpipe) {
    ChildOptions options;
    options.output_wanted = 10;
    options.piped = long_input();
    const ChildRun run = run_child({EFFRAD_BINARY}, options);
    ASSERT_TRUE(run.status.has_value());
    EXPECT_TRUE(test_support::killed_by(*run.status, SIGPIPE));
    EXPECT_EQ(run.errors, "");
}

}  // namespace
}  // namespace effrad
