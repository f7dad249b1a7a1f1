// Faults of the real program: the terminal going away while a line is typed, ending signals at
// an entry, mid-line and during a large paste, resizes and stops while a key is half typed,
// pastes far beyond a line, bursts of random key bytes, and piped input of sizes and shapes no
// user types. Each must end (or go on) cleanly: no crash, no hang, memory bounded, the terminal
// given back with the shell continuing on a fresh line below what the program showed.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "support/cat.h"
#include "support/child_process.h"
#include "support/dialogue_texts.h"
#include "support/pty_session.h"
#include "support/virtual_terminal.h"

#ifndef EFFRAD_BINARY
#error "EFFRAD_BINARY must name the program under test"
#endif

namespace effrad {
namespace {

using test_support::cat;
using test_support::ended_by_hang_up;
using test_support::exited_with;
using test_support::is_raw;
using test_support::kHeader;
using test_support::killed_by;
using test_support::kPrompts;
using test_support::kQuestion;
using test_support::kRule;
using test_support::kWorkedExample;
using test_support::kWorkedExampleResult;
using test_support::PtyOptions;
using test_support::PtySession;
using test_support::same_settings;
using test_support::VirtualTerminal;

// ---------------------------------------------------------------------------------------------
// The dialogue as the terminal shows it

constexpr int kValueColumn = 41;  // typing starts in column 42
constexpr int kFirstPromptRow = 3;
constexpr int kQuestionRow = 13;  // after a cycle without rejected entries
constexpr int kResultRow = 10;
constexpr int kQuestionLength = 33;

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string entry_row(std::size_t entry, std::string_view typed = {}) {
    return trimmed(cat(kPrompts[entry], typed));
}

// The first `count` characters of a UTF-8 text.
std::string first_characters(std::string_view utf8, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < utf8.size(); ++end) {
        if ((static_cast<unsigned char>(utf8[end]) & 0xC0) != 0x80 && seen++ == count) break;
    }
    return std::string(utf8.substr(0, end));
}

// The lines of the worked example from `entry` on, each with its Enter.
std::string worked_example_from(std::size_t entry) {
    std::string keys;
    for (std::size_t i = entry; i < kWorkedExample.size(); ++i)
        keys += cat(kWorkedExample[i], "\r");
    return keys;
}

::testing::AssertionResult wait_for_typed(PtySession& session, std::size_t entry, int y,
                                          std::string_view typed) {
    const std::string text = entry_row(entry, typed);
    const int x = kValueColumn + static_cast<int>(typed.size());
    return session.wait_until(
        [&](const VirtualTerminal& vt) {
            return vt.row_text(y) == text && vt.cursor_x() == x && vt.cursor_y() == y;
        },
        cat("\"", typed, "\" after prompt ", std::to_string(entry + 1), " on row ",
            std::to_string(y + 1)));
}

::testing::AssertionResult wait_for_prompt(PtySession& session, std::size_t entry, int y) {
    return wait_for_typed(session, entry, y, "");
}

::testing::AssertionResult wait_for_question(PtySession& session, int y) {
    return session.wait_until(
        [&](const VirtualTerminal& vt) {
            return vt.row_text(y) == trimmed(std::string(kQuestion)) &&
                   vt.cursor_x() == kQuestionLength && vt.cursor_y() == y;
        },
        "the repeat question on row " + std::to_string(y + 1));
}

// The program's peak resident memory so far, in KiB (VmHWM); -1 when it cannot be read.
long peak_memory_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    return -1;
}

// How much more memory than at its start the program may take for input of any size: what it
// keeps does not grow with the input.
constexpr long kMemoryAllowanceKib = 16L * 1024;

// The terminal is given back: its settings as the program found them, its own colours for what
// comes next.
void expect_terminal_given_back(PtySession& session) {
    EXPECT_TRUE(same_settings(session.settings_at_start(), session.settings()));
    VirtualTerminal& vt = session.terminal();
    const int x = vt.cursor_x();
    const int y = vt.cursor_y();
    vt.feed("x");
    EXPECT_EQ(vt.cell(x, y).foreground, -1);
    EXPECT_EQ(vt.cell(x, y).background, -1);
    vt.feed("\b \b");
}

// The shell continues where the cursor was left: at the start of the row below the last row the
// program wrote, so that what it prints ("Terminated", its prompt) overwrites nothing.
void expect_shell_continues_below(VirtualTerminal& vt, int last_row) {
    EXPECT_EQ(vt.cursor_x(), 0);
    EXPECT_EQ(vt.cursor_y(), last_row + 1);
    const std::string last = vt.row_text(last_row);
    vt.feed("Terminated\r\n$ ");
    EXPECT_EQ(vt.row_text(last_row), last);
    EXPECT_EQ(vt.row_text(last_row + 1), "Terminated");
}

// ---------------------------------------------------------------------------------------------
// The terminal goes away

// Closing the pseudo-terminal's master ends the program at once wherever the line stands: also
// inside an escape sequence or a UTF-8 character, when it waits with a timeout. Ignoring SIGHUP
// (nohup) it must notice by itself that the terminal is gone, without spinning on it.
TEST(EndToEndFault, TerminalGoneWhileALineIsTyped) {
    struct Case {
        const char* what;
        std::string_view keys;
        std::string_view shown;
    };
    const Case cases[] = {
        {"mid-line", "12", "12"},
        {"inside an escape sequence", "12\x1b[1;", "12"},
        {"inside a UTF-8 character", "12\xd0", "12"},
    };
    for (const Case& c : cases) {
        for (const bool hangup_ignored : {true, false}) {
            SCOPED_TRACE(cat(c.what, hangup_ignored ? ", SIGHUP ignored" : ", SIGHUP passed on"));
            PtyOptions options;
            options.hangup_ignored = hangup_ignored;
            PtySession session(options);
            ASSERT_TRUE(session.started());
            ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
            session.send(c.keys);
            ASSERT_TRUE(wait_for_typed(session, 0, kFirstPromptRow, c.shown));
            session.hang_up();
            ASSERT_TRUE(session.wait_for_exit());
            EXPECT_TRUE(ended_by_hang_up(*session.exit_status(), hangup_ignored));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Ending signals

enum class Moment { AtAnEntry, MidLine, DuringALargePaste };

std::string moment_name(Moment moment) {
    switch (moment) {
        case Moment::AtAnEntry:
            return "AtAnEntry";
        case Moment::MidLine:
            return "MidLine";
        case Moment::DuringALargePaste:
            return "DuringALargePaste";
    }
    return "";
}

void PrintTo(Moment moment, std::ostream* out) {
    *out << moment_name(moment);
}

class EndToEndFaultSignal : public ::testing::TestWithParam<std::tuple<int, Moment>> {};

// The program ends by the signal with the terminal given back, and the shell's next line comes
// below the last screen, not after the prompt on its row.
TEST_P(EndToEndFaultSignal, EndsWithTheShellOnAFreshLine) {
    const auto [signal, moment] = GetParam();
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
    VirtualTerminal& vt = session.terminal();
    switch (moment) {
        case Moment::AtAnEntry:
            break;
        case Moment::MidLine:
            session.send("12");
            ASSERT_TRUE(wait_for_typed(session, 0, kFirstPromptRow, "12"));
            break;
        case Moment::DuringALargePaste: {
            // Refused entries, each answered with a message, that scroll the screen: 100 KB, more
            // than the terminal buffers, so that the program has taken part of them when the send
            // returns and works through the rest when the signal comes.
            std::string paste;
            for (int i = 0; i < 25'000; ++i)
                paste += "abc\r";
            session.send(paste);
            break;
        }
    }
    session.send_signal(signal);
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_TRUE(killed_by(*session.exit_status(), signal));
    expect_terminal_given_back(session);
    switch (moment) {
        case Moment::AtAnEntry:
            EXPECT_EQ(vt.row_text(kFirstPromptRow), entry_row(0));
            expect_shell_continues_below(vt, kFirstPromptRow);
            break;
        case Moment::MidLine:
            EXPECT_EQ(vt.row_text(kFirstPromptRow), entry_row(0, "12"));
            expect_shell_continues_below(vt, kFirstPromptRow);
            break;
        case Moment::DuringALargePaste:
            // The signal may cut a write short inside a character, whose first bytes the
            // terminal then resolves as it will (libvterm shows U+FFFD where the next text
            // comes): the settings given back, checked above, are what holds there.
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(, EndToEndFaultSignal,
                         ::testing::Combine(::testing::Values(SIGHUP, SIGTERM, SIGINT),
                                            ::testing::Values(Moment::AtAnEntry, Moment::MidLine,
                                                              Moment::DuringALargePaste)),
                         [](const auto& test) {
                             const int signal = std::get<0>(test.param);
                             const char* name = signal == SIGHUP    ? "Sighup"
                                                : signal == SIGTERM ? "Sigterm"
                                                                    : "Sigint";
                             return name + moment_name(std::get<1>(test.param));
                         });

// ---------------------------------------------------------------------------------------------
// Resize and stop while typing

// Shrunk to 20×5 the terminal shows the model's top left; typing goes on meanwhile; back at its
// size it shows the whole model again, and the line goes on.
TEST(EndToEndFault, ResizeToTwentyByFiveAndBackWhileTyping) {
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
    session.send("2");
    ASSERT_TRUE(wait_for_typed(session, 0, kFirstPromptRow, "2"));

    session.resize(20, 5);
    session.terminal().feed("\x1b[2J");
    ASSERT_TRUE(session.wait_until(
        [](const VirtualTerminal& vt) {
            return vt.row_text(0).empty() && vt.row_text(1) == first_characters(kHeader, 20) &&
                   vt.row_text(2) == first_characters(kRule, 20) &&
                   vt.row_text(kFirstPromptRow) == first_characters(kPrompts[0], 20) &&
                   vt.row_text(4).empty() && vt.cursor_x() == 19 &&
                   vt.cursor_y() == kFirstPromptRow;
        },
        "the top left of the screen on 20x5"));
    session.send("0");  // typed where the terminal cannot show it

    session.resize(80, 25);
    session.terminal().feed("\x1b[2J");
    ASSERT_TRUE(wait_for_typed(session, 0, kFirstPromptRow, "20"));
    const VirtualTerminal& vt = session.terminal();
    EXPECT_EQ(vt.row_text(1), kHeader);
    EXPECT_EQ(vt.row_text(2), kRule);
    for (int y = kFirstPromptRow + 1; y < vt.rows(); ++y)
        EXPECT_EQ(vt.row_text(y), "") << "row " << y + 1;

    session.send("\r" + worked_example_from(1));
    ASSERT_TRUE(wait_for_question(session, kQuestionRow));
    EXPECT_EQ(vt.row_text(kResultRow), kWorkedExampleResult);
    session.send("n\r");
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_TRUE(exited_with(*session.exit_status(), 0));
    expect_terminal_given_back(session);
}

// A stop while a key is half typed: a lone Esc still waiting for its timeout, which after the
// resume erases the line as the Esc key does; and a key typed while the program is stopped, which
// the terminal keeps for it. The screen is the model again, and the line goes on.
TEST(EndToEndFault, StopAndContinueWhileAKeyIsHalfTyped) {
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));

    session.send("12\x1b");
    // "12" shows once all three bytes were taken: then the Esc waits for its timeout.
    ASSERT_TRUE(wait_for_typed(session, 0, kFirstPromptRow, "12"));
    session.send_signal(SIGTSTP);
    ASSERT_TRUE(session.wait_until_stopped());
    EXPECT_TRUE(same_settings(session.settings_at_start(), session.settings()));
    session.terminal().feed("\x1b[2J");
    session.send_signal(SIGCONT);
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));  // repainted, the line erased

    session.send("2");
    ASSERT_TRUE(wait_for_typed(session, 0, kFirstPromptRow, "2"));
    session.send_signal(SIGTSTP);
    ASSERT_TRUE(session.wait_until_stopped());
    session.send("0");  // the stopped program's terminal takes it in its own settings
    session.send_signal(SIGCONT);
    ASSERT_TRUE(wait_for_typed(session, 0, kFirstPromptRow, "20"));
    const VirtualTerminal& vt = session.terminal();
    EXPECT_TRUE(is_raw(session.settings()));
    for (int y = kFirstPromptRow + 1; y < vt.rows(); ++y)
        EXPECT_EQ(vt.row_text(y), "") << "row " << y + 1;

    session.send("\r" + worked_example_from(1));
    ASSERT_TRUE(wait_for_question(session, kQuestionRow));
    EXPECT_EQ(vt.row_text(kResultRow), kWorkedExampleResult);
}

// ---------------------------------------------------------------------------------------------
// Pastes and bursts

// 10,000 characters pasted on one line: the first 254 are kept and shown, the rest ignored (here
// they would make the value out of range), and memory stays as it was.
TEST(EndToEndFault, PasteOfTenThousandCharactersKeeps254) {
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
    const long memory_at_start = peak_memory_kib(session.pid());

    const std::string kept = std::string(252, '0') + "20";
    session.send(kept + std::string(10'000 - kept.size(), '7') + "\r");
    // 41 + 254 cells: 39 on the prompt's row, two full rows, 55 cells on the fourth.
    ASSERT_TRUE(wait_for_prompt(session, 1, kFirstPromptRow + 4));
    const VirtualTerminal& vt = session.terminal();
    EXPECT_EQ(vt.row_text(kFirstPromptRow), entry_row(0, kept.substr(0, 39)));
    EXPECT_EQ(vt.row_text(kFirstPromptRow + 1), kept.substr(39, 80));
    EXPECT_EQ(vt.row_text(kFirstPromptRow + 2), kept.substr(119, 80));
    EXPECT_EQ(vt.row_text(kFirstPromptRow + 3), kept.substr(199));
    const long growth = peak_memory_kib(session.pid()) - memory_at_start;
    EXPECT_LT(growth, kMemoryAllowanceKib);
    ::testing::Test::RecordProperty("memory_growth_kib", std::to_string(growth));

    session.send(worked_example_from(1));
    ASSERT_TRUE(wait_for_question(session, kQuestionRow + 3));
    EXPECT_EQ(vt.row_text(kResultRow + 3), kWorkedExampleResult);
    session.send("n\r");
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_TRUE(exited_with(*session.exit_status(), 0));
    expect_terminal_given_back(session);
}

// 100,000 random bytes as keys (all but Ctrl+C, which would end the program at once): whatever
// they make of the dialogue, the program takes them all, its memory stays as it was, and Ctrl+C
// after them gives the terminal back.
TEST(EndToEndFault, BurstOfRandomKeyBytes) {
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_prompt(session, 0, kFirstPromptRow));
    const long memory_at_start = peak_memory_kib(session.pid());

    std::mt19937 random(20240601);
    std::string burst;
    while (burst.size() < 100'000) {
        const auto byte = static_cast<char>(random() & 0xFF);
        if (byte != '\x03') burst += byte;
    }
    session.send(burst);
    // Then a mark that shows once every byte before it was taken: DEL ends whatever sequence
    // is unfinished, End and enough DELs empty the line, and the mark is typed into it.
    session.send("\x7f\x1b[F" + std::string(260, '\x7f') + "Z~9");
    ASSERT_TRUE(session.wait_until(
        [](const VirtualTerminal& vt) {
            const int x = vt.cursor_x();
            const int y = vt.cursor_y();
            return x >= 3 && vt.cell(x - 3, y).character == U'Z' &&
                   vt.cell(x - 2, y).character == U'~' && vt.cell(x - 1, y).character == U'9';
        },
        "the mark typed after the burst"));
    const long growth = peak_memory_kib(session.pid()) - memory_at_start;
    EXPECT_LT(growth, kMemoryAllowanceKib);
    ::testing::Test::RecordProperty("memory_growth_kib", std::to_string(growth));

    session.send("\x03");
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_TRUE(killed_by(*session.exit_status(), SIGINT));
    expect_terminal_given_back(session);
    EXPECT_EQ(session.terminal().cursor_x(), 0);
}

// ---------------------------------------------------------------------------------------------
// Piped input

using test_support::ChildOptions;
using test_support::ChildRun;
using test_support::InputPieces;
using test_support::run_child;

constexpr std::size_t kKeptOutput = std::size_t{1} << 20;

// Runs the program with pipes on its standard streams. Its input comes piece by piece from
// `next_piece`, never held whole; its output is read as it comes and counted, its first
// kKeptOutput bytes kept. It is killed when it has not ended after `limit`.
ChildRun run_streamed(const InputPieces& next_piece, std::chrono::seconds limit) {
    ChildOptions options;
    options.pieces = next_piece;
    options.output_kept = kKeptOutput;
    options.timeout = limit;
    // AddressSanitizer, when the program is built with it, holds freed memory back (up to 256 MiB)
    // to catch its use: a small quarantine lets the peak show what the program itself keeps.
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    options.environment.push_back(cat("ASAN_OPTIONS=", sanitizer_options ? sanitizer_options : "",
                                      sanitizer_options ? ":" : "", "quarantine_size_mb=1"));
    return run_child({EFFRAD_BINARY}, options);
}

// A text handed out in pieces of at most 64 KiB.
InputPieces pieces_of(std::string text) {
    return [text = std::move(text), next = std::size_t{0}]() mutable {
        const std::string_view piece = std::string_view(text).substr(next, 65536);
        next += piece.size();
        return piece;
    };
}

constexpr std::string_view kInputEnded =
    "effrad: ввод закончился раньше, чем расчет был завершен\n";
constexpr std::string_view kPipedWorkedExample = "20\n10\n0.5\n45\n25\n0.95\n";
constexpr std::chrono::seconds kPipedLimit{60};

// The transcript of the first worked example, answered with "n", with `before` in front of its
// first prompt.
std::string worked_example_transcript(std::string_view before = {}) {
    std::string text = cat(test_support::kBanner, "\n\n\n", kHeader, "\n", kRule, "\n", before);
    for (std::size_t i = 0; i < kWorkedExample.size(); ++i)
        text += cat(kPrompts[i], kWorkedExample[i], "\n");
    return cat(text, kRule, "\n", kWorkedExampleResult, "\n", kRule, "\n\n", kQuestion, "n\n");
}

// What the program takes when the input is small: what it may take for input of any size is
// measured against this.
long small_run_peak_memory_kib() {
    static const long peak = [] {
        const ChildRun run = run_streamed(pieces_of(cat(kPipedWorkedExample, "n\n")), kPipedLimit);
        EXPECT_EQ(run.output, worked_example_transcript());
        return run.peak_memory_kib;
    }();
    return peak;
}

// A line of 100 MB is read as its first 254 characters (here a value out of range), the rest
// passed over as it streams by, and the dialogue goes on.
TEST(EndToEndFaultPipe, LineOfAHundredMegabytes) {
    constexpr std::size_t kLineLength = 100'000'000;
    const std::string head = "20";
    const std::string filler(65536, '7');
    const std::string tail = cat("\n", kPipedWorkedExample, "n\n");
    std::size_t filler_left = kLineLength - head.size();
    int stage = 0;
    const InputPieces input = [&]() -> std::string_view {
        switch (stage) {
            case 0:
                ++stage;
                return head;
            case 1:
                if (filler_left > 0) {
                    const std::size_t n = std::min(filler_left, filler.size());
                    filler_left -= n;
                    return std::string_view(filler).substr(0, n);
                }
                ++stage;
                return tail;
            default:
                return {};
        }
    };
    const ChildRun run = run_streamed(input, kPipedLimit);
    ASSERT_TRUE(run.status.has_value());
    EXPECT_TRUE(exited_with(*run.status, 0));
    const std::string kept = head + std::string(252, '7');
    EXPECT_EQ(run.output, worked_example_transcript(cat(
                              kPrompts[0], kept, "\nДолжна находиться в диапазоне [-30;50].\n")));
    EXPECT_EQ(run.errors, "");
    EXPECT_LT(run.peak_memory_kib - small_run_peak_memory_kib(), kMemoryAllowanceKib);
    ::testing::Test::RecordProperty("peak_memory_kib", std::to_string(run.peak_memory_kib));
}

// Random bytes, in pieces of 64 KiB, except that no line is an answer that ends the program ("n"
// or "N", also with CR before the LF): the program must read them all.
class RandomInput {
public:
    explicit RandomInput(std::uint64_t size) : left_(size) {}

    std::string_view next_piece() {
        piece_.clear();
        for (; left_ > 0 && piece_.size() < 65536; --left_) {
            auto byte = static_cast<char>(random_() & 0xFF);
            if (byte == '\n') {
                if (line_ == "n" || line_ == "N" || line_ == "n\r" || line_ == "N\r") {
                    byte = ' ';
                } else {
                    line_.clear();
                    piece_ += byte;
                    continue;
                }
            }
            if (line_.size() < 3) line_ += byte;
            piece_ += byte;
        }
        return piece_;
    }

private:
    std::mt19937_64 random_{0xeffad};
    std::uint64_t left_;
    std::string line_;  // the start of the current line
    std::string piece_;
};

// Random bytes streamed through the program: it reads them all and ends with one of its
// documented statuses (1 when they end at an entry, 0 at the question), and keeps no more memory
// than for a small input. 32 MiB by default; EFFRAD_FAULT_RANDOM_BYTES sets another size, such
// as 1073741824 for 1 GiB (minutes: run the test binary alone, ctest stops a test at two).
TEST(EndToEndFaultPipe, RandomBytes) {
    std::uint64_t size = std::uint64_t{32} << 20;
    if (const char* wanted = std::getenv("EFFRAD_FAULT_RANDOM_BYTES")) size = std::stoull(wanted);
    RandomInput input(size);
    const auto limit = std::max(kPipedLimit, std::chrono::seconds(size >> 22));
    const ChildRun run = run_streamed([&] { return input.next_piece(); }, limit);
    ASSERT_TRUE(run.status.has_value());
    ASSERT_TRUE(run.status->exited()) << run.status->describe();
    const int status = run.status->exit_code();
    EXPECT_TRUE(status == 0 || status == 1) << status;
    EXPECT_EQ(run.errors, status == 1 ? kInputEnded : "");
    EXPECT_EQ(run.input_taken, size) << "the program ended before the input";
    EXPECT_TRUE(run.output.ends_with('\n') || run.output_size > run.output.size());
    EXPECT_LT(run.peak_memory_kib - small_run_peak_memory_kib(), kMemoryAllowanceKib);
    ::testing::Test::RecordProperty("exit_status", status);
    ::testing::Test::RecordProperty("output_bytes", std::to_string(run.output_size));
    ::testing::Test::RecordProperty("peak_memory_kib", std::to_string(run.peak_memory_kib));
}

// Input that ends inside a UTF-8 character: the unfinished character is a '?' in the last line,
// which is read like any other.
TEST(EndToEndFaultPipe, InputEndingInsideAUtf8Character) {
    const std::string worked_example = worked_example_transcript();
    const std::string without_answer = worked_example.substr(0, worked_example.size() - 2);
    struct Case {
        const char* what;
        std::string input;
        std::string transcript;
        int status;
    };
    const Case cases[] = {
        {"at an entry, after a digit", "20\n1\xe2\x82",
         cat(test_support::kBanner, "\n\n\n", kHeader, "\n", kRule, "\n", kPrompts[0], "20\n",
             kPrompts[1], "1?\n", "Ошибка при вводе данных. Нужно ввести число.\n", kPrompts[1],
             "\n"),
         1},
        {"at an entry, a lead byte alone", "\xd0",
         cat(test_support::kBanner, "\n\n\n", kHeader, "\n", kRule, "\n", kPrompts[0], "?\n",
             "Ошибка при вводе данных. Нужно ввести число.\n", kPrompts[0], "\n"),
         1},
        {"at the question, after n", cat(kPipedWorkedExample, "n\xd0"),
         cat(without_answer, "n?\n", "Нужно ввести один из прделоженных варианторв (Y/N).\n",
             kQuestion, "\n"),
         0},
        {"at the question, three bytes of four", cat(kPipedWorkedExample, "\xf0\x9f\x98"),
         cat(without_answer, "?\n", "Нужно ввести один из прделоженных варианторв (Y/N).\n",
             kQuestion, "\n"),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildRun run = run_streamed(pieces_of(c.input), kPipedLimit);
        ASSERT_TRUE(run.status.has_value());
        EXPECT_TRUE(exited_with(*run.status, c.status));
        EXPECT_EQ(run.output, c.transcript);
        EXPECT_EQ(run.errors, c.status == 1 ? kInputEnded : "");
    }
}

}  // namespace
}  // namespace effrad
